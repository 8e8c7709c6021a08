#pragma once
// The on-screen font: the printable ASCII characters rasterised once into an alpha
// texture, then any string drawn as screen-space quads (two triangles per character) from
// a dynamic vertex buffer, with the font's own device state applied around the draw and
// the caller's state restored after it.
//
// Calling order: construct; CreateGlyphTexture; RestoreBuffers; any number of DrawString
// and MeasureText; around each device reset ReleaseBuffers then RestoreBuffers; finally
// ReleaseBuffers and DestroyGlyphTexture (or the destructor).
//
// The glyphs are rasterised with FreeType from the face that fontconfig finds for
// FaceName (fonts that only Windows has fall back to Liberation Sans or DejaVu Sans).
// When no font can be found CreateGlyphTexture fails and leaves no device set: DrawString
// then fails and MeasureText measures 0 x 0. Only characters 32 to 126 are drawn; other
// bytes (control characters, 127 and 128 to 255) draw nothing and take no width. Sizes
// are in screen pixels: when the texture had to be made smaller than the font asks for
// (a small maximum texture size), glyph sizes, the line advance and the measurements are
// all scaled back up by 1 / TextScale, so that MeasureText always matches DrawString.

#include "platform/render/device.h"

#include <cstdint>

namespace GlyphFontFlags {
enum : uint32_t { Bold = 1, Italic = 2 };
}
namespace GlyphDrawFlags {
enum : uint32_t { Filtered = 4 };  // bilinear filtering of the glyph texture
}

class CD3DGlyphFont {
public:
    CD3DGlyphFont(const char* faceName, uint32_t height, uint32_t flags = 0);
    ~CD3DGlyphFont();
    CD3DGlyphFont(const CD3DGlyphFont&) = delete;
    CD3DGlyphFont& operator=(const CD3DGlyphFont&) = delete;

    int CreateGlyphTexture(Device* device);
    int RestoreBuffers();
    int ReleaseBuffers();
    int DestroyGlyphTexture();

    int MeasureText(const char* text, int* width, int* height) const;
    int DrawString(float x, float y, Argb color, const char* text, uint32_t flags = 0);

    char FaceName[80] = {};
    uint32_t FontHeight = 0;
    uint32_t FontFlags = 0;
    Device* FontDevice = nullptr;  // set by CreateGlyphTexture, cleared by DestroyGlyphTexture; not owned
    TexturePtr GlyphTexture;
    VertexBufferPtr VertexBuffer;
    uint32_t TexWidth = 0;
    uint32_t TexHeight = 0;
    float TextScale = 1.0f;
    float TexCoords[96][4] = {};
    StateBlockHandle SavedStateBlock = 0;
    StateBlockHandle DrawStateBlock = 0;

private:
    void RecordDrawState();  // the font's device state, into the state block being recorded
    float RowHeight() const;
    float GlyphWidth(unsigned char c) const;   // c from 32 to 126
    float GlyphHeight(unsigned char c) const;  // c from 32 to 126
};
