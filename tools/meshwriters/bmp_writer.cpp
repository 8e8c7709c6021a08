/*
 * Builds a bitmap file in one string: a 14-byte file header, a 40-byte info header, then the pixel
 * rows from last to first.
 */
#include "tools/meshwriters/bmp_writer.h"

#include "tools/meshwriters/mesh3df_writer.h"

std::string WriteBmp(const Image& image, bool withAlpha) {
    const uint32_t bytesPerPixel = withAlpha ? 4 : 3;
    // Rows are rounded up to a multiple of four bytes: five pixels at 24 bits take 15 bytes,
    // stored as 16.
    const uint32_t rowBytes = (image.width * bytesPerPixel + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * image.height;
    std::string out = "BM";
    AppendU32(out, 14 + 40 + pixelBytes);
    AppendU32(out, 0);
    AppendU32(out, 14 + 40);
    AppendU32(out, 40);
    AppendU32(out, image.width);
    AppendU32(out, image.height);
    AppendU16(out, 1);
    AppendU16(out, bytesPerPixel * 8);
    AppendU32(out, 0);  // BI_RGB
    AppendU32(out, pixelBytes);
    AppendU32(out, 2835);
    AppendU32(out, 2835);
    AppendU32(out, 0);
    AppendU32(out, 0);
    for (uint32_t row = image.height; row-- > 0;) {
        size_t start = out.size();
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.bgra.data() + (static_cast<size_t>(row) * image.width + x) * 4;
            // The source is already in the file's blue, green, red order, so copying three bytes
            // just drops alpha.
            out.append(reinterpret_cast<const char*>(p), bytesPerPixel);
        }
        out.resize(start + rowBytes, '\0');
    }
    return out;
}
