#pragma once
// Copies of the back buffer for screenshots and pixel checks, and a PNG writer.

#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // 4 bytes a pixel, top row first

    // The pixel at (x, y) counted from the top-left corner; 0 outside the image.
    uint32_t At(int x, int y) const;  // 0xRRGGBBAA
};

// Reads the back buffer of the current GL context (before the buffer swap).
RgbaImage ReadBackBuffer(int width, int height);

// Writes an 8-bit RGBA PNG. False with the reason on failure.
bool WritePng(const std::string& path, const RgbaImage& image, std::string& error);
