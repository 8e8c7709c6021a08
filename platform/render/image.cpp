/*
 * Creates filled BGRA pictures within the size limits and reads or writes single pixels, ignoring
 * positions outside the picture.
 */
#include "platform/render/image.h"

#include <cstring>

Argb Image::Pixel(uint32_t x, uint32_t y) const {
    if (x >= width || y >= height) return 0;
    // In a picture 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* p = bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
    return MakeArgb(p[3], p[2], p[1], p[0]);
}

void Image::SetPixel(uint32_t x, uint32_t y, Argb argb) {
    if (x >= width || y >= height) return;
    uint8_t* p = bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
    p[0] = static_cast<uint8_t>(argb);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb >> 16);
    p[3] = static_cast<uint8_t>(argb >> 24);
}

Image MakeImage(uint32_t width, uint32_t height, Argb fill) {
    Image image;
    // A refused size gives a 0 by 0 picture, which callers have to check for.
    if (!ImageSizeAllowed(width, height)) return image;
    image.width = width;
    image.height = height;
    const uint8_t texel[4] = {static_cast<uint8_t>(fill), static_cast<uint8_t>(fill >> 8),
                              static_cast<uint8_t>(fill >> 16), static_cast<uint8_t>(fill >> 24)};
    image.bgra.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < image.bgra.size(); i += 4) std::memcpy(image.bgra.data() + i, texel, 4);
    return image;
}

bool ImageSizeAllowed(uint64_t width, uint64_t height) {
    // The sides are checked first, so the product cannot overflow; 16384 x 2048 just passes and
    // 16384 x 4096 is refused.
    return width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension &&
           width * height <= kMaxImagePixels;
}
