/*
 * Copies the GL back buffer into an RGBA image and writes such images as PNG files. ReadBackBuffer
 * turns GL's bottom-up rows over, so that At and WritePng can both count rows from the top. A
 * write that fails closes the file and removes what it left, provided that is a regular file.
 */
#include "platform/window/screenshot.h"

#define GL_GLEXT_PROTOTYPES
#include <SDL_opengl.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

uint32_t RgbaImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // The cast makes the whole index size_t, so a large image does not overflow int.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

RgbaImage ReadBackBuffer(int width, int height) {
    RgbaImage image;
    // The empty image returned here is refused by WritePng.
    if (width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    // Keeps the caller's pixel-store settings, which the reset below would otherwise change for
    // later transfers.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // With a pack buffer bound, GL would take the pointer given to glReadPixels as an offset into
    // that buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glPopClientAttrib();
    // GL gives the bottom row first.
    size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows from the outside in; a height of 5 swaps 0 with 4 and 1 with 3, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* top = &image.pixels[y * row];
        uint8_t* bottom = &image.pixels[(height - 1 - y) * row];
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
    return image;
}

namespace {

// Removes what a failed write left at path: only a regular file (never, say, a device).
void RemovePartialFile(const std::string& path, bool regular) {
    if (regular) ::unlink(path.c_str());
}

// libpng's messages: the caller reports the failure itself.
void QuietPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietPngWarning(png_structp, png_const_charp) {}

}  // namespace

bool WritePng(const std::string& path, const RgbaImage& image, std::string& error) {
    // The exact size check keeps the row pointers below inside the pixel array.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
        error = "empty image";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    struct stat status {};
    // Asks about the file that was opened rather than the path. If fstat fails, the file counts as
    // not regular and is never removed.
    const bool regular = ::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietPngError, QuietPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        RemovePartialFile(path, regular);
        error = "out of memory";
        return false;
    }
    // A libpng error in the calls below jumps back here through QuietPngError. The file, png and
    // info are set before this point and not changed after it, so they still hold their values for
    // the clean-up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        RemovePartialFile(path, regular);
        error = "cannot write " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&image.pixels[static_cast<size_t>(y) * image.width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Output is buffered, so a full disk may show only at the flush or the close. Both are
    // checked, and the file is closed even when the flush failed.
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    if (flushed && closed) return true;
    RemovePartialFile(path, regular);
    error = "cannot write " + path;
    return false;
}
