/*
 * Builds the complete state a device starts from and returns to on Reset. Render states come
 * first, then the texture stages, and last the transforms, lights and a viewport sized to the back
 * buffer. The result is returned by value and depends only on the two sizes, so calling it has no
 * effect on a running device.
 */
#include "platform/render/device_state.h"

DeviceState DeviceState::Defaults(uint32_t backBufferWidth, uint32_t backBufferHeight) {
    // Texture and buffer bindings are not set below, so they stay as empty weak references, and a
    // draw is refused until a vertex buffer is bound.
    DeviceState s;
    // Values are stored as 32-bit words, so float states go in as their bit pattern through
    // FloatBits: 1.0f becomes 0x3F800000, not 1. A reader has to turn them back the same way.
    auto set = [&s](RenderState state, uint32_t value) { s.renderStates[static_cast<uint32_t>(state)] = value; };
    set(RenderState::ZEnable, 1);
    set(RenderState::FillMode, FillMode::Solid);
    set(RenderState::ShadeMode, ShadeMode::Gouraud);
    set(RenderState::ZWriteEnable, 1);
    set(RenderState::AlphaTestEnable, 0);
    set(RenderState::SrcBlend, Blend::One);
    set(RenderState::DestBlend, Blend::Zero);
    set(RenderState::CullMode, Cull::CCW);
    set(RenderState::ZFunc, Cmp::LessEqual);
    set(RenderState::AlphaRef, 0);
    set(RenderState::AlphaFunc, Cmp::Always);
    set(RenderState::DitherEnable, 0);
    set(RenderState::AlphaBlendEnable, 0);
    set(RenderState::FogEnable, 0);
    set(RenderState::SpecularEnable, 0);
    set(RenderState::FogColor, 0);
    set(RenderState::FogTableMode, FogMode::None);
    set(RenderState::FogStart, FloatBits(0.0f));
    set(RenderState::FogEnd, FloatBits(1.0f));
    set(RenderState::FogDensity, FloatBits(1.0f));
    set(RenderState::EdgeAntialias, 0);
    set(RenderState::RangeFogEnable, 0);
    set(RenderState::StencilEnable, 0);
    set(RenderState::TextureFactor, 0xFFFFFFFF);
    set(RenderState::Wrap0, 0);
    set(RenderState::Wrap1, 0);
    set(RenderState::Clipping, 1);
    set(RenderState::Lighting, 1);
    set(RenderState::Ambient, 0);
    set(RenderState::FogVertexMode, FogMode::None);
    set(RenderState::ColorVertex, 1);
    set(RenderState::LocalViewer, 1);
    set(RenderState::NormalizeNormals, 0);
    set(RenderState::DiffuseMaterialSource, MaterialSource::Color1);
    set(RenderState::SpecularMaterialSource, MaterialSource::Color2);
    set(RenderState::AmbientMaterialSource, MaterialSource::Material);
    set(RenderState::EmissiveMaterialSource, MaterialSource::Material);
    set(RenderState::VertexBlend, 0);
    set(RenderState::ClipPlaneEnable, 0);
    set(RenderState::MultisampleAntialias, 1);
    set(RenderState::IndexedVertexBlendEnable, 0);
    set(RenderState::PointSize, FloatBits(1.0f));

    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        auto tss = [&s, stage](TextureStageState state, uint32_t value) {
            s.stageStates[stage][static_cast<uint32_t>(state)] = value;
        };
        // Only stage 0 starts active, multiplying the texture with the current colour. Later
        // stages stay off until their operation is set.
        tss(TextureStageState::ColorOp, stage == 0 ? TextureOp::Modulate : TextureOp::Disable);
        tss(TextureStageState::ColorArg1, TextureArg::Texture);
        tss(TextureStageState::ColorArg2, TextureArg::Current);
        // Stage 0 takes alpha from its first argument, the texture, without multiplying it.
        tss(TextureStageState::AlphaOp, stage == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
        tss(TextureStageState::AlphaArg1, TextureArg::Texture);
        tss(TextureStageState::AlphaArg2, TextureArg::Current);
        // Each stage starts with the coordinate set of its own number, so stage 1 uses set 1.
        tss(TextureStageState::TexCoordIndex, stage);
        tss(TextureStageState::AddressU, TextureAddress::Wrap);
        tss(TextureStageState::AddressV, TextureAddress::Wrap);
        tss(TextureStageState::MagFilter, TextureFilter::Point);
        tss(TextureStageState::MinFilter, TextureFilter::Point);
        tss(TextureStageState::MipFilter, TextureFilter::None);
        tss(TextureStageState::TextureTransformFlags, 0);
    }
    for (auto& m : s.transforms) m = MatrixIdentity();
    s.lights.fill(LightDesc{});
    // Lighting is on by default while the lights are all off, so a light adds nothing until
    // LightEnable is called for it.
    s.lightEnabled.fill(false);
    // Covers the whole back buffer with the full depth range, so its size must be renewed whenever
    // the back buffer changes, as Reset does.
    s.viewport = Viewport{0, 0, backBufferWidth, backBufferHeight, 0.0f, 1.0f};
    return s;
}
