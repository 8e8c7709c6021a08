#pragma once
// Builds bitmap files byte by byte for the decoder tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct BmpSpec {
    uint32_t headerSize = 40;  // 12 (OS/2 1.x), 16..64 (OS/2 2.x), 40, 52, 56, 108, 124
    int32_t width = 1;
    int32_t height = 1;       // negative: top-down
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint32_t> masks;    // written after a 40-byte header, or inside a longer one
    std::string pixels;             // the pixel data as stored
    bool zeroPixelOffset = false;   // write 0 as the offset of the pixel data
    int64_t pixelOffsetAdjust = 0;  // added to the offset written
};

inline void PutU16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

inline void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string BuildBmp(const BmpSpec& spec) {
    std::string header;
    if (spec.headerSize == 12) {
        PutU32(header, 12);
        PutU16(header, static_cast<uint32_t>(spec.width));
        PutU16(header, static_cast<uint32_t>(spec.height));
        PutU16(header, 1);
        PutU16(header, spec.bitsPerPixel);
    } else {
        PutU32(header, spec.headerSize);
        PutU32(header, static_cast<uint32_t>(spec.width));
        PutU32(header, static_cast<uint32_t>(spec.height));
        PutU16(header, 1);
        PutU16(header, spec.bitsPerPixel);
        PutU32(header, spec.compression);
        PutU32(header, static_cast<uint32_t>(spec.pixels.size()));
        PutU32(header, 2835);
        PutU32(header, 2835);
        PutU32(header, spec.colorsUsed);
        PutU32(header, 0);
        if (spec.headerSize > 40) {
            for (size_t i = 0; i < 4; ++i) PutU32(header, i < spec.masks.size() ? spec.masks[i] : 0);
        }
        header.resize(spec.headerSize, '\0');
    }
    std::string extra;
    if (spec.headerSize == 40)
        for (uint32_t m : spec.masks) PutU32(extra, m);
    for (uint32_t c : spec.palette) {
        extra += static_cast<char>(c & 0xFF);
        extra += static_cast<char>((c >> 8) & 0xFF);
        extra += static_cast<char>((c >> 16) & 0xFF);
        if (spec.headerSize != 12) extra += '\0';
    }
    uint32_t offset = static_cast<uint32_t>(14 + header.size() + extra.size() + spec.pixelOffsetAdjust);
    std::string file = "BM";
    PutU32(file, static_cast<uint32_t>(14 + header.size() + extra.size() + spec.pixels.size()));
    PutU32(file, 0);
    PutU32(file, spec.zeroPixelOffset ? 0 : offset);
    return file + header + extra + spec.pixels;
}

// Uncompressed rows, bottom row first (or top row first when topDown), each padded to
// four bytes; value(x, y) gives the stored value of a pixel (y from the top).
inline std::string PackRows(int width, int height, int bits, bool topDown, const std::function<uint32_t(int, int)>& value) {
    std::string data;
    int rowBytes = (width * bits + 31) / 32 * 4;
    for (int r = 0; r < height; ++r) {
        int y = topDown ? r : height - 1 - r;
        std::string row(static_cast<size_t>(rowBytes), '\0');
        for (int x = 0; x < width; ++x) {
            uint32_t v = value(x, y);
            if (bits < 8) {
                int bitOffset = x * bits;
                int shift = 8 - bits - bitOffset % 8;
                row[static_cast<size_t>(bitOffset / 8)] = static_cast<char>(row[static_cast<size_t>(bitOffset / 8)] | (v << shift));
            } else {
                for (int b = 0; b < bits / 8; ++b) row[static_cast<size_t>(x * bits / 8 + b)] = static_cast<char>((v >> (8 * b)) & 0xFF);
            }
        }
        data += row;
    }
    return data;
}

// A 2 x 2 pixel, 24-bit grey bitmap: a texture for models drawn in tests.
inline std::string TinyGreyBmp() {
    BmpSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.pixels = std::string(16, '\x80');  // two rows of 6 bytes, each padded to 8
    return BuildBmp(spec);
}
