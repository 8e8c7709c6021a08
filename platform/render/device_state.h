#pragma once
// The full effective state of a drawing device, with the Direct3D 8 defaults, and the
// state block that records part of it.

#include "platform/math/math3d.h"
#include "platform/render/device_types.h"
#include "platform/render/resources.h"
#include "platform/render/viewport.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

struct DeviceState {
    std::array<uint32_t, kRenderStateCount> renderStates{};
    std::array<std::array<uint32_t, kTextureStageStateCount>, kMaxTextureStages> stageStates{};
    std::array<std::weak_ptr<Texture>, kMaxTextureStages> textures;
    std::array<Matrix, kTransformStateCount> transforms;
    std::array<LightDesc, kMaxLights> lights;
    std::array<bool, kMaxLights> lightEnabled{};
    Material material;
    Viewport viewport;
    uint32_t vertexFormat = 0;
    std::weak_ptr<VertexBuffer> streamSource;
    uint32_t streamStride = 0;
    std::weak_ptr<IndexBuffer> indices;
    uint32_t baseVertexIndex = 0;

    uint32_t RenderStateValue(RenderState state) const {
        return renderStates[static_cast<uint32_t>(state)];
    }
    float RenderStateFloat(RenderState state) const { return FloatFromBits(RenderStateValue(state)); }
    uint32_t StageStateValue(uint32_t stage, TextureStageState state) const {
        return stageStates[stage][static_cast<uint32_t>(state)];
    }
    const Matrix& Transform(TransformState state) const {
        return transforms[static_cast<uint32_t>(state)];
    }

    // The state of a freshly created device whose back buffer has this size: depth test
    // on (less or equal) with depth writes, counter-clockwise faces culled, lighting on,
    // ambient 0, vertex colours feeding the diffuse material, no fog, no blending; stage 0
    // modulates texture and diffuse colour, stage 1 is disabled; identity transforms; the
    // viewport covers the back buffer.
    static DeviceState Defaults(uint32_t backBufferWidth, uint32_t backBufferHeight);
};

// Which entries of a DeviceState a state block holds.
struct StateMask {
    std::bitset<kRenderStateCount> renderStates;
    std::array<std::bitset<kTextureStageStateCount>, kMaxTextureStages> stageStates;
    std::bitset<kMaxTextureStages> textures;
    std::bitset<kTransformStateCount> transforms;
    std::bitset<kMaxLights> lights;
    std::bitset<kMaxLights> lightEnables;
    bool material = false;
    bool viewport = false;
    bool vertexFormat = false;
    bool streamSource = false;
    bool indices = false;
};

struct StateBlock {
    DeviceState values;
    StateMask mask;
};
