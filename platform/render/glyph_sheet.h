#pragma once
// The printable ASCII characters (32 to 126) rasterised with FreeType into one square
// 8-bit coverage bitmap. The characters are laid out in order, left to right in rows one
// texel apart; each cell is as wide as the character's advance and as tall as the face's
// line, with the character drawn on its baseline inside it (antialiased, clipped to the
// cell). Cells that run past the bitmap are clipped to it: nothing is ever written
// outside the bitmap.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kFirstGlyphChar = 32;
constexpr uint32_t kLastGlyphChar = 126;
constexpr uint32_t kGlyphCharCount = kLastGlyphChar - kFirstGlyphChar + 1;

// A character's cell in texels: [left, right) x [top, bottom), within the bitmap.
struct GlyphCell {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
};

struct GlyphSheetRequest {
    std::string family;        // looked up through fontconfig (with fallbacks)
    uint32_t pixelHeight = 0;  // the em height in pixels
    bool bold = false;
    bool italic = false;
    uint32_t size = 0;  // width and height of the bitmap
};

struct GlyphSheet {
    uint32_t size = 0;
    std::vector<uint8_t> coverage;  // size x size, row 0 at the top; 0 where nothing is drawn
    std::array<GlyphCell, kGlyphCharCount> cells{};  // entry c - 32 for character c

    uint8_t Coverage(uint32_t x, uint32_t y) const { return coverage[static_cast<size_t>(y) * size + x]; }
};

// False (and an empty sheet) when no font file is found or it cannot be opened at that size.
bool RasterizeGlyphSheet(const GlyphSheetRequest& request, GlyphSheet& sheet);
