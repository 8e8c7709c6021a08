#include "platform/render/glyph_sheet.h"

#include "platform/render/font_locator.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>

namespace {

constexpr uint32_t kMaxSheetSize = 16384;
// Larger em heights than this draw nothing useful in any sheet and cost much to render.
constexpr uint32_t kMaxPixelHeight = 4096;

// The slant of a synthesised italic (about 12 degrees), as a 16.16 shear.
constexpr FT_Fixed kObliqueShear = 0x0366A;

int64_t CeilPixels(FT_Pos value26_6) { return (static_cast<int64_t>(value26_6) + 63) >> 6; }

// Owns the FreeType library and one face.
class FaceHandle {
public:
    FaceHandle() = default;
    ~FaceHandle() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    FaceHandle(const FaceHandle&) = delete;
    FaceHandle& operator=(const FaceHandle&) = delete;

    bool Open(const FontFile& font) {
        if (font.path.empty() || FT_Init_FreeType(&library_) != 0) return false;
        return FT_New_Face(library_, font.path.c_str(), font.faceIndex, &face_) == 0 && face_->units_per_EM > 0;
    }
    FT_Face Face() const { return face_; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

struct LineMetrics {
    int64_t ascent = 0;  // baseline below the cell's top, pixels
    int64_t height = 1;  // cell height, pixels
};

LineMetrics MeasureLine(FT_Face face) {
    const FT_Size_Metrics& m = face->size->metrics;
    LineMetrics line;
    line.ascent = std::max<int64_t>(0, CeilPixels(m.ascender));
    int64_t descent = std::max<int64_t>(0, CeilPixels(-m.descender));
    line.height = std::max<int64_t>({1, line.ascent + descent, (static_cast<int64_t>(m.height) + 32) >> 6});
    return line;
}

// Loads character c into the face's glyph slot with the synthesised styles applied and
// returns its advance in pixels (0 when the face cannot load it).
int64_t LoadStyledGlyph(FT_Face face, uint32_t c, bool emboldened, bool slanted) {
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return 0;
    FT_GlyphSlot slot = face->glyph;
    FT_Pos advance = slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (slanted) {
            FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (emboldened) {
            FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
            if (FT_Outline_Embolden(&slot->outline, strength) == 0) advance += strength;
        }
    }
    return std::max<int64_t>(0, (static_cast<int64_t>(advance) + 32) >> 6);
}

// Renders the loaded glyph and copies its coverage into the cell whose top-left corner is
// (cellX, cellY), clipped to the cell and to the sheet.
void DrawGlyph(FT_Face face, GlyphSheet& sheet, const GlyphCell& cell, int64_t cellX, int64_t cellY, int64_t ascent) {
    FT_GlyphSlot slot = face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer) return;
    int64_t originX = cellX + slot->bitmap_left;
    int64_t originY = cellY + ascent - slot->bitmap_top;
    int64_t pitch = bitmap.pitch;
    int64_t rows = bitmap.rows, width = bitmap.width;
    int64_t x0 = std::max<int64_t>(originX, cell.left), x1 = std::min<int64_t>(originX + width, cell.right);
    int64_t y0 = std::max<int64_t>(originY, cell.top), y1 = std::min<int64_t>(originY + rows, cell.bottom);
    for (int64_t y = y0; y < y1; ++y) {
        int64_t row = y - originY;
        // A negative pitch stores the bottom row first.
        const uint8_t* source = bitmap.buffer + (pitch >= 0 ? row * pitch : (rows - 1 - row) * -pitch);
        uint8_t* target = sheet.coverage.data() + static_cast<size_t>(y) * sheet.size;
        for (int64_t x = x0; x < x1; ++x) target[x] = std::max(target[x], source[x - originX]);
    }
}

uint32_t ClipToSheet(int64_t value, uint32_t size) {
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, size));
}

}  // namespace

bool RasterizeGlyphSheet(const GlyphSheetRequest& request, GlyphSheet& sheet) {
    sheet = GlyphSheet{};
    if (request.size == 0 || request.size > kMaxSheetSize) return false;
    FaceHandle handle;
    if (!handle.Open(FindFontFile(request.family, request.bold, request.italic))) return false;
    FT_Face face = handle.Face();
    FT_UInt pixels = std::clamp<uint32_t>(request.pixelHeight, 1, kMaxPixelHeight);
    if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) return false;
    bool emboldened = request.bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    bool slanted = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    LineMetrics line = MeasureLine(face);

    sheet.size = request.size;
    sheet.coverage.assign(static_cast<size_t>(request.size) * request.size, 0);
    const int64_t size = request.size;
    int64_t x = 0, y = 0;
    for (uint32_t c = kFirstGlyphChar; c <= kLastGlyphChar; ++c) {
        GlyphCell& cell = sheet.cells[c - kFirstGlyphChar];
        if (y >= size) {  // the sheet is full: the remaining characters get empty cells
            cell = GlyphCell{0, request.size, 0, request.size};
            continue;
        }
        int64_t advance = LoadStyledGlyph(face, c, emboldened, slanted);
        if (x + advance + 1 > size) {
            x = 0;
            y += line.height + 1;
        }
        cell.left = ClipToSheet(x, request.size);
        cell.top = ClipToSheet(y, request.size);
        cell.right = ClipToSheet(x + advance, request.size);
        cell.bottom = ClipToSheet(y + line.height, request.size);
        if (cell.right > cell.left && cell.bottom > cell.top) DrawGlyph(face, sheet, cell, x, y, line.ascent);
        x += advance + 1;
    }
    return true;
}
