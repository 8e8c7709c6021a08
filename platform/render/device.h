#pragma once
// The drawing device: a fixed-function pipeline in the manner of a Direct3D 8 device.
//
// Conventions: row-vector matrices (a point p is drawn at p x World x View x Projection),
// left-handed axes, depth 0 at the near plane and 1 at the far plane; screen and viewport
// coordinates are pixels from the top-left corner of the back buffer; texture row 0 is
// the top row of the image and v = 0 addresses it. Front faces are clockwise on screen;
// the default cull mode (Cull::CCW) hides counter-clockwise ones.
//
// Every state set stays set until it is set again: later draws see what earlier ones
// left. Draws are accepted only between BeginScene and EndScene. Calls return a
// DeviceResult code; a draw that would read outside its buffers is refused with
// DeviceResult::InvalidCall and draws nothing.

#include "platform/math/math3d.h"
#include "platform/render/device_types.h"
#include "platform/render/resources.h"
#include "platform/render/texture_shelf.h"
#include "platform/render/viewport.h"

#include <cstdint>

// Identifies a state block; 0 is none.
using StateBlockHandle = uint32_t;

class Device {
public:
    virtual ~Device() = default;

    // --- frame ---------------------------------------------------------------------------
    virtual int BeginScene() = 0;
    virtual int EndScene() = 0;
    // Clears the current viewport only (ClearFlags:: Target, ZBuffer, Stencil).
    virtual int Clear(uint32_t flags, Argb color, float z, uint32_t stencil) = 0;
    virtual uint32_t BackBufferWidth() const = 0;
    virtual uint32_t BackBufferHeight() const = 0;
    virtual DeviceCaps Caps() const = 0;

    // --- transforms and states -----------------------------------------------------------
    virtual int SetTransform(TransformState state, const Matrix& matrix) = 0;
    virtual Matrix GetTransform(TransformState state) const = 0;
    virtual int SetRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(RenderState state) const = 0;
    // For FogStart, FogEnd, FogDensity and PointSize.
    int SetRenderStateFloat(RenderState state, float value) { return SetRenderState(state, FloatBits(value)); }
    virtual int SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) = 0;
    virtual uint32_t GetTextureStageState(uint32_t stage, TextureStageState state) const = 0;
    // nullptr unbinds. The device does not keep the texture alive.
    virtual int SetTexture(uint32_t stage, const TexturePtr& texture) = 0;
    virtual TexturePtr GetTexture(uint32_t stage) const = 0;

    // --- lights and material (indices 0 to 7) --------------------------------------------
    virtual int SetLight(uint32_t index, const LightDesc& light) = 0;
    virtual LightDesc GetLight(uint32_t index) const = 0;
    virtual int LightEnable(uint32_t index, bool enable) = 0;
    virtual bool GetLightEnable(uint32_t index) const = 0;
    virtual int SetMaterial(const Material& material) = 0;
    virtual Material GetMaterial() const = 0;

    // --- viewport ------------------------------------------------------------------------
    // Must lie within the back buffer; MinZ and MaxZ within 0..1.
    virtual int SetViewport(const Viewport& viewport) = 0;
    virtual Viewport GetViewport() const = 0;

    // --- resources -----------------------------------------------------------------------
    // nullptr when the size is 0 or too large. fvf may be 0 (no declared format).
    virtual VertexBufferPtr CreateVertexBuffer(uint32_t length, uint32_t fvf) = 0;
    virtual IndexBufferPtr CreateIndexBuffer(uint32_t length, IndexFormat format) = 0;
    // levels 0: the full chain. nullptr for a size of 0, larger than the caps, or an
    // Unknown format.
    virtual TexturePtr CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                     TextureFormat format) = 0;
    // The textures made from files on this device, shared by the loads of the same file.
    virtual TextureShelf& FileTextures() = 0;

    // --- state blocks --------------------------------------------------------------------
    // Between Begin and End the Set calls are recorded into the block instead of changing
    // the device. Capture refreshes a block's recorded entries from the device's current
    // state; Apply sets them on the device.
    virtual int BeginStateBlock() = 0;
    virtual int EndStateBlock(StateBlockHandle& block) = 0;
    virtual int CaptureStateBlock(StateBlockHandle block) = 0;
    virtual int ApplyStateBlock(StateBlockHandle block) = 0;
    virtual int DeleteStateBlock(StateBlockHandle block) = 0;

    // --- drawing -------------------------------------------------------------------------
    // The format of the vertices that the following draws read (Fvf:: flags).
    virtual int SetVertexFormat(uint32_t fvf) = 0;
    virtual uint32_t GetVertexFormat() const = 0;
    virtual int SetStreamSource(const VertexBufferPtr& buffer, uint32_t stride) = 0;
    // Indices of the following indexed draws; baseVertexIndex is added to every index.
    virtual int SetIndices(const IndexBufferPtr& buffer, uint32_t baseVertexIndex) = 0;
    virtual int DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    // minIndex and vertexCount describe the vertex range the indices use (a hint).
    virtual int DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                     uint32_t startIndex, uint32_t primitiveCount) = 0;
};
