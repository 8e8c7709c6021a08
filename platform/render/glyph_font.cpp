#include "platform/render/glyph_font.h"

#include <cstring>

// Placeholder until the glyph rasteriser lands: no texture, nothing drawn.
CD3DGlyphFont::CD3DGlyphFont(const char* faceName, uint32_t height, uint32_t flags) : FontHeight(height), FontFlags(flags) {
    if (faceName) std::strncpy(FaceName, faceName, sizeof FaceName - 1);
}
CD3DGlyphFont::~CD3DGlyphFont() {
    ReleaseBuffers();
    DestroyGlyphTexture();
}
int CD3DGlyphFont::CreateGlyphTexture(Device* device) {
    FontDevice = device;
    return DeviceResult::Fail;
}
int CD3DGlyphFont::RestoreBuffers() { return DeviceResult::Fail; }
int CD3DGlyphFont::ReleaseBuffers() { return 0; }
int CD3DGlyphFont::DestroyGlyphTexture() {
    FontDevice = nullptr;
    return 0;
}
int CD3DGlyphFont::MeasureText(const char* text, int* width, int* height) const {
    if (!text || !width || !height) return DeviceResult::Fail;
    *width = 0;
    *height = 0;
    return 0;
}
int CD3DGlyphFont::DrawString(float, float, Argb, const char*, uint32_t) { return DeviceResult::Fail; }
