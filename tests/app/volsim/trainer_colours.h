#pragma once
// The shipped trainer's colours in a screenshot, for the tests that look for it.

#include "platform/render/png_codec.h"

#include <cstdint>

inline uint32_t Rgb(const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = &image.bgra[(static_cast<size_t>(y) * image.width + x) * 4];
    return (uint32_t {p[2]} << 16) | (uint32_t {p[1]} << 8) | p[0];
}

// The trainer's red (tail and stripes) and white (wings and body).
inline bool TrainerRed(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r > 150 && g < 90 && b < 90;
}
inline bool TrainerWhite(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r > 200 && g > 200 && b > 200;
}

// Pixels of a kind in the rectangle around the picture's centre.
template <typename Kind>
uint32_t CentrePixels(const Image& image, uint32_t halfWidth, uint32_t halfHeight, Kind kind) {
    uint32_t count = 0;
    for (uint32_t y = image.height / 2 - halfHeight; y < image.height / 2 + halfHeight; ++y)
        for (uint32_t x = image.width / 2 - halfWidth; x < image.width / 2 + halfWidth; ++x)
            if (kind(Rgb(image, x, y))) ++count;
    return count;
}
