/*
 * Exercises a render device that keeps its state in memory and writes each accepted or refused
 * call to a text log, along with the helpers for vertex formats, colours and texels. The tests
 * drive a RecordingDevice through its setters, then read the outcome back through the getters, the
 * log, the list of recorded draws or the resource counters. A draw is accepted when a scene is
 * open and a vertex format and a live, large enough stream are set; indexed draws need an index
 * buffer as well. Many tests are one running sequence, so moving a line changes what the later
 * expectations see.
 */
#include "platform/render/recording_device.h"
#include "tests/platform/render/draw_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The value is the raw 32-bit content of the state, so a float state such as FogEnd must be listed
// as its bit pattern through FloatBits, not as a converted integer.
struct RenderStateDefault {
    RenderState state;
    uint32_t value;
};

TEST(RecordingDevice, StartsWithTheDirect3DDefaults) {
    RecordingDevice device(800, 600);
    const RenderStateDefault defaults[] = {
        {RenderState::ZEnable, 1},
        {RenderState::ZWriteEnable, 1},
        {RenderState::ZFunc, Cmp::LessEqual},
        {RenderState::CullMode, Cull::CCW},
        {RenderState::Lighting, 1},
        {RenderState::Ambient, 0},
        {RenderState::ColorVertex, 1},
        {RenderState::DiffuseMaterialSource, MaterialSource::Color1},
        {RenderState::AmbientMaterialSource, MaterialSource::Material},
        {RenderState::SpecularEnable, 0},
        {RenderState::AlphaBlendEnable, 0},
        {RenderState::SrcBlend, Blend::One},
        {RenderState::DestBlend, Blend::Zero},
        {RenderState::AlphaTestEnable, 0},
        {RenderState::AlphaFunc, Cmp::Always},
        {RenderState::FogEnable, 0},
        {RenderState::FogVertexMode, FogMode::None},
        {RenderState::FogEnd, FloatBits(1.0f)},
        {RenderState::FillMode, FillMode::Solid},
        {RenderState::ShadeMode, ShadeMode::Gouraud},
        {RenderState::Wrap0, 0},
        {RenderState::NormalizeNormals, 0},
    };
    // The state's name goes into the message because a failure would otherwise point to this one
    // line without saying which row was wrong.
    for (const auto& d : defaults) EXPECT_EQ(device.GetRenderState(d.state), d.value) << RenderStateName(d.state);
    // Stage 0 starts out multiplying the texture with the current colour while stage 1 is
    // disabled, so a new device applies a single texture until stage 1 is switched on.
    EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::ColorOp), TextureOp::Modulate);
    EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::ColorArg1), TextureArg::Texture);
    EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::ColorArg2), TextureArg::Current);
    EXPECT_EQ(device.GetTextureStageState(0, TextureStageState::AlphaOp), TextureOp::SelectArg1);
    EXPECT_EQ(device.GetTextureStageState(1, TextureStageState::ColorOp), TextureOp::Disable);
    // Stage 1 reads coordinate set 1 by default, not set 0; vertices with one set need this state
    // changed before stage 1 can use them.
    EXPECT_EQ(device.GetTextureStageState(1, TextureStageState::TexCoordIndex), 1u);
    EXPECT_TRUE(MatrixIsIdentity(device.GetTransform(TransformState::World)));
    // The initial viewport covers the whole back buffer, so its size must follow the constructor
    // arguments.
    Viewport v = device.GetViewport();
    EXPECT_EQ(v.Width, 800u);
    EXPECT_EQ(v.Height, 600u);
    EXPECT_EQ(v.MaxZ, 1.0f);
    EXPECT_FALSE(device.GetLightEnable(0));
    EXPECT_EQ(device.GetTexture(0), nullptr);
}

TEST(RecordingDevice, LogsEveryCallWithReadableArguments) {
    RecordingDevice device;
    device.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    // The float setter is logged under the same name as the integer one and prints 5, not the bit
    // pattern of 5.0f. The way a value is printed depends on the state: names for blend factors,
    // decimal for switches, hexadecimal for colours.
    device.SetRenderStateFloat(RenderState::FogStart, 5.0f);
    device.SetRenderState(RenderState::FogColor, 0x00B5B5FF);
    device.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    device.SetTextureStageState(1, TextureStageState::ColorArg2, TextureArg::Current);
    // The first texture on a device gets number 1, which is why the expected lines speak of
    // texture#1.
    TexturePtr texture = device.CreateTexture(4, 4, 1, TextureFormat::A8R8G8B8);
    device.SetTexture(0, texture);
    device.SetTexture(0, nullptr);
    device.LightEnable(2, true);
    device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0x00FFFFFF, 1.0f, 0);
    device.SetViewport({10, 20, 30, 40, 0.0f, 1.0f});
    device.SetVertexFormat(Fvf::Xyz | Fvf::Normal | Fvf::Tex1);
    const char* expected[] = {
        "SetRenderState SrcBlend SrcAlpha",
        "SetRenderState AlphaBlendEnable 1",
        "SetRenderState FogStart 5",
        "SetRenderState FogColor 0x00B5B5FF",
        "SetTextureStageState 1 ColorOp Disable",
        "SetTextureStageState 1 ColorArg2 Current",
        "CreateTexture texture#1 4x4 levels=1 A8R8G8B8",
        "SetTexture 0 texture#1",
        "SetTexture 0 none",
        "LightEnable 2 1",
        "Clear Target|ZBuffer 0x00FFFFFF 1 0",
        "SetViewport 10 20 30 40 0 1",
        "SetVertexFormat Xyz|Normal|Tex1",
    };
    // This has to stop the test on a mismatch, because the loop below indexes the log by position
    // and would read past the end of a shorter one.
    ASSERT_EQ(device.Log().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(device.Log()[i], expected[i]);
    // Three integer calls plus the float one give 4; the SetTextureStageState lines do not count
    // towards this name.
    EXPECT_EQ(device.CountCalls("SetRenderState"), 4u);
    EXPECT_TRUE(device.HasCall("LightEnable 2 1"));
    ASSERT_EQ(device.Clears().size(), 1u);
    EXPECT_EQ(device.Clears()[0].color, 0x00FFFFFFu);
    device.ClearLog();
    EXPECT_TRUE(device.Log().empty());
    EXPECT_EQ(device.GetRenderState(RenderState::AlphaBlendEnable), 1u);  // state stays
}

TEST(RecordingDevice, RefusesBadArgumentsAndSaysSo) {
    RecordingDevice device(100, 100);
    EXPECT_EQ(device.SetLight(8, LightDesc{}), DeviceResult::InvalidCall);
    EXPECT_EQ(device.LightEnable(9, true), DeviceResult::InvalidCall);
    // Stages 0 and 1 are accepted in the tests above, so 2 is the first stage out of range.
    // Passing null, which is valid for unbinding, does not excuse a bad stage.
    EXPECT_EQ(device.SetTexture(2, nullptr), DeviceResult::InvalidCall);
    EXPECT_EQ(device.SetTextureStageState(2, TextureStageState::ColorOp, 1), DeviceResult::InvalidCall);
    EXPECT_EQ(device.SetRenderState(static_cast<RenderState>(999), 1), DeviceResult::InvalidCall);
    // The right edge would be 50 + 51 = 101, one pixel beyond the 100-pixel target, while the
    // bottom edge at 60 fits. The limit applies to the sum, not to the width alone.
    EXPECT_EQ(device.SetViewport({50, 50, 51, 10, 0, 1}), DeviceResult::InvalidCall);
    // The rectangle fits here; the near depth 0.5 lying above the far depth 0.2 is what gets
    // refused.
    EXPECT_EQ(device.SetViewport({0, 0, 10, 10, 0.5f, 0.2f}), DeviceResult::InvalidCall);
    EXPECT_EQ(device.Clear(ClearFlags::ZBuffer, 0, 2.0f, 0), DeviceResult::InvalidCall);
    EXPECT_EQ(device.EndScene(), DeviceResult::InvalidCall);
    // Creation calls report refusal by returning null instead of a result code. The cases are a
    // zero width, a width above the device limit, an unknown format and an empty buffer.
    EXPECT_EQ(device.CreateTexture(0, 4, 1, TextureFormat::A8R8G8B8), nullptr);
    EXPECT_EQ(device.CreateTexture(100000, 4, 1, TextureFormat::A8R8G8B8), nullptr);
    EXPECT_EQ(device.CreateTexture(4, 4, 1, TextureFormat::Unknown), nullptr);
    EXPECT_EQ(device.CreateVertexBuffer(0, 0), nullptr);
    // A refused call is still logged with its full arguments and gets a suffix. The text also pins
    // the defaults of LightDesc: a white directional light along +z with all other values zero, so
    // changing a default there breaks this line.
    EXPECT_TRUE(device.HasCall("SetLight 8 Directional diffuse=(1,1,1,0) specular=(0,0,0,0) ambient=(0,0,0,0) "
                               "position=(0,0,0) direction=(0,0,1) range=0 attenuation=(0,0,0) cone=(0,0,0) (refused)"));
    EXPECT_EQ(device.CountCalls("BeginScene"), 0u);
    EXPECT_EQ(device.BeginScene(), DeviceResult::Ok);
    // Scenes do not nest: a second BeginScene without an EndScene between is refused.
    EXPECT_EQ(device.BeginScene(), DeviceResult::InvalidCall);
}

TEST(RecordingDevice, StatesPersistBetweenDrawsAndEachDrawKeepsItsState) {
    RecordingDevice device;
    device.BeginScene();
    Material red;
    red.Diffuse = {1, 0, 0, 1};
    device.SetMaterial(red);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    DrawVertices(device, Fvf::Xyz | Fvf::Diffuse, ColorQuad(0, 0, 1, 1, 0, 0xFFFFFFFF));
    // This changes the device after the first draw was recorded, so the two draws should differ in
    // their world matrix and in nothing else that is set here.
    device.SetTransform(TransformState::World, MatrixTranslation(1, 2, 3));
    DrawVertices(device, Fvf::Xyz | Fvf::Diffuse, ColorQuad(0, 0, 1, 1, 0, 0xFFFFFFFF));
    device.EndScene();
    // The checks below index both draws, so the test must stop if one was refused.
    ASSERT_EQ(device.Draws().size(), 2u);
    // The second draw still blends and keeps the material the first one had.
    EXPECT_EQ(device.Draws()[1].RenderStateValue(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device.Draws()[1].state.material.Diffuse.r, 1.0f);
    // A recorded draw owns a snapshot of the state. If it referred to the live device state
    // instead, the later translation would show up here too.
    EXPECT_TRUE(MatrixIsIdentity(device.Draws()[0].World()));
    // Matrices work on row vectors, so the translation sits in the fourth row and m[3][2] is its z
    // part, 3.
    EXPECT_EQ(device.Draws()[1].World().m[3][2], 3.0f);
    // The quad is sent as two separate triangles of a list.
    EXPECT_EQ(device.Draws()[0].primitiveCount, 2u);
    EXPECT_EQ(device.Draws()[0].type, PrimitiveType::TriangleList);
}

TEST(RecordingDevice, StateBlocksRecordCaptureAndApply) {
    RecordingDevice device;
    TexturePtr glyphs = device.CreateTexture(8, 8, 1, TextureFormat::A4R4G4B4);
    // From here to EndStateBlock the setters go into the block instead of the device.
    ASSERT_EQ(device.BeginStateBlock(), DeviceResult::Ok);
    device.SetTexture(0, glyphs);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Point);
    StateBlockHandle draw = 0;
    ASSERT_EQ(device.EndStateBlock(draw), DeviceResult::Ok);
    // Zero is kept for "no block", as the failing EndStateBlock at the end of this test shows.
    EXPECT_NE(draw, 0u);
    // Recording did not change the device.
    EXPECT_EQ(device.GetRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(device.GetTexture(0), nullptr);

    // What matters in this second recording is which states it names. The values given are
    // placeholders, since CaptureStateBlock later replaces them with whatever the device holds at
    // that moment.
    ASSERT_EQ(device.BeginStateBlock(), DeviceResult::Ok);
    device.SetTexture(0, glyphs);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::ZEnable, 0);
    StateBlockHandle saved = 0;
    device.EndStateBlock(saved);

    // The caller's state: blending off, a texture of its own, lighting changed (not in
    // the blocks: it must survive untouched).
    TexturePtr own = device.CreateTexture(4, 4, 1, TextureFormat::X8R8G8B8);
    device.SetTexture(0, own);
    device.SetRenderState(RenderState::Lighting, 0);
    // The capture has to come before the apply, or it would save the values of the draw block
    // instead of the caller's. Traced through: the capture stores blending 0, depth test 1 and the
    // caller's texture; the draw block sets 1, 0 and glyphs; applying the saved block brings back
    // 0, 1 and the caller's texture.
    ASSERT_EQ(device.CaptureStateBlock(saved), DeviceResult::Ok);
    ASSERT_EQ(device.ApplyStateBlock(draw), DeviceResult::Ok);
    EXPECT_EQ(device.GetRenderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 0u);
    EXPECT_EQ(device.GetTexture(0), glyphs);
    ASSERT_EQ(device.ApplyStateBlock(saved), DeviceResult::Ok);
    EXPECT_EQ(device.GetRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(device.GetTexture(0), own);
    EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 0u);

    EXPECT_EQ(device.LiveStateBlocks(), 2u);
    EXPECT_EQ(device.DeleteStateBlock(draw), DeviceResult::Ok);
    // A deleted handle stays invalid: deleting or applying it again is refused, and the live count
    // drops once, from 2 to 1.
    EXPECT_EQ(device.DeleteStateBlock(draw), DeviceResult::InvalidCall);
    EXPECT_EQ(device.ApplyStateBlock(draw), DeviceResult::InvalidCall);
    EXPECT_EQ(device.LiveStateBlocks(), 1u);
    // It starts at 7 so that the 0 below proves the failing call wrote to the handle rather than
    // leaving it alone.
    StateBlockHandle none = 7;
    EXPECT_EQ(device.EndStateBlock(none), DeviceResult::InvalidCall);
    EXPECT_EQ(none, 0u);
}

TEST(RecordingDevice, CountsResourcesAndDoesNotKeepBoundOnesAlive) {
    RecordingDevice device;
    {
        // A level count of 0 asks for the full chain down to one texel.
        TexturePtr texture = device.CreateTexture(16, 16, 0, TextureFormat::A8R8G8B8);
        VertexBufferPtr vertices = device.CreateVertexBuffer(96, Fvf::Xyz);
        IndexBufferPtr indices = device.CreateIndexBuffer(12, IndexFormat::Index16);
        EXPECT_EQ(texture->LevelCount(), 5u);  // 16, 8, 4, 2, 1
        // Binding must not make the device an owner. The three pointers of this block are the sole
        // owners, so leaving it releases the resources while they are still bound.
        device.SetTexture(0, texture);
        device.SetStreamSource(vertices, 12);
        device.SetIndices(indices, 0);
        EXPECT_EQ(device.Resources().LiveTotal(), 3u);
        EXPECT_EQ(device.Resources().Live(ResourceKind::Texture), 1u);
    }
    EXPECT_EQ(device.Resources().LiveTotal(), 0u);
    EXPECT_EQ(device.Resources().Created(ResourceKind::VertexBuffer), 1u);
    EXPECT_EQ(device.Resources().Released(ResourceKind::IndexBuffer), 1u);
    // One id is noted for each released resource, here the texture, the vertex buffer and the
    // index buffer.
    EXPECT_EQ(device.Resources().releasedIds.size(), 3u);
    // A binding to a released texture reads as none.
    EXPECT_EQ(device.GetTexture(0), nullptr);
    device.BeginScene();
    device.SetVertexFormat(Fvf::Xyz);
    // The scene is open and the format is set, so the refusal comes from the stream: its buffer is
    // gone, and a draw must notice that instead of reading freed memory.
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1), DeviceResult::InvalidCall);
}

TEST(RecordingDevice, ResourcesOutliveTheirDeviceSafely) {
    // Declared outside the inner block so that the device is destroyed first and the texture keeps
    // living.
    TexturePtr texture;
    {
        RecordingDevice device;
        texture = device.CreateTexture(2, 2, 1, TextureFormat::A8R8G8B8);
    }
    LockedRect rect = texture->LockRect(0);
    ASSERT_NE(rect.bits, nullptr);
    rect.bits[0] = 1;
    texture->UnlockRect(0);
    // Releasing the last owner is part of the test, because a texture reports its release to the
    // device's counters and here the device no longer exists.
    texture.reset();
}

// Describes one draw from a buffer of four 16-byte vertices. Each row spoils a single condition
// and keeps the others valid, so a refusal can be traced to that condition.
struct BadDraw {
    const char* name;
    uint32_t stride;
    uint32_t startVertex;
    uint32_t primitives;
    bool inScene;
};

TEST(RecordingDevice, RefusesDrawsThatWouldReadOutsideTheirBuffers) {
    // Reasons by numbers: start 2 plus 3 vertices needs 5 of 4; two list triangles need 6 of 4. In
    // the last row three times 0xFFFFFFFF does not fit in 32 bits, so the range check must cope
    // with a vertex count that large.
    const BadDraw cases[] = {
        {"outside BeginScene/EndScene", 16, 0, 1, false},
        {"stride smaller than the vertex", 8, 0, 1, true},
        {"past the last vertex", 16, 2, 1, true},
        {"too many primitives", 16, 0, 2, true},
        {"an absurd primitive count", 16, 0, 0xFFFFFFFF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each row keeps the draw list and the last log line free of earlier
        // cases.
        RecordingDevice device;
        auto buffer = device.CreateVertexBuffer(4 * 16, Fvf::Xyz | Fvf::Diffuse);  // four vertices
        device.SetVertexFormat(Fvf::Xyz | Fvf::Diffuse);
        device.SetStreamSource(buffer, c.stride);
        if (c.inScene) device.BeginScene();
        EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, c.startVertex, c.primitives), DeviceResult::InvalidCall);
        // A refused draw is logged but leaves no entry in Draws(), so that list can be read as
        // what was really drawn.
        EXPECT_TRUE(device.Draws().empty());
        EXPECT_TRUE(device.Log().back().ends_with("(refused)"));
    }
    // The same buffer drawn correctly.
    RecordingDevice device;
    auto buffer = device.CreateVertexBuffer(4 * 16, Fvf::Xyz | Fvf::Diffuse);
    device.SetVertexFormat(Fvf::Xyz | Fvf::Diffuse);
    device.SetStreamSource(buffer, 16);
    device.BeginScene();
    // These draws touch the exact limits. Starting at 1, a list triangle uses vertices 1 to 3, the
    // last in the buffer. A strip of 2 triangles uses all 4 vertices, and a strip of 3 would need
    // a fifth.
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 1, 1), DeviceResult::Ok);
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), DeviceResult::Ok);
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 3), DeviceResult::InvalidCall);
    EXPECT_EQ(device.Draws().size(), 2u);
}

TEST(RecordingDevice, RefusesIndexedDrawsWithIndicesPastTheVertices) {
    RecordingDevice device;
    auto vertices = device.CreateVertexBuffer(3 * 12, Fvf::Xyz);
    auto indices = device.CreateIndexBuffer(6 * 2, IndexFormat::Index16);
    uint16_t values[6] = {0, 1, 2, 0, 2, 3};  // the second triangle names vertex 3, which is missing
    // The indices must be in place before the draws, because the device checks the index values
    // themselves and not just the size of the buffer.
    std::memcpy(indices->Lock(), values, sizeof values);
    indices->Unlock();
    device.SetVertexFormat(Fvf::Xyz);
    device.SetStreamSource(vertices, 12);
    device.SetIndices(indices, 0);
    device.BeginScene();
    // The arguments after the type are the lowest index, the number of vertices, the first index
    // and the number of triangles. This draw reads indices 0, 1 and 2, so the bad index 3 further
    // on does no harm.
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 1), DeviceResult::Ok);
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), DeviceResult::InvalidCall);
    // Here the index buffer runs out: starting at index 3, two triangles need 3 + 6 = 9 indices
    // and there are 6.
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 3, 2), DeviceResult::InvalidCall);
    device.SetIndices(indices, 1);  // base vertex 1: index 2 is vertex 3
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 1), DeviceResult::InvalidCall);
    device.SetIndices(nullptr, 0);
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 1), DeviceResult::InvalidCall);
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_TRUE(device.Draws()[0].indexed);
    // The draw keeps the id of the buffer it used, although the device's binding has been cleared
    // since.
    EXPECT_EQ(device.Draws()[0].indexBufferId, indices->Id());
}

TEST(RecordingDevice, ResetReturnsToDefaultsAndKeepsResources) {
    RecordingDevice device(640, 480);
    TexturePtr texture = device.CreateTexture(4, 4, 1, TextureFormat::A8R8G8B8);
    device.SetTexture(0, texture);
    device.SetRenderState(RenderState::Lighting, 0);
    StateBlockHandle block = 0;
    // Nothing needs to be recorded; the block just has to exist so that Reset has one to drop.
    device.BeginStateBlock();
    device.EndStateBlock(block);
    // Reset takes the new back buffer size and also drops state blocks, so handles obtained
    // earlier cannot be used afterwards.
    device.Reset(1024, 768);
    EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(device.GetTexture(0), nullptr);
    EXPECT_EQ(device.GetViewport().Width, 1024u);
    EXPECT_EQ(device.BackBufferHeight(), 768u);
    EXPECT_EQ(device.LiveStateBlocks(), 0u);
    // The local pointer still owns the texture: Reset removes the binding, not the resource.
    EXPECT_EQ(device.Resources().Live(ResourceKind::Texture), 1u);
}

TEST(DeviceTypes, VertexFormatLayouts) {
    // An offset of -1 means the format lacks that part.
    struct Case {
        uint32_t fvf;
        uint32_t stride;
        int32_t normal, diffuse;
        std::array<int32_t, 2> tex;
    };
    // Offsets follow from the sizes of the parts in order. In the first row the position takes 12
    // bytes, so the colour is at 12, the coordinates at 16, and 8 bytes more make a stride of 24.
    // XyzRhw takes 16 bytes, which moves the colour to 16 and the coordinates to 20.
    const Case cases[] = {
        {Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, 24, -1, 12, {16, -1}},
        {Fvf::Xyz | Fvf::Normal | Fvf::Tex1, 32, 12, -1, {24, -1}},
        {Fvf::Xyz | Fvf::Normal | Fvf::Tex2, 40, 12, -1, {24, 32}},
        {Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1, 28, -1, 16, {20, -1}},
        {Fvf::Xyz | Fvf::Normal, 24, 12, -1, {-1, -1}},
    };
    for (const auto& c : cases) {
        FvfLayout layout = DescribeFvf(c.fvf);
        ASSERT_TRUE(layout.valid) << FvfText(c.fvf);
        EXPECT_EQ(layout.stride, c.stride) << FvfText(c.fvf);
        EXPECT_EQ(layout.normalOffset, c.normal);
        EXPECT_EQ(layout.diffuseOffset, c.diffuse);
        EXPECT_EQ(layout.texCoordOffset[0], c.tex[0]);
        // The second offset is compared only where the row has a second set; otherwise its value
        // is left open.
        if (c.tex[1] >= 0) {
            EXPECT_EQ(layout.texCoordOffset[1], c.tex[1]);
        }
    }
    EXPECT_FALSE(DescribeFvf(Fvf::Normal).valid);                  // no position
    EXPECT_FALSE(DescribeFvf(Fvf::Xyz | Fvf::XyzRhw).valid);        // two positions
    // The number of sets is stored from bit 8 upwards, so 0x900 asks for 9, one more than the
    // eight that Direct3D allows.
    EXPECT_FALSE(DescribeFvf(Fvf::Xyz | 0x900).valid);              // nine coordinate sets
    EXPECT_FALSE(DescribeFvf(Fvf::Xyz | 0x40000).valid);            // unknown flag
    EXPECT_EQ(FvfStride(0), 0u);
    // A strip of n triangles needs n + 2 vertices, so 2 need 4; a list needs 3n, so 0 need none.
    EXPECT_EQ(VerticesForPrimitives(PrimitiveType::TriangleStrip, 2), 4u);
    EXPECT_EQ(VerticesForPrimitives(PrimitiveType::TriangleList, 0), 0u);
}

TEST(DeviceTypes, ColoursAndTexelFormats) {
    ColorValue c = ColorFromArgb(0x80FF4000);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.g, 64.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(c.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(ArgbFromColor(c), 0x80FF4000u);
    // Out-of-range channels are clamped: 2.0 becomes FF and -1.0 becomes 00. NaN also becomes 00,
    // and 0.5 × 255 = 127.5 rounds up to 80 in the alpha byte.
    EXPECT_EQ(ArgbFromColor({2.0f, -1.0f, std::nanf(""), 0.5f}), 0x80FF0000u);
    struct Texel {
        TextureFormat format;
        Argb in;
        Argb out;
    };
    // What comes back shows the loss of each format. Formats without alpha read as opaque. Four
    // bits are widened by repeating them, so A0 is stored as A and returns as AA. The single alpha
    // bit drops 7F to 0, as it lies below half.
    const Texel texels[] = {
        {TextureFormat::A8R8G8B8, 0x12345678, 0x12345678},
        {TextureFormat::X8R8G8B8, 0x12345678, 0xFF345678},
        {TextureFormat::A4R4G4B4, 0xF0F0A050, 0xFFFFAA55},
        {TextureFormat::R5G6B5, 0x00FF00FF, 0xFFFF00FF},
        {TextureFormat::A1R5G5B5, 0x7FFFFFFF, 0x00FFFFFF},
        {TextureFormat::X1R5G5B5, 0x00000000, 0xFF000000},
    };
    for (const auto& t : texels) {
        // Four bytes hold the widest format listed; the 16-bit ones need two of them.
        uint8_t bytes[4] = {};
        StoreTexel(t.format, t.in, bytes);
        EXPECT_EQ(LoadTexel(t.format, bytes), t.out) << TextureFormatName(t.format);
    }
}

}  // namespace
