#pragma once
// Bitmap files read the way the tool windows' images are read: a 14-byte file header, a
// 40-byte information header, the colour table and the pixel rows, kept together as a
// packed DIB. Every failure is reported in a message box whose caption is the file path.
//
// The bytes are outside data: a top-down picture, a colour table of more than 16383
// entries, a size past the image limits and pixel rows that run past the file are refused
// before any memory is taken for them.

#include "platform/render/image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct DibInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // positive: bottom-up
    uint16_t planes = 1;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xResolution = 0;
    int32_t yResolution = 0;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;
};

struct PackedDib {
    DibInfoHeader header;
    std::vector<uint8_t> colourTable;  // DibPaletteSize bytes: blue, green, red, reserved
    std::vector<uint8_t> rows;         // DibRowBytes x height bytes, bottom row first
};

// The colours-used field when non-zero, else 2, 16 or 256 for 1, 4 or 8 bits per pixel,
// else 0; taken as 16 bits.
uint16_t DibColourCount(const DibInfoHeader& header);
uint32_t DibPaletteSize(const DibInfoHeader& header);
// Bytes per pixel row, rounded up to whole 32-bit words.
uint64_t DibRowBytes(const DibInfoHeader& header);

// Reads a bitmap file's bytes into a packed DIB. On failure the result is empty and
// message holds the text of the message box.
std::optional<PackedDib> ParseBmpFile(std::span<const uint8_t> bytes, std::string& message);

// Reads the file at path; a failure shows its message box (caption: the path).
std::optional<PackedDib> LoadBmpFile(const std::string& path);

// The picture at 32 bits per pixel (top row first, as Image keeps it). The pixel rows are
// read as uncompressed whatever the header's compression says. Empty when the depth is
// not one a bitmap can have.
std::optional<Image> ConvertDibTo32(const PackedDib& dib);
