#pragma once
// The part of a drawing device that both implementations share: it keeps the effective
// state, records and applies state blocks, makes resources, checks every draw against its
// buffers and hands checked draws and clears to the implementation.

#include "platform/render/device.h"
#include "platform/render/device_state.h"

#include <map>
#include <memory>
#include <string>

// A draw that passed the checks: every vertex it reads lies inside the vertex buffer.
struct DrawRequest {
    PrimitiveType type = PrimitiveType::TriangleList;
    uint32_t primitiveCount = 0;
    uint32_t elementCount = 0;  // vertices (plain draw) or indices (indexed draw) read
    uint32_t fvf = 0;
    FvfLayout layout;
    const VertexBuffer* vertices = nullptr;
    uint32_t stride = 0;
    // Plain draw: the first vertex. Indexed draw: the base vertex added to every index.
    uint32_t firstVertex = 0;
    const IndexBuffer* indices = nullptr;  // null for a plain draw
    uint32_t startIndex = 0;
    uint32_t minIndex = 0;          // the caller's hint, not relied on
    uint32_t vertexCountHint = 0;   // the caller's hint, not relied on
};

class DeviceBase : public Device {
public:
    DeviceBase(uint32_t backBufferWidth, uint32_t backBufferHeight, DeviceCaps caps);
    ~DeviceBase() override;

    int BeginScene() override;
    int EndScene() override;
    int Clear(uint32_t flags, Argb color, float z, uint32_t stencil) override;
    uint32_t BackBufferWidth() const override { return backBufferWidth_; }
    uint32_t BackBufferHeight() const override { return backBufferHeight_; }
    DeviceCaps Caps() const override { return caps_; }

    int SetTransform(TransformState state, const Matrix& matrix) override;
    Matrix GetTransform(TransformState state) const override;
    int SetRenderState(RenderState state, uint32_t value) override;
    uint32_t GetRenderState(RenderState state) const override;
    int SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
    uint32_t GetTextureStageState(uint32_t stage, TextureStageState state) const override;
    int SetTexture(uint32_t stage, const TexturePtr& texture) override;
    TexturePtr GetTexture(uint32_t stage) const override;

    int SetLight(uint32_t index, const LightDesc& light) override;
    LightDesc GetLight(uint32_t index) const override;
    int LightEnable(uint32_t index, bool enable) override;
    bool GetLightEnable(uint32_t index) const override;
    int SetMaterial(const Material& material) override;
    Material GetMaterial() const override;

    int SetViewport(const Viewport& viewport) override;
    Viewport GetViewport() const override;

    VertexBufferPtr CreateVertexBuffer(uint32_t length, uint32_t fvf) override;
    IndexBufferPtr CreateIndexBuffer(uint32_t length, IndexFormat format) override;
    TexturePtr CreateTexture(uint32_t width, uint32_t height, uint32_t levels, TextureFormat format) override;
    TextureShelf& FileTextures() override { return fileTextures_; }

    int BeginStateBlock() override;
    int EndStateBlock(StateBlockHandle& block) override;
    int CaptureStateBlock(StateBlockHandle block) override;
    int ApplyStateBlock(StateBlockHandle block) override;
    int DeleteStateBlock(StateBlockHandle block) override;

    int SetVertexFormat(uint32_t fvf) override;
    uint32_t GetVertexFormat() const override;
    int SetStreamSource(const VertexBufferPtr& buffer, uint32_t stride) override;
    int SetIndices(const IndexBufferPtr& buffer, uint32_t baseVertexIndex) override;
    int DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    int DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                             uint32_t startIndex, uint32_t primitiveCount) override;

    // The effective state (what the next draw uses).
    const DeviceState& State() const { return state_; }
    // Made and released resources of this device.
    const ResourceCounters& Resources() const { return *counters_; }
    uint32_t LiveStateBlocks() const { return static_cast<uint32_t>(blocks_.size()); }
    bool InScene() const { return inScene_; }

    // Back to the defaults for a back buffer of this size (a device reset): every state,
    // the viewport and the bindings; state blocks are deleted; resources stay valid.
    void Reset(uint32_t backBufferWidth, uint32_t backBufferHeight);

protected:
    enum StateGroup : uint32_t {
        kRenderStates = 1u << 0,
        kStage0 = 1u << 1,
        kStage1 = 1u << 2,
        kTransforms = 1u << 3,
        kLights = 1u << 4,
        kMaterial = 1u << 5,
        kViewport = 1u << 6,
        kAllGroups = 0x7Fu,
    };
    static uint32_t StageGroup(uint32_t stage) { return stage == 0 ? kStage0 : kStage1; }

    // Hooks for the implementation.
    virtual void OnStateChanged(uint32_t groups) {}
    virtual void OnBeginScene() {}
    virtual int OnClear(uint32_t flags, Argb color, float z, uint32_t stencil) = 0;
    virtual int OnDraw(const DrawRequest& request) = 0;
    virtual TexturePtr MakeTexture(const ResourceCountersPtr& counters, uint32_t id, uint32_t width,
                                   uint32_t height, uint32_t levels, TextureFormat format);
    virtual VertexBufferPtr MakeVertexBuffer(const ResourceCountersPtr& counters, uint32_t id, uint32_t length,
                                             uint32_t fvf);
    virtual IndexBufferPtr MakeIndexBuffer(const ResourceCountersPtr& counters, uint32_t id, uint32_t length,
                                           IndexFormat format);
    // Log of calls: Trace is called with the text of every call when Tracing is true.
    virtual bool Tracing() const { return false; }
    virtual void Trace(std::string line) {}

    uint32_t NextResourceId() { return nextResourceId_++; }
    const ResourceCountersPtr& Counters() const { return counters_; }

private:
    int Log(int result, std::string text);
    template <typename MakeText>
    int Logged(int result, MakeText makeText) {
        if (Tracing()) return Log(result, makeText());
        return result;
    }
    int CheckDraw(DrawRequest& request, bool indexed, uint32_t startElement);
    StateBlock* FindBlock(StateBlockHandle block);

    uint32_t backBufferWidth_;
    uint32_t backBufferHeight_;
    DeviceCaps caps_;
    DeviceState state_;
    bool inScene_ = false;
    bool recording_ = false;
    StateBlock recordingBlock_;
    std::map<StateBlockHandle, StateBlock> blocks_;
    StateBlockHandle nextBlock_ = 1;
    ResourceCountersPtr counters_;
    TextureShelf fileTextures_;
    uint32_t nextResourceId_ = 1;
};
