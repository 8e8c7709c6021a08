/*
 * Converts between PNG bytes in memory and 32-bit pictures stored as blue, green, red, alpha.
 * DecodePng and EncodePng own everything with a destructor and pass pointers to RunDecode and
 * RunEncode, which make the libpng calls that can jump. The callbacks move bytes between libpng
 * and memory, and OnError stores the message before jumping back to the setjmp of the running
 * function. That function then frees the libpng structs and returns false, and its caller passes
 * the message on.
 */
#include "platform/render/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The unread part of the input; position never passes size, because OnRead checks before it
// advances.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// A fixed array and not a string, so storing a message allocates nothing just before the jump.
struct PngFailure {
    char message[256];
};

// libpng requires that an error handler does not return, so this ends in the long jump. Messages
// longer than 255 characters are cut.
void OnError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares with the bytes left, since position + length could overflow. png_error does not
    // return, so the copy below runs only when enough bytes remain.
    if (length > source->size - source->position) png_error(png, "PNG data ends early");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// Every libpng call of a decode happens inside this function. Between its setjmp and any
// long jump there are only libpng's frames and the callbacks above, none with
// destructors; the picture and the row table belong to the caller.
bool RunDecode(PngSource* source, PngFailure* failure, Image* image, std::vector<png_bytep>* rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, failure, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Must come before the first call that can report an error through the jump. png and info are
    // set before it and not changed until they are destroyed, so their values still hold after a
    // jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, source, OnRead);
    png_set_user_limits(png, kMaxImageDimension, kMaxImageDimension);
    // Caps the memory for a single chunk at 64 MiB, so a small file cannot ask for a huge
    // allocation.
    png_set_chunk_malloc_max(png, 64u << 20);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    int bitDepth = png_get_bit_depth(png, info), colorType = png_get_color_type(png, info);
    // Runs before the picture is allocated, so the size in the file cannot trigger a large
    // allocation.
    if (!ImageSizeAllowed(width, height)) png_error(png, "PNG picture too large");
    bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // From here to png_read_update_info the transformations are chosen that bring every colour
    // type to four 8-bit channels. They have to be set before that call, which works out the
    // resulting row size.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
        alpha = true;
    }
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Pictures without alpha get a fourth byte of 0xFF, so they read as opaque.
    if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // libpng writes whole rows through the pointers below, so a row of any other size would not
    // match the buffer's spacing.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected PNG row size");
    image->width = width;
    image->height = height;
    image->hasAlpha = alpha;
    image->bgra.assign(static_cast<size_t>(width) * height * 4, 0);
    rows->resize(height);
    // Each entry points into the picture's own buffer: at width 3, row 2 starts at byte 24. The
    // buffer must not be resized until reading is done.
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = image->bgra.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows->data());
    // Reads on to the end of the PNG, so data that breaks off after the last row still fails the
    // decode.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct PngSink {
    std::string* out;
};

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->append(reinterpret_cast<const char*>(data), length);
}

// Nothing to flush for a string, but the function is needed: given a null pointer, libpng falls
// back to its default flush, which takes the io pointer for a FILE.
void OnFlush(png_structp) {}

bool RunEncode(const Image* image, PngSink* sink, PngFailure* failure, std::vector<png_bytep>* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, OnWrite, OnFlush);
    png_set_IHDR(png, info, image->width, image->height, 8,
                 image->hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    // When writing, the filler setting makes libpng drop the fourth byte of each pixel; the value
    // 0 is not used. It is set after png_write_info, so the header still describes plain RGB.
    if (!image->hasAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool IsPng(std::span<const uint8_t> bytes) {
    // The length test comes first because png_sig_cmp reads 8 bytes.
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::optional<Image> DecodePng(std::span<const uint8_t> bytes, std::string* error) {
    if (!IsPng(bytes)) {
        if (error) *error = "not a PNG file";
        return std::nullopt;
    }
    PngSource source{bytes.data(), bytes.size(), 0};
    PngFailure failure{};
    // Stays in place if creating a libpng struct fails without OnError being called.
    std::snprintf(failure.message, sizeof failure.message, "cannot decode PNG");
    Image image;
    std::vector<png_bytep> rows;
    if (!RunDecode(&source, &failure, &image, &rows)) {
        if (error) *error = failure.message;
        return std::nullopt;
    }
    return image;
}

bool EncodePng(const Image& image, std::string& out, std::string* error) {
    out.clear();
    // The exact size test keeps the row pointers below inside the buffer.
    if (image.width == 0 || image.height == 0 || image.bgra.size() != static_cast<size_t>(image.width) * image.height * 4) {
        if (error) *error = "empty picture";
        return false;
    }
    std::vector<png_bytep> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.bgra.data() + static_cast<size_t>(y) * image.width * 4);
    PngSink sink{&out};
    PngFailure failure{};
    std::snprintf(failure.message, sizeof failure.message, "cannot encode PNG");
    if (!RunEncode(&image, &sink, &failure, &rows)) {
        if (error) *error = failure.message;
        return false;
    }
    return true;
}
