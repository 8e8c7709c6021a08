#pragma once
// A decoded picture in memory: 32 bits per pixel in the byte order blue, green, red,
// alpha (the memory layout of an A8R8G8B8 texel), top row first, no gap between rows.

#include "platform/render/device_types.h"

#include <cstdint>
#include <vector>

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;      // the file carried an alpha channel (else alpha is 255)
    std::vector<uint8_t> bgra;  // width * height * 4 bytes

    Argb Pixel(uint32_t x, uint32_t y) const;  // 0 outside the picture
    void SetPixel(uint32_t x, uint32_t y, Argb argb);
};

// Limits for every decoder: larger pictures are refused before memory is taken.
constexpr uint32_t kMaxImageDimension = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 25;  // 32 Mpixel, 128 MB

Image MakeImage(uint32_t width, uint32_t height, Argb fill = 0xFF000000);
bool ImageSizeAllowed(uint64_t width, uint64_t height);
