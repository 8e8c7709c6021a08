/*
 * Turns a rasterised glyph sheet into a texture and draws strings from it as batches of textured
 * quads. CreateGlyphTexture fills TexCoords and TextScale, from which both measuring and drawing
 * derive every glyph size, so the two agree. RestoreBuffers then needs that device and texture to
 * make the vertex buffer and record two state blocks. Each DrawString captures the caller's state
 * into one block, applies the other, streams quads through the buffer and applies the captured
 * block again. FontDevice links these steps: the state blocks can be deleted only while it is set,
 * so buffers are released before the texture is destroyed.
 */
#include "platform/render/glyph_font.h"

#include "platform/render/glyph_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// One corner of a glyph quad: screen position, colour and glyph texture coordinates.
struct GlyphVertex {
    // The member order must follow kGlyphFvf: transformed position with rhw, then diffuse colour,
    // then one texture coordinate pair.
    float x, y, z, rhw;
    Argb color;
    float u, v;
};
// The size doubles as the stream stride and the step of the byte offsets in DrawString; padding
// would break both.
static_assert(sizeof(GlyphVertex) == 28);

constexpr uint32_t kGlyphFvf = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1;
constexpr uint32_t kBufferVertices = 300;  // 50 characters of six vertices
constexpr uint32_t kBufferBytes = kBufferVertices * sizeof(GlyphVertex);
constexpr float kGlyphDepth = 0.9f;

// Square texture size for a font height in points.
uint32_t TextureSizeForHeight(uint32_t points) {
    // The limits are inclusive: 20 points still gets 256, 21 gets 512, 40 gets 512 and 41 gets
    // 1024.
    if (points > 40) return 1024;
    if (points > 20) return 512;
    return 256;
}

// Em height in pixels of a font of this many points at 96 logical pixels per inch
// scaled by textScale (rounded to the nearest pixel).
uint32_t PixelHeight(uint32_t points, float textScale) {
    float dpi = 96.0f * textScale;
    // The resolution is cut to a whole number and capped at 96. Anything below 1, and NaN, takes
    // the 0 branch, so the cast never sees a value it can't hold.
    uint64_t pixelsPerInch = dpi >= 1.0f ? static_cast<uint64_t>(std::min(dpi, 96.0f)) : 0;
    // Adding 36, half of 72, rounds to nearest: 12 points at 96 gives (1152 + 36) / 72 = 16
    // pixels. The 64-bit product can't overflow.
    uint64_t pixels = (static_cast<uint64_t>(points) * pixelsPerInch + 36) / 72;
    return static_cast<uint32_t>(std::min<uint64_t>(pixels, std::numeric_limits<uint32_t>::max()));
}

// Truncates towards zero, saturating; NaN gives 0.
int SaturatingInt(float value) {
    if (!(value == value)) return 0;
    // As a float the largest int rounds up to 2^31, so the test must be >=; casting that value to
    // int would be undefined.
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// A drawable character: 32 to 126. Bytes from 127 up (negative as signed characters)
// and control characters have no glyph.
bool HasGlyph(unsigned char c) { return c >= kFirstGlyphChar && c <= kLastGlyphChar; }

// Coverage 0..255 to a white A4R4G4B4 texel with 4-bit alpha; transparent black where
// nothing is drawn.
uint16_t GlyphTexel(uint8_t coverage) {
    // Only the top four bits survive: coverage 128 becomes 0x8FFF, while 15 or less becomes 0.
    uint16_t alpha = coverage >> 4;
    return alpha > 0 ? static_cast<uint16_t>((alpha << 12) | 0x0FFF) : 0;
}

}  // namespace

CD3DGlyphFont::CD3DGlyphFont(const char* faceName, uint32_t height, uint32_t flags)
    : FontHeight(height), FontFlags(flags) {
    // Copies at most 79 characters; the array starts zeroed, so a longer name is cut but still
    // terminated. A null name leaves it empty.
    if (faceName) std::strncpy(FaceName, faceName, sizeof FaceName - 1);
}

CD3DGlyphFont::~CD3DGlyphFont() {
    // This must come first: DestroyGlyphTexture clears FontDevice, without which the state blocks
    // would not be deleted. The device is not owned, so it must still exist here if FontDevice is
    // set.
    ReleaseBuffers();
    DestroyGlyphTexture();
}

int CD3DGlyphFont::CreateGlyphTexture(Device* device) {
    // Everything is reset before the first check, so each failure below leaves no device or
    // texture and zero-sized glyph cells.
    GlyphTexture.reset();
    FontDevice = nullptr;
    TexWidth = TexHeight = 0;
    TextScale = 1.0f;
    std::memset(TexCoords, 0, sizeof TexCoords);
    if (!device) return DeviceResult::InvalidCall;

    uint32_t size = TextureSizeForHeight(FontHeight);
    DeviceCaps caps = device->Caps();
    uint32_t maxSize = std::min(caps.MaxTextureWidth, caps.MaxTextureHeight);
    float scale = 1.0f;
    if (size > maxSize) {
        if (maxSize == 0) return DeviceResult::Fail;
        // With 48 points and a 256 limit, 1024 shrinks by 0.25: glyphs are rasterised at 48 * 24 /
        // 72 = 16 pixels, and dividing by TextScale later brings them back to 64 on screen.
        scale = static_cast<float>(maxSize) / static_cast<float>(size);
        size = maxSize;
    }

    GlyphSheetRequest request;
    request.family = FaceName;
    request.pixelHeight = PixelHeight(FontHeight, scale);
    request.bold = (FontFlags & GlyphFontFlags::Bold) != 0;
    request.italic = (FontFlags & GlyphFontFlags::Italic) != 0;
    request.size = size;
    GlyphSheet sheet;
    if (!RasterizeGlyphSheet(request, sheet)) return DeviceResult::Fail;

    TexturePtr texture = device->CreateTexture(size, size, 1, TextureFormat::A4R4G4B4);
    if (!texture) return DeviceResult::Fail;
    LockedRect locked = texture->LockRect(0);
    if (!locked.bits) return DeviceResult::Fail;
    for (uint32_t y = 0; y < size; ++y) {
        // Rows are stepped by the pitch, which may be larger than the two bytes per texel that are
        // written.
        uint8_t* row = locked.bits + static_cast<size_t>(y) * locked.pitch;
        for (uint32_t x = 0; x < size; ++x) {
            uint16_t texel = GlyphTexel(sheet.Coverage(x, y));
            // Each 16-bit texel is stored low byte first, whatever the byte order of the host.
            row[2 * x] = static_cast<uint8_t>(texel & 0xFF);
            row[2 * x + 1] = static_cast<uint8_t>(texel >> 8);
        }
    }
    texture->UnlockRect(0);

    float extent = static_cast<float>(size);
    for (uint32_t i = 0; i < kGlyphCharCount; ++i) {
        const GlyphCell& cell = sheet.cells[i];
        // Cell edges in texels become fractions of the texture: a left edge at 64 in a 256 texture
        // is stored as 0.25.
        TexCoords[i][0] = static_cast<float>(cell.left) / extent;
        TexCoords[i][1] = static_cast<float>(cell.top) / extent;
        TexCoords[i][2] = static_cast<float>(cell.right) / extent;
        TexCoords[i][3] = static_cast<float>(cell.bottom) / extent;
    }
    // The members are set only once nothing can fail any more, so a set FontDevice means a filled
    // texture and matching coordinates.
    FontDevice = device;
    GlyphTexture = std::move(texture);
    TexWidth = TexHeight = size;
    TextScale = scale;
    return DeviceResult::Ok;
}

// Must run between BeginStateBlock and EndStateBlock, with FontDevice, GlyphTexture and
// VertexBuffer already set. Any further state that DrawString changes has to be listed here too,
// or the caller would not get its own value back.
void CD3DGlyphFont::RecordDrawState() {
    Device& device = *FontDevice;
    device.SetTexture(0, GlyphTexture);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    device.SetRenderState(RenderState::AlphaTestEnable, 1);
    // Drops texels whose alpha after modulation is below 8 of 255, so the empty parts of a cell
    // write nothing.
    device.SetRenderState(RenderState::AlphaRef, 0x08);
    device.SetRenderState(RenderState::AlphaFunc, Cmp::GreaterEqual);
    device.SetRenderState(RenderState::FillMode, FillMode::Solid);
    // Counter-clockwise triangles are culled, so both triangles of each quad in DrawString must
    // stay clockwise on screen.
    device.SetRenderState(RenderState::CullMode, Cull::CCW);
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderState(RenderState::StencilEnable, 0);
    device.SetRenderState(RenderState::Clipping, 1);
    device.SetRenderState(RenderState::EdgeAntialias, 0);
    device.SetRenderState(RenderState::ClipPlaneEnable, 0);
    device.SetRenderState(RenderState::VertexBlend, 0);
    device.SetRenderState(RenderState::IndexedVertexBlendEnable, 0);
    device.SetRenderState(RenderState::FogEnable, 0);
    // The texels are white, so modulating gives the vertex colour unchanged, and the alpha is
    // glyph coverage times the colour's alpha.
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device.SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    device.SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Point);
    device.SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Point);
    device.SetTextureStageState(0, TextureStageState::MipFilter, TextureFilter::None);
    device.SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
    device.SetTextureStageState(0, TextureStageState::TextureTransformFlags, 0);
    device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    device.SetTextureStageState(1, TextureStageState::AlphaOp, TextureOp::Disable);
    // The vertex format and stream belong to the blocks too, so that the caller gets its
    // own back after a draw.
    device.SetVertexFormat(kGlyphFvf);
    device.SetStreamSource(VertexBuffer, sizeof(GlyphVertex));
}

int CD3DGlyphFont::RestoreBuffers() {
    ReleaseBuffers();
    if (!FontDevice || !GlyphTexture) return DeviceResult::Fail;
    Device& device = *FontDevice;
    // Created before the recording below, because RecordDrawState puts this buffer into both
    // blocks as the stream source.
    VertexBuffer = device.CreateVertexBuffer(kBufferBytes, 0);
    if (!VertexBuffer) return DeviceResult::OutOfMemory;
    // Both blocks record the same states. For SavedStateBlock only the choice of states matters,
    // since DrawString overwrites its values by capturing; DrawStateBlock keeps the font's values.
    for (StateBlockHandle* block : {&SavedStateBlock, &DrawStateBlock}) {
        int result = device.BeginStateBlock();
        if (Failed(result)) {
            ReleaseBuffers();
            return result;
        }
        RecordDrawState();
        result = device.EndStateBlock(*block);
        if (Failed(result)) {
            // Also removes the first block when the second one fails, so DrawString finds either
            // the whole set or none of it.
            ReleaseBuffers();
            return result;
        }
    }
    return DeviceResult::Ok;
}

int CD3DGlyphFont::ReleaseBuffers() {
    VertexBuffer.reset();
    if (FontDevice) {
        if (SavedStateBlock != 0) FontDevice->DeleteStateBlock(SavedStateBlock);
        if (DrawStateBlock != 0) FontDevice->DeleteStateBlock(DrawStateBlock);
    }
    // Zero means no block: a second call deletes nothing, and DrawString refuses to draw until
    // RestoreBuffers has run.
    SavedStateBlock = 0;
    DrawStateBlock = 0;
    return DeviceResult::Ok;
}

// TexCoords and TextScale are kept, so MeasureText goes on giving the old sizes until
// CreateGlyphTexture runs again.
int CD3DGlyphFont::DestroyGlyphTexture() {
    GlyphTexture.reset();
    FontDevice = nullptr;
    return DeviceResult::Ok;
}

float CD3DGlyphFont::RowHeight() const {
    // The cell of the first character, the space, sets the line advance for the whole font.
    return (TexCoords[0][3] - TexCoords[0][1]) * static_cast<float>(TexHeight) / TextScale;
}

float CD3DGlyphFont::GlyphWidth(unsigned char c) const {
    const float* cell = TexCoords[c - kFirstGlyphChar];
    // The caller must have checked HasGlyph, as the index is not tested here. A cell 12 texels
    // wide at TextScale 0.5 gives 24 screen pixels.
    return (cell[2] - cell[0]) * static_cast<float>(TexWidth) / TextScale;
}

float CD3DGlyphFont::GlyphHeight(unsigned char c) const {
    const float* cell = TexCoords[c - kFirstGlyphChar];
    return (cell[3] - cell[1]) * static_cast<float>(TexHeight) / TextScale;
}

int CD3DGlyphFont::MeasureText(const char* text, int* width, int* height) const {
    if (!text || !width || !height) return DeviceResult::Fail;
    float rowHeight = RowHeight();
    // Height starts at one row, so an empty string measures 0 wide and one row high, and "a\n"
    // measures two rows.
    float totalHeight = rowHeight, widest = 0.0f, rowWidth = 0.0f;
    for (const char* p = text; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            totalHeight += rowHeight;
            rowWidth = 0.0f;
        } else if (HasGlyph(c)) {
            rowWidth += GlyphWidth(c);
            widest = std::max(widest, rowWidth);
        }
    }
    *width = SaturatingInt(widest);
    *height = SaturatingInt(totalHeight);
    return DeviceResult::Ok;
}

int CD3DGlyphFont::DrawString(float x, float y, Argb color, const char* text, uint32_t flags) {
    if (!FontDevice || !GlyphTexture || !VertexBuffer || SavedStateBlock == 0 || DrawStateBlock == 0)
        return DeviceResult::Fail;
    if (!text) return DeviceResult::InvalidCall;
    Device& device = *FontDevice;
    // Blocks that the device no longer knows (a reset without ReleaseBuffers) draw nothing.
    int captured = device.CaptureStateBlock(SavedStateBlock);
    if (Failed(captured)) return captured;
    int applied = device.ApplyStateBlock(DrawStateBlock);
    if (Failed(applied)) return applied;
    // Set after the font's block, which selects point filtering. Both filters belong to
    // SavedStateBlock, so this lasts for one call only.
    if (flags & GlyphDrawFlags::Filtered) {
        device.SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
        device.SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
    }

    int result = DeviceResult::Ok;
    auto draw = [&](uint32_t triangles) {
        int drawn = device.DrawPrimitive(PrimitiveType::TriangleList, 0, triangles);
        // Keeps the first failure while later batches are still tried, so the code always reaches
        // the restore at the end.
        if (Failed(drawn) && Succeeded(result)) result = drawn;
    };
    const float startX = x;
    const float rowHeight = RowHeight();
    uint8_t* vertices = VertexBuffer->Lock();
    uint32_t triangles = 0;
    for (const char* p = text; *p && vertices; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            x = startX;
            y += rowHeight;
            continue;
        }
        if (!HasGlyph(c)) continue;
        const float* cell = TexCoords[c - kFirstGlyphChar];
        float tx1 = cell[0], ty1 = cell[1], tx2 = cell[2], ty2 = cell[3];
        float w = GlyphWidth(c), h = GlyphHeight(c);
        // Under the Direct3D 9 rule pixel centres lie on whole coordinates, so the half-pixel
        // shift lines texels up with pixels: x = 10 and w = 8 span 9.5 to 17.5, covering pixels 10
        // to 17.
        float left = x - 0.5f, top = y - 0.5f, right = x + w - 0.5f, bottom = y + h - 0.5f;
        const GlyphVertex quad[6] = {
            {left, bottom, kGlyphDepth, 1.0f, color, tx1, ty2},  {left, top, kGlyphDepth, 1.0f, color, tx1, ty1},
            {right, bottom, kGlyphDepth, 1.0f, color, tx2, ty2}, {right, top, kGlyphDepth, 1.0f, color, tx2, ty1},
            {right, bottom, kGlyphDepth, 1.0f, color, tx2, ty2}, {left, top, kGlyphDepth, 1.0f, color, tx1, ty1},
        };
        // Three vertices per triangle place the second glyph, with triangles at 2, at byte 2 * 3 *
        // 28 = 168.
        std::memcpy(vertices + static_cast<size_t>(triangles) * 3 * sizeof(GlyphVertex), quad, sizeof quad);
        triangles += 2;
        // Flushes when another quad would not fit: 49 glyphs make 294 vertices and go on, the 50th
        // makes 300 and draws. Writing then starts again at the front of the buffer.
        if (triangles * 3 > kBufferVertices - 6) {
            VertexBuffer->Unlock();
            draw(triangles);
            vertices = VertexBuffer->Lock();
            triangles = 0;
        }
        x += w;
    }
    // A null pointer means the last Lock failed, so there is nothing to unlock; triangles is 0
    // then too, and no partial batch is drawn.
    if (vertices) VertexBuffer->Unlock();
    if (triangles > 0) draw(triangles);
    if (!vertices && Succeeded(result)) result = DeviceResult::Fail;
    // Reached after failed locks and draws as well, so the caller's state comes back in those
    // cases too.
    device.ApplyStateBlock(SavedStateBlock);
    return result;
}
