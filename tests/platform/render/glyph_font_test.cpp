/*
 * Checks the glyph font without a GPU, on a recording device that logs each draw with its state
 * and counts live resources. The font is used in a fixed order: CreateGlyphTexture binds it to a
 * device and fills TexCoords, RestoreBuffers makes the vertex buffer and two state blocks, and
 * then DrawString works inside a scene. Tests look at the texture's texels, at the vertices left
 * in the buffer, at the draw records and at the resource counts. Others break the order, reset the
 * device or take the fonts away, and expect a failure code with nothing drawn.
 */
#include "platform/render/glyph_font.h"
#include "platform/render/recording_device.h"
#include "tests/platform/render/draw_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr Argb kYellow = 0xFFFFFF00;

// A font made and restored on a recording device, as the application does.
class GlyphFontTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so the tests can use the texture
    // and the buffers without checking them again. The log is cleared so that each test starts
    // from an empty one.
    void SetUp() override {
        ASSERT_EQ(font.CreateGlyphTexture(&device), DeviceResult::Ok);
        ASSERT_EQ(font.RestoreBuffers(), DeviceResult::Ok);
        device.ClearLog();
    }

    // The first vertices of the font's buffer (the last batch drawn).
    std::vector<ScreenVertex> BufferVertices(size_t count) const {
        // The copy is not checked against the buffer's size: count may be at most 300, which is
        // 8400 bytes at 28 bytes a vertex. A batch starts at vertex 0 again, so text of more than
        // 50 characters leaves its earlier batches overwritten.
        std::vector<ScreenVertex> vertices(count);
        std::memcpy(vertices.data(), font.VertexBuffer->Data(), count * sizeof(ScreenVertex));
        return vertices;
    }
    // TexCoords holds left, top, right and bottom as fractions of the texture, starting at the
    // space, so c must lie from 32 to 126. The result is in texels, which equal screen pixels as
    // long as TextScale is 1.
    float Width(char c) const { return (font.TexCoords[c - 32][2] - font.TexCoords[c - 32][0]) * font.TexWidth; }
    float RowHeight() const { return (font.TexCoords[0][3] - font.TexCoords[0][1]) * font.TexHeight; }

    // The device is declared before the font so that it is destroyed after it: the font's
    // destructor still has to release its objects on this device.
    RecordingDevice device{640, 480};
    CD3DGlyphFont font{"Arial", 12, GlyphFontFlags::Bold};
};

TEST(GlyphFontTexture, SizeFollowsTheFontHeightAndTheDeviceLimit) {
    struct Case {
        uint32_t height;
        uint32_t maxTextureWidth;
        uint32_t size;
        float scale;
    };
    // With room to spare the size is 256 up to height 20, 512 at 21 and 40, and 1024 at 41. A
    // lower MaxTextureWidth wins, and TextScale keeps the ratio: height 41 wants 1024 but gets
    // 256, so 256 / 1024 = 0.25. A limit equal to the wanted size, as for height 30, leaves the
    // scale at 1.
    const Case cases[] = {
        {12, 4096, 256, 1.0f}, {20, 4096, 256, 1.0f}, {21, 4096, 512, 1.0f}, {40, 4096, 512, 1.0f},
        {41, 4096, 1024, 1.0f}, {12, 128, 128, 0.5f}, {41, 256, 256, 0.25f}, {30, 512, 512, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.height) + ", max " + std::to_string(c.maxTextureWidth));
        DeviceCaps caps;
        caps.MaxTextureWidth = c.maxTextureWidth;
        RecordingDevice device(640, 480, caps);
        CD3DGlyphFont font("Arial", c.height);
        ASSERT_EQ(font.CreateGlyphTexture(&device), DeviceResult::Ok);
        EXPECT_EQ(font.FontDevice, &device);
        EXPECT_EQ(font.TexWidth, c.size);
        EXPECT_EQ(font.TexHeight, c.size);
        EXPECT_FLOAT_EQ(font.TextScale, c.scale);
        ASSERT_NE(font.GlyphTexture, nullptr);
        EXPECT_EQ(font.GlyphTexture->Width(), c.size);
        EXPECT_EQ(font.GlyphTexture->Height(), c.size);
        EXPECT_EQ(font.GlyphTexture->LevelCount(), 1u);
        EXPECT_EQ(font.GlyphTexture->Format(), TextureFormat::A4R4G4B4);
    }
}

TEST(GlyphFontTexture, TexelsAreWhiteWithCoverageAlphaOrFullyTransparent) {
    RecordingDevice device;
    CD3DGlyphFont font("Arial", 12, GlyphFontFlags::Bold);
    ASSERT_EQ(font.CreateGlyphTexture(&device), DeviceResult::Ok);
    const Texture::Level& level = font.GlyphTexture->GetLevel(0);
    uint32_t opaque = 0, partial = 0;
    for (uint32_t y = 0; y < level.height; ++y)
        for (uint32_t x = 0; x < level.width; ++x) {
            const uint8_t* p = level.bits.data() + y * level.pitch + 2 * x;
            // A texel is two bytes with the low one first. Its top four bits are alpha and the
            // other twelve are colour, so 0x8FFF is a half covered white edge and 0xFFFF a solid
            // stroke.
            uint16_t texel = static_cast<uint16_t>(p[0] | (p[1] << 8));
            if (texel == 0) continue;
            ASSERT_EQ(texel & 0x0FFF, 0x0FFF) << x << "," << y;
            // A white texel with alpha 0 (0x0FFF) is refused: a transparent texel has to be
            // exactly 0, which was skipped above.
            ASSERT_NE(texel >> 12, 0) << x << "," << y;
            (texel >> 12 == 0xF ? opaque : partial)++;
        }
    EXPECT_GT(opaque, 500u);   // solid strokes
    EXPECT_GT(partial, 100u);  // antialiased edges

    // The space's cell is empty; "M" and "#" have ink in theirs.
    auto inkIn = [&](char c) {
        // The factor 256 used below is the texture size for font height 12. Another height would
        // need its own size here, or the loops would visit the wrong texels.
        const float* cell = font.TexCoords[c - 32];
        // The shift binds tighter than the comparison, so each texel adds 1 when its alpha is not
        // 0, however faint it is.
        uint32_t ink = 0;
        for (auto y = static_cast<uint32_t>(cell[1] * 256); y < static_cast<uint32_t>(cell[3] * 256); ++y)
            for (auto x = static_cast<uint32_t>(cell[0] * 256); x < static_cast<uint32_t>(cell[2] * 256); ++x)
                ink += font.GlyphTexture->TexelArgb(0, x, y) >> 24 != 0;
        return ink;
    };
    EXPECT_EQ(inkIn(' '), 0u);
    EXPECT_GT(inkIn('M'), 20u);
    EXPECT_GT(inkIn('#'), 10u);
}

TEST(GlyphFontTexture, CellsStayInsideTheTextureWhateverTheSize) {
    struct Case {
        uint32_t height;
        uint32_t maxTextureWidth;
    };
    // Ordinary sizes, glyphs far too large for the texture, and a tiny texture limit.
    const Case cases[] = {{12, 4096}, {8, 4096}, {41, 4096}, {300, 4096}, {5000, 4096}, {12, 16}, {60, 8}, {0, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.height) + ", max " + std::to_string(c.maxTextureWidth));
        DeviceCaps caps;
        caps.MaxTextureWidth = c.maxTextureWidth;
        RecordingDevice device(640, 480, caps);
        CD3DGlyphFont font("Arial", c.height, GlyphFontFlags::Bold | GlyphFontFlags::Italic);
        ASSERT_EQ(font.CreateGlyphTexture(&device), DeviceResult::Ok);
        // Entries 0 to 94 belong to characters 32 to 126. Coordinates have to stay within 0 and 1
        // and in order even where the glyphs cannot fit, as at height 5000 or in a texture 8
        // texels wide.
        for (int i = 0; i < 95; ++i) {
            const float* cell = font.TexCoords[i];
            for (int k = 0; k < 4; ++k) {
                EXPECT_GE(cell[k], 0.0f) << "char " << i + 32;
                EXPECT_LE(cell[k], 1.0f) << "char " << i + 32;
            }
            EXPECT_LE(cell[0], cell[2]);
            EXPECT_LE(cell[1], cell[3]);
        }
        for (int k = 0; k < 4; ++k) EXPECT_EQ(font.TexCoords[95][k], 0.0f);  // character 127 has no cell
        // Odd cells must also survive being drawn: the string goes through the normal path, line
        // break included.
        ASSERT_EQ(font.RestoreBuffers(), DeviceResult::Ok);
        device.BeginScene();
        EXPECT_EQ(font.DrawString(0, 0, kYellow, "The quick brown fox\njumps over the lazy dog ~"), DeviceResult::Ok);
        device.EndScene();
    }
}

TEST(GlyphFontTexture, CellsOfOrdinarySizesAreSeparateAndOneRowHigh) {
    const uint32_t italic = GlyphFontFlags::Italic, boldItalic = GlyphFontFlags::Bold | GlyphFontFlags::Italic;
    // The three heights lead to textures of 256, 512 and 1024 texels. Italic matters because
    // slanted glyphs lean over their advance width and could reach into the neighbour's cell.
    for (auto [height, flags] : {std::pair{12u, boldItalic}, {21u, italic}, {41u, 0u}}) {
        SCOPED_TRACE("height " + std::to_string(height) + ", flags " + std::to_string(flags));
        RecordingDevice device;
        CD3DGlyphFont font("Arial", height, flags);
        ASSERT_EQ(font.CreateGlyphTexture(&device), DeviceResult::Ok);
        float size = static_cast<float>(font.TexWidth);
        float row = (font.TexCoords[0][3] - font.TexCoords[0][1]) * size;
        // The height is in points, turned into pixels at 96 dots per inch: 12 * 96 / 72 = 16, so a
        // row of font 12 must be taller than 16 texels.
        EXPECT_GT(row, height * 96.0f / 72.0f);  // the line is taller than the em
        for (int i = 0; i < 95; ++i) {
            const float* a = font.TexCoords[i];
            EXPECT_GT(a[2], a[0]) << "char " << i + 32;  // every character advances
            EXPECT_FLOAT_EQ((a[3] - a[1]) * size, row);
            // The texel column right of the cell stays clear: no glyph spills over its cell.
            auto column = static_cast<uint32_t>(a[2] * size);
            // A cell that ends at the right edge of the texture has no column beside it to look
            // at.
            if (column < font.TexWidth) {
                for (auto y = static_cast<uint32_t>(a[1] * size); y < static_cast<uint32_t>(a[3] * size); ++y) {
                    ASSERT_EQ(font.GlyphTexture->TexelArgb(0, column, y), 0u) << "char " << i + 32 << " row " << y;
                }
            }
            for (int j = 0; j < i; ++j) {
                const float* b = font.TexCoords[j];
                // Two rectangles are apart when one ends before or exactly where the other begins,
                // on either axis. Cells may touch: one ending at 0.25 and one beginning at 0.25
                // pass. With j below i, each pair is compared once.
                bool apart = a[2] <= b[0] || b[2] <= a[0] || a[3] <= b[1] || b[3] <= a[1];
                EXPECT_TRUE(apart) << "chars " << i + 32 << " and " << j + 32;
            }
        }
    }
}

TEST_F(GlyphFontTest, BatchesOfFiftyCharactersGoOutAsOneDrawEach) {
    struct Case {
        size_t length;
        std::vector<uint32_t> triangles;  // of each draw, in order
    };
    // A character takes two triangles and a batch holds 50 characters. So 51 characters give a
    // full batch of 100 triangles and a second draw of 2, while exactly 50 must not be followed by
    // an empty draw. Empty text succeeds without a draw.
    const Case cases[] = {
        {0, {}}, {1, {2}}, {49, {98}}, {50, {100}}, {51, {100, 2}}, {100, {100, 100}}, {101, {100, 100, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        device.ClearLog();
        device.BeginScene();
        EXPECT_EQ(font.DrawString(5, 5, kYellow, std::string(c.length, 'x').c_str()), DeviceResult::Ok);
        device.EndScene();
        std::vector<uint32_t> triangles;
        for (const DrawRecord& draw : device.Draws()) {
            triangles.push_back(draw.primitiveCount);
            EXPECT_EQ(draw.type, PrimitiveType::TriangleList);
            EXPECT_FALSE(draw.indexed);
            // Each batch is written from the start of the buffer, so no draw begins further in.
            EXPECT_EQ(draw.firstVertex, 0u);
            EXPECT_EQ(draw.vertexBufferId, font.VertexBuffer->Id());
            EXPECT_EQ(draw.textureIds[0], font.GlyphTexture->Id());
            EXPECT_EQ(draw.state.vertexFormat, Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1);
            // Four floats of position, a 32-bit colour and two texture coordinates make 7 * 4 = 28
            // bytes, the size that BufferVertices also relies on.
            EXPECT_EQ(draw.state.streamStride, 28u);
        }
        EXPECT_EQ(triangles, c.triangles);
    }
}

TEST_F(GlyphFontTest, QuadsSitAtThePenPositionWithTheirCells) {
    device.BeginScene();
    ASSERT_EQ(font.DrawString(10, 20, kYellow, "AB\nC"), DeviceResult::Ok);
    device.EndScene();
    // Three characters with six vertices each; the line break takes no vertices.
    std::vector<ScreenVertex> v = BufferVertices(18);
    auto expectQuad = [&](size_t first, char c, float x, float y) {
        SCOPED_TRACE(std::string("char ") + c);
        const float* cell = font.TexCoords[c - 32];
        float w = Width(c), h = (cell[3] - cell[1]) * font.TexHeight;
        // The corners run bottom left, top left, bottom right, then top right, bottom right, top
        // left, which makes two triangles sharing a diagonal. The shift of half a pixel puts
        // texels onto pixel centres: for the pen at (10, 20), the top left corner of "A" is (9.5,
        // 19.5).
        const ScreenVertex expected[6] = {
            {x - 0.5f, y + h - 0.5f, 0.9f, 1, kYellow, cell[0], cell[3]},
            {x - 0.5f, y - 0.5f, 0.9f, 1, kYellow, cell[0], cell[1]},
            {x + w - 0.5f, y + h - 0.5f, 0.9f, 1, kYellow, cell[2], cell[3]},
            {x + w - 0.5f, y - 0.5f, 0.9f, 1, kYellow, cell[2], cell[1]},
            {x + w - 0.5f, y + h - 0.5f, 0.9f, 1, kYellow, cell[2], cell[3]},
            {x - 0.5f, y - 0.5f, 0.9f, 1, kYellow, cell[0], cell[1]},
        };
        for (size_t i = 0; i < 6; ++i) {
            const ScreenVertex& a = v[first + i];
            const ScreenVertex& e = expected[i];
            // Positions are sums of floats and get a small tolerance. Depth, colour and texture
            // coordinates are expected unchanged, so they are compared exactly.
            EXPECT_FLOAT_EQ(a.x, e.x) << i;
            EXPECT_FLOAT_EQ(a.y, e.y) << i;
            EXPECT_EQ(a.z, e.z);
            EXPECT_EQ(a.rhw, e.rhw);
            EXPECT_EQ(a.color, e.color);
            EXPECT_EQ(a.u, e.u);
            EXPECT_EQ(a.v, e.v);
        }
    };
    expectQuad(0, 'A', 10, 20);
    expectQuad(6, 'B', 10 + Width('A'), 20);
    expectQuad(12, 'C', 10, 20 + RowHeight());  // "\n": back to the start x, one row down
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].primitiveCount, 6u);
}

TEST_F(GlyphFontTest, BytesWithoutGlyphsDrawNothingAndTakeNoRoom) {
    device.BeginScene();
    // Bytes from 0x80 up are negative where char is signed, so the font must sort them out before
    // using a byte as an index. Text without any glyph is still a success, just without a draw.
    EXPECT_EQ(font.DrawString(0, 0, kYellow, "\x01\t\r\x7f\x80\xA9\xff"), DeviceResult::Ok);
    EXPECT_TRUE(device.Draws().empty());
    // The tab before "B" also ends the escape "\xff"; without it, B would be read as another hex
    // digit.
    EXPECT_EQ(font.DrawString(0, 0, kYellow, "A\x7f\x80\xff\tB"), DeviceResult::Ok);
    device.EndScene();
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].primitiveCount, 4u);
    std::vector<ScreenVertex> v = BufferVertices(12);
    EXPECT_FLOAT_EQ(v[6].x, Width('A') - 0.5f);  // B follows A directly
}

TEST_F(GlyphFontTest, MeasureTextTakesTheWidestLineAndOneRowPerLine) {
    // The rows are expected as whole pixels, so the row height is cut to an int first and then
    // multiplied by the number of lines.
    int row = static_cast<int>(RowHeight());
    ASSERT_GT(row, 0);
    struct Case {
        const char* text;
        int width;
        int height;
    };
    // A line break adds a row even when nothing follows it, so "\n" is two rows high and the empty
    // string one. Widths are added up before they are cut to an int; cutting "A" and "B" one by
    // one could lose a pixel. Bytes without a glyph add nothing.
    const Case cases[] = {
        {"", 0, row},
        {"AB", static_cast<int>(Width('A') + Width('B')), row},
        {"AB\nMMM", static_cast<int>(3 * Width('M')), 2 * row},
        {"MMM\nAB", static_cast<int>(3 * Width('M')), 2 * row},
        {"\n", 0, 2 * row},
        {"A\x01\x7f\x80\xff\tB\r", static_cast<int>(Width('A') + Width('B')), row},
        {"\xC4\xE9\x7f", 0, row},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from -1 shows whether MeasureText really wrote a 0 for the empty cases.
        int width = -1, height = -1;
        ASSERT_EQ(font.MeasureText(c.text, &width, &height), DeviceResult::Ok);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    int width = 0, height = 0;
    EXPECT_EQ(font.MeasureText(nullptr, &width, &height), DeviceResult::Fail);
    EXPECT_EQ(font.MeasureText("A", nullptr, &height), DeviceResult::Fail);
    EXPECT_EQ(font.MeasureText("A", &width, nullptr), DeviceResult::Fail);
}

TEST(GlyphFontScale, AReducedTextureStillDrawsAndMeasuresAtFullSize) {
    // Both fonts ask for the same size; the second's texture is limited to 128 texels.
    RecordingDevice full;
    DeviceCaps caps;
    caps.MaxTextureWidth = 128;
    RecordingDevice reduced(640, 480, caps);
    CD3DGlyphFont a("Arial", 12), b("Arial", 12);
    ASSERT_EQ(a.CreateGlyphTexture(&full), DeviceResult::Ok);
    ASSERT_EQ(b.CreateGlyphTexture(&reduced), DeviceResult::Ok);
    ASSERT_EQ(b.TextScale, 0.5f);
    int wa = 0, ha = 0, wb = 0, hb = 0;
    a.MeasureText("Wide text\nline two", &wa, &ha);
    b.MeasureText("Wide text\nline two", &wb, &hb);
    // The smaller texture holds glyphs made at half the size, whose rounding weighs twice as much
    // once scaled back up. The two sizes therefore need to agree only within a fifth.
    EXPECT_NEAR(wb, wa, wa / 5);
    EXPECT_NEAR(hb, ha, ha / 5);

    // The second line of the reduced font starts one full row below (glyph heights and
    // the line advance are scaled alike), so the lines never overlap.
    ASSERT_EQ(b.RestoreBuffers(), DeviceResult::Ok);
    reduced.BeginScene();
    ASSERT_EQ(b.DrawString(0, 0, kYellow, "A\nA"), DeviceResult::Ok);
    reduced.EndScene();
    ScreenVertex v[12];
    std::memcpy(v, b.VertexBuffer->Data(), sizeof v);
    // Vertex 0 is the bottom left and vertex 1 the top left corner of the first "A". Vertex 7 is
    // the top left corner of the second, so the distance from 1 to 7 is the line advance.
    float glyphHeight = v[0].y - v[1].y;
    EXPECT_FLOAT_EQ(v[7].y - v[1].y, glyphHeight);
    int measuredWidth = 0, measuredHeight = 0;
    b.MeasureText("A", &measuredWidth, &measuredHeight);
    // MeasureText returns whole pixels while the vertices hold fractions, hence a tolerance of one
    // pixel.
    EXPECT_NEAR(measuredHeight, glyphHeight, 1.0f);
    EXPECT_NEAR(measuredWidth, v[2].x - v[0].x, 1.0f);
}

// A copy of the device state that a caller could notice changing: render states, stage states, the
// first two textures, the vertex format and the vertex stream. Take one with Of before a draw and
// compare it with another taken afterwards.
struct CallerState {
    std::array<uint32_t, kRenderStateCount> renderStates;
    std::array<std::array<uint32_t, kTextureStageStateCount>, kMaxTextureStages> stageStates;
    TexturePtr texture0;
    TexturePtr texture1;
    uint32_t vertexFormat;
    VertexBufferPtr stream;
    uint32_t stride;

    // The device refers to its stream weakly, so lock() gives null once that buffer is gone. While
    // it lives, the snapshot shares ownership and keeps it alive.
    static CallerState Of(const RecordingDevice& device) {
        const DeviceState& s = device.State();
        return {s.renderStates, s.stageStates, device.GetTexture(0), device.GetTexture(1),
                s.vertexFormat, s.streamSource.lock(), s.streamStride};
    }
    // Uses non-fatal checks, so one run lists all the states that differ, by name.
    void ExpectEqual(const CallerState& other) const {
        for (uint32_t i = 0; i < kRenderStateCount; ++i)
            EXPECT_EQ(renderStates[i], other.renderStates[i]) << RenderStateName(static_cast<RenderState>(i));
        for (uint32_t s = 0; s < kMaxTextureStages; ++s)
            for (uint32_t i = 0; i < kTextureStageStateCount; ++i)
                EXPECT_EQ(stageStates[s][i], other.stageStates[s][i])
                    << s << " " << TextureStageStateName(static_cast<TextureStageState>(i));
        EXPECT_EQ(texture0, other.texture0);
        EXPECT_EQ(texture1, other.texture1);
        EXPECT_EQ(vertexFormat, other.vertexFormat);
        EXPECT_EQ(stream, other.stream);
        EXPECT_EQ(stride, other.stride);
    }
};

TEST_F(GlyphFontTest, DrawingUsesItsOwnStateAndGivesTheCallersBack) {
    // The caller's values are mostly picked to differ from those the font draws with, such as
    // blending off, wireframe and depth test on. A state the font changed and did not give back
    // then shows up as a difference.
    TexturePtr own = device.CreateTexture(4, 4, 1, TextureFormat::X8R8G8B8);
    VertexBufferPtr ownVertices = device.CreateVertexBuffer(96, Fvf::Xyz);
    device.SetTexture(0, own);
    device.SetTexture(1, own);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    device.SetRenderState(RenderState::SrcBlend, Blend::One);
    device.SetRenderState(RenderState::AlphaTestEnable, 0);
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetRenderState(RenderState::FogEnable, 1);
    device.SetRenderState(RenderState::FillMode, FillMode::Wireframe);
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
    device.SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Anisotropic);
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Modulate);
    device.SetVertexFormat(Fvf::Xyz);
    device.SetStreamSource(ownVertices, 12);

    // The expected filter further down depends on the Filtered bit alone, so the value 3 is judged
    // by that bit whatever else it carries.
    for (uint32_t flags : {0u, static_cast<uint32_t>(GlyphDrawFlags::Filtered), 3u}) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        CallerState before = CallerState::Of(device);
        device.ClearLog();
        device.BeginScene();
        ASSERT_EQ(font.DrawString(1, 2, kYellow, "Hello", flags), DeviceResult::Ok);
        device.EndScene();
        CallerState::Of(device).ExpectEqual(before);

        ASSERT_EQ(device.Draws().size(), 1u);
        // The caller's state is back on the device by now, so the font's own values can be read
        // just from the state stored with the draw.
        const DrawRecord& draw = device.Draws()[0];
        EXPECT_EQ(draw.textureIds[0], font.GlyphTexture->Id());
        // The alpha test drops what is practically invisible: the faintest 4-bit alpha, 1 of 15,
        // becomes 17 of 255 and passes the reference of 8, while 0 fails.
        const struct {
            RenderState state;
            uint32_t value;
        } fontStates[] = {
            {RenderState::AlphaBlendEnable, 1}, {RenderState::SrcBlend, Blend::SrcAlpha},
            {RenderState::DestBlend, Blend::InvSrcAlpha}, {RenderState::AlphaTestEnable, 1},
            {RenderState::AlphaRef, 0x08}, {RenderState::AlphaFunc, Cmp::GreaterEqual},
            {RenderState::FillMode, FillMode::Solid}, {RenderState::CullMode, Cull::CCW},
            {RenderState::ZEnable, 0}, {RenderState::StencilEnable, 0}, {RenderState::Clipping, 1},
            {RenderState::FogEnable, 0},
        };
        for (const auto& s : fontStates) EXPECT_EQ(draw.RenderStateValue(s.state), s.value) << RenderStateName(s.state);
        uint32_t filter = flags & GlyphDrawFlags::Filtered ? TextureFilter::Linear : TextureFilter::Point;
        EXPECT_EQ(draw.StageStateValue(0, TextureStageState::MinFilter), filter);
        EXPECT_EQ(draw.StageStateValue(0, TextureStageState::MagFilter), filter);
        EXPECT_EQ(draw.StageStateValue(0, TextureStageState::MipFilter), TextureFilter::None);
        EXPECT_EQ(draw.StageStateValue(0, TextureStageState::ColorOp), TextureOp::Modulate);
        EXPECT_EQ(draw.StageStateValue(0, TextureStageState::ColorArg1), TextureArg::Texture);
        EXPECT_EQ(draw.StageStateValue(0, TextureStageState::ColorArg2), TextureArg::Diffuse);
        EXPECT_EQ(draw.StageStateValue(0, TextureStageState::AlphaOp), TextureOp::Modulate);
        EXPECT_EQ(draw.StageStateValue(1, TextureStageState::ColorOp), TextureOp::Disable);
        EXPECT_EQ(draw.StageStateValue(1, TextureStageState::AlphaOp), TextureOp::Disable);
        EXPECT_EQ(draw.RenderStateValue(RenderState::Lighting), 0u);  // not the font's business
    }
}

TEST(GlyphFontLifecycle, ResetsAndDestructionLeaveNothingBehind) {
    // The device lives outside the inner block so that its counts can still be read after the
    // font's destructor has run.
    RecordingDevice device;
    {
        CD3DGlyphFont font("Arial", 12, GlyphFontFlags::Bold);
        ASSERT_EQ(font.CreateGlyphTexture(&device), DeviceResult::Ok);
        ASSERT_EQ(font.RestoreBuffers(), DeviceResult::Ok);
        EXPECT_NE(font.SavedStateBlock, 0u);
        EXPECT_NE(font.DrawStateBlock, 0u);
        EXPECT_NE(font.SavedStateBlock, font.DrawStateBlock);
        EXPECT_EQ(device.LiveStateBlocks(), 2u);
        EXPECT_EQ(device.Resources().Live(ResourceKind::Texture), 1u);
        EXPECT_EQ(device.Resources().Live(ResourceKind::VertexBuffer), 1u);
        // Room for one batch: 50 characters * 6 vertices * 28 bytes = 8400. The buffer is made
        // without a vertex format of its own; the format is set on the device for the draw.
        EXPECT_EQ(font.VertexBuffer->Length(), 8400u);
        EXPECT_EQ(font.VertexBuffer->Fvf(), 0u);

        for (int reset = 0; reset < 3; ++reset) {
            // State blocks and vertex buffer have to go before the device reset and are made again
            // after it. The texture may stay, so the glyphs need not be drawn anew.
            EXPECT_EQ(font.ReleaseBuffers(), DeviceResult::Ok);
            EXPECT_EQ(font.SavedStateBlock, 0u);
            EXPECT_EQ(font.DrawStateBlock, 0u);
            EXPECT_EQ(device.LiveStateBlocks(), 0u);
            EXPECT_EQ(device.Resources().Live(ResourceKind::VertexBuffer), 0u);
            device.Reset(800, 600);
            ASSERT_EQ(font.RestoreBuffers(), DeviceResult::Ok);
            ASSERT_EQ(font.RestoreBuffers(), DeviceResult::Ok);  // a second restore replaces, never adds
            EXPECT_EQ(device.LiveStateBlocks(), 2u);
            EXPECT_EQ(device.Resources().Live(ResourceKind::VertexBuffer), 1u);
            EXPECT_EQ(device.Resources().Live(ResourceKind::Texture), 1u);  // survives resets
            device.BeginScene();
            EXPECT_EQ(font.DrawString(0, 0, kYellow, "after reset"), DeviceResult::Ok);
            device.EndScene();
            EXPECT_FALSE(device.Draws().empty());
        }
        font.ReleaseBuffers();
        EXPECT_EQ(font.DestroyGlyphTexture(), DeviceResult::Ok);
        EXPECT_EQ(font.FontDevice, nullptr);
        EXPECT_EQ(device.Resources().LiveTotal(), 0u);
        EXPECT_EQ(device.LiveStateBlocks(), 0u);
        // Fail, and not the InvalidCall that a draw outside a scene gives, shows that the font
        // stops before it asks the device for anything.
        EXPECT_EQ(font.DrawString(0, 0, kYellow, "gone"), DeviceResult::Fail);

        // Made again, then left to the destructor.
        ASSERT_EQ(font.CreateGlyphTexture(&device), DeviceResult::Ok);
        ASSERT_EQ(font.RestoreBuffers(), DeviceResult::Ok);
    }
    EXPECT_EQ(device.Resources().LiveTotal(), 0u);
    EXPECT_EQ(device.LiveStateBlocks(), 0u);
    EXPECT_EQ(device.Resources().Created(ResourceKind::Texture), device.Resources().Released(ResourceKind::Texture));
}

TEST(GlyphFontLifecycle, WithoutItsDeviceObjectsTheFontDrawsNothing) {
    RecordingDevice device;
    CD3DGlyphFont font("Arial", 12);
    // The scene is open from the start, so the failures up to EndScene come from the font's own
    // missing objects or arguments.
    device.BeginScene();
    int width = -1, height = -1;
    // Before any texture: nothing to draw, nothing to measure.
    EXPECT_EQ(font.DrawString(0, 0, kYellow, "text"), DeviceResult::Fail);
    // Measuring without a texture is no error: the cells are all zero, so both results are 0 in
    // place of the -1 set above.
    EXPECT_EQ(font.MeasureText("text", &width, &height), DeviceResult::Ok);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(font.RestoreBuffers(), DeviceResult::Fail);
    EXPECT_EQ(font.CreateGlyphTexture(nullptr), DeviceResult::InvalidCall);
    // A texture but no buffers yet.
    ASSERT_EQ(font.CreateGlyphTexture(&device), DeviceResult::Ok);
    EXPECT_EQ(font.DrawString(0, 0, kYellow, "text"), DeviceResult::Fail);
    ASSERT_EQ(font.RestoreBuffers(), DeviceResult::Ok);
    // A null text is told apart from a font that is not ready: InvalidCall here, Fail before.
    EXPECT_EQ(font.DrawString(0, 0, kYellow, nullptr), DeviceResult::InvalidCall);
    EXPECT_TRUE(device.Draws().empty());
    device.EndScene();
    // Outside a scene the draw is refused by the device and the failure is passed on.
    EXPECT_EQ(font.DrawString(0, 0, kYellow, "text"), DeviceResult::InvalidCall);
    // The font draws with the depth test off, so a 1 here proves that the caller's state came back
    // even though the draw failed.
    EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 1u);  // state still given back

    // A device reset behind the font's back took its state blocks: nothing is drawn with
    // a state that is not the font's.
    device.Reset(640, 480);
    device.ClearLog();
    device.BeginScene();
    EXPECT_EQ(font.DrawString(0, 0, kYellow, "text"), DeviceResult::InvalidCall);
    EXPECT_TRUE(device.Draws().empty());
    device.EndScene();
    // The old state block numbers mean nothing after the reset. Releasing drops them, and
    // RestoreBuffers then makes blocks that the device knows.
    font.ReleaseBuffers();
    ASSERT_EQ(font.RestoreBuffers(), DeviceResult::Ok);
    device.BeginScene();
    EXPECT_EQ(font.DrawString(0, 0, kYellow, "text"), DeviceResult::Ok);
    EXPECT_EQ(device.Draws().size(), 1u);
}

TEST(GlyphFontLifecycle, ADeviceThatCannotHoldATextureLeavesTheFontWithoutDevice) {
    DeviceCaps caps;
    caps.MaxTextureWidth = 0;
    RecordingDevice device(640, 480, caps);
    CD3DGlyphFont font("Arial", 12);
    // When no texture can be made, the font must also forget the device it was given.
    // RestoreBuffers and DrawString then fail as they do for a font that was never set up.
    EXPECT_EQ(font.CreateGlyphTexture(&device), DeviceResult::Fail);
    EXPECT_EQ(font.FontDevice, nullptr);
    EXPECT_EQ(font.GlyphTexture, nullptr);
    EXPECT_EQ(font.RestoreBuffers(), DeviceResult::Fail);
    device.BeginScene();
    EXPECT_EQ(font.DrawString(0, 0, kYellow, "text"), DeviceResult::Fail);
    EXPECT_TRUE(device.Draws().empty());
    EXPECT_EQ(device.Resources().LiveTotal(), 0u);
    EXPECT_EQ(device.LiveStateBlocks(), 0u);
}

// Runs with a fontconfig set-up that knows no fonts at all and exits with 0 when the font
// fails soundly: no texture, no device, nothing drawn, nothing measured, nothing left.
[[noreturn]] void ExitWithoutAnyFont() {
    std::string folder = ::testing::TempDir() + "glyph_font_no_fonts";
    std::string config = folder + "/fonts.conf";
    std::filesystem::create_directories(folder);
    // The set-up names no font folder, so fontconfig finds nothing to offer. The cache is put into
    // the test's own folder, away from the user's.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << folder
                          << "</cachedir></fontconfig>\n";
    // This has to happen before the first font is created, because a set-up that is already loaded
    // would not be read again. The 1 replaces a value inherited from the environment.
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    RecordingDevice device;
    CD3DGlyphFont font("Arial", 12, GlyphFontFlags::Bold);
    int created = font.CreateGlyphTexture(&device);
    int width = -1, height = -1;
    font.MeasureText("text", &width, &height);
    // With the scene open, a failing DrawString cannot be blamed on a missing BeginScene.
    device.BeginScene();
    // The conditions are evaluated from left to right, and RestoreBuffers and DrawString are
    // called as part of the chain. The draw and resource counts at the end therefore cover what
    // those two calls did.
    bool sound = created == DeviceResult::Fail && font.FontDevice == nullptr &&
                 font.RestoreBuffers() == DeviceResult::Fail &&
                 font.DrawString(0, 0, kYellow, "text") == DeviceResult::Fail && width == 0 && height == 0 &&
                 device.Draws().empty() && device.Resources().LiveTotal() == 0;
    // The exit code is the one thing the parent process sees. std::exit does not destroy the local
    // font and device, which is why the resource count is taken before it.
    std::exit(sound ? 0 : 1);
}

// In a fresh process, since fontconfig reads its set-up once per process.
TEST(GlyphFontLifecycleDeathTest, NoFontFileMeansNoTexture) {
    // The threadsafe style starts the test program afresh for the child. A plain fork would
    // inherit the fontconfig set-up that earlier tests had loaded, and the font would be found.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithoutAnyFont(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
