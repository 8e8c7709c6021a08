#pragma once
// A drawing device without any graphics: it logs every call as a line of text, keeps the
// full effective state, records each draw with a copy of the state it was drawn with, and
// counts made and released resources. Tests of everything that draws assert on it.
//
//   RecordingDevice device(640, 480);
//   device.BeginScene();
//   object.Render(device, ...);
//   EXPECT_TRUE(device.HasCall("SetRenderState AlphaBlendEnable 1"));
//   ASSERT_EQ(device.Draws().size(), 1u);
//   EXPECT_EQ(device.Draws()[0].state.material.Diffuse.r, 0.5f);
//   EXPECT_EQ(device.Resources().Live(ResourceKind::Texture), 0u);
//
// Log lines are "Name arguments", e.g. "SetTexture 0 texture#3", "SetTexture 0 none",
// "SetTextureStageState 1 ColorOp Disable", "SetRenderState SrcBlend SrcAlpha",
// "DrawIndexedPrimitive TriangleList 0 441 0 800", "Clear Target|ZBuffer 0x00FFFFFF 1 0";
// a refused call ends in " (refused)".

#include "platform/render/device_base.h"

#include <string>
#include <string_view>
#include <vector>

struct DrawRecord {
    PrimitiveType type = PrimitiveType::TriangleList;
    bool indexed = false;
    uint32_t primitiveCount = 0;
    uint32_t firstVertex = 0;  // plain draw: start vertex; indexed draw: base vertex
    uint32_t startIndex = 0;
    uint32_t vertexBufferId = 0;
    uint32_t indexBufferId = 0;
    std::array<uint32_t, kMaxTextureStages> textureIds{};  // 0: no texture
    DeviceState state;  // as it was at the draw

    uint32_t RenderStateValue(RenderState s) const { return state.RenderStateValue(s); }
    uint32_t StageStateValue(uint32_t stage, TextureStageState s) const { return state.StageStateValue(stage, s); }
    const Matrix& World() const { return state.Transform(TransformState::World); }
};

struct ClearRecord {
    uint32_t flags = 0;
    Argb color = 0;
    float z = 0.0f;
    uint32_t stencil = 0;
    Viewport viewport;
};

class RecordingDevice final : public DeviceBase {
public:
    explicit RecordingDevice(uint32_t backBufferWidth = 640, uint32_t backBufferHeight = 480,
                             DeviceCaps caps = DeviceCaps{});

    const std::vector<std::string>& Log() const { return log_; }
    const std::vector<DrawRecord>& Draws() const { return draws_; }
    const std::vector<ClearRecord>& Clears() const { return clears_; }
    // Forgets the log, draws and clears (not the state or the resource counts).
    void ClearLog();

    bool HasCall(std::string_view line) const;       // a log line equal to line
    size_t CountCalls(std::string_view prefix) const;  // log lines that start with prefix
    // Log lines that start with prefix, in order.
    std::vector<std::string> CallsStartingWith(std::string_view prefix) const;

protected:
    int OnClear(uint32_t flags, Argb color, float z, uint32_t stencil) override;
    int OnDraw(const DrawRequest& request) override;
    bool Tracing() const override { return true; }
    void Trace(std::string line) override { log_.push_back(std::move(line)); }

private:
    std::vector<std::string> log_;
    std::vector<DrawRecord> draws_;
    std::vector<ClearRecord> clears_;
};
