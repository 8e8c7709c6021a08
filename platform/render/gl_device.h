#pragma once
// The drawing device on OpenGL's fixed-function pipeline (a compatibility context of
// version 2.1 or later).
//
// The device draws with the OpenGL context that is current on the calling thread when it
// is constructed; it does not own the window or the context, and it never presents:
// swapping buffers stays with the window's owner. Construct it after the context is made
// current, give it the size of the back buffer, and destroy it (and release its
// resources) before the context goes:
//
//   SDL_GL_MakeCurrent(window, context);
//   GlDevice device(width, height);          // OpenGL functions found through SDL
//   ... device.BeginScene(); draws; device.EndScene(); SDL_GL_SwapWindow(window);
//   device.ResizeBackBuffer(newWidth, newHeight);   // after a resize: states back to defaults
//   device.InvalidateGlState();   // after other code (e.g. a GUI) drew with OpenGL
//
// While it lives, the context's clip depth range is 0..1 (glClipControl); its destructor
// puts OpenGL's default back. BeginScene sets every OpenGL state it uses again, so other
// code may use the context between scenes.
//
// What it maps: depth 0..1 through glClipControl when present (else the projection is
// adjusted), viewports measured from the top-left corner, clockwise front faces, the
// Direct3D lighting and material rules (vertex colours feeding the material sources,
// vertices without normals lit by ambient light only, unlit vertices without colour
// white), linear/exp fog on the distance along the view axis, two texture stages
// through texture combiners, pre-transformed vertices in screen pixels, and the
// texture-coordinate wrap of the Wrap0/Wrap1 states on the CPU. Vertex and index
// buffers are kept in OpenGL buffer objects (OpenGL 1.5) and uploaded only when locked
// since their last draw; draws whose vertices must change on the way (pre-transformed
// positions, wrapped coordinates) are gathered and drawn from memory. Array pointers,
// buffer bindings and the current vertex values are given to OpenGL only when they
// change; buffer objects stay bound until EndScene.

#include "platform/render/device_base.h"
#include "platform/render/image.h"

#include <memory>
#include <vector>

using GlProcLoader = void* (*)(const char* name);

// What a device gave OpenGL since it was made (or since the counts were last cleared):
// for benchmarks and tests that look for work repeated without need.
struct GlDeviceCounts {
    uint64_t draws = 0;
    uint64_t drawsFromMemory = 0;      // vertices gathered or not in a buffer object
    uint64_t vertices = 0;             // vertices (or indices) drawn
    uint64_t bufferUploads = 0;        // vertex and index buffer contents given to OpenGL
    uint64_t bufferUploadBytes = 0;
    uint64_t textureUploads = 0;       // texture levels given to OpenGL
    uint64_t textureUploadBytes = 0;
    uint64_t renderStateSets = 0;      // render states given to OpenGL again
    uint64_t stageSets = 0;            // texture stages given to OpenGL again
    uint64_t materialSets = 0;
    uint64_t lightSets = 0;            // view, projection and lights given again
};

struct GlContextLife;

class GlDevice final : public DeviceBase {
public:
    // loader finds OpenGL functions beyond version 1.3 (nullptr: SDL_GL_GetProcAddress).
    GlDevice(uint32_t backBufferWidth, uint32_t backBufferHeight, GlProcLoader loader = nullptr);
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // After the window's drawable changed size: every state back to its default, the
    // viewport the whole new back buffer (as a device reset); resources stay.
    void ResizeBackBuffer(uint32_t width, uint32_t height);
    // Sets every OpenGL state again before the next draw.
    void InvalidateGlState();
    // The back buffer as it is now (before the swap), top row first.
    Image ReadBackBuffer() const;
    // True when depth 0..1 is set up through glClipControl.
    bool UsesClipControl() const { return clipControl_ != nullptr; }
    // True when vertex and index buffers are drawn from OpenGL buffer objects (uploaded at
    // their first draw and again only after a lock), false when drawn from memory.
    bool UsesBufferObjects() const;
    const GlDeviceCounts& Counts() const;
    void ClearCounts();

    // Also unbinds the buffer objects, so that other code drawing with the context from
    // memory (such as the GUI) reads its own arrays.
    int EndScene() override;

protected:
    void OnStateChanged(uint32_t groups) override { dirty_ |= groups; }
    void OnBeginScene() override;
    int OnClear(uint32_t flags, Argb color, float z, uint32_t stencil) override;
    int OnDraw(const DrawRequest& request) override;
    TexturePtr MakeTexture(const ResourceCountersPtr& counters, uint32_t id, uint32_t width, uint32_t height,
                           uint32_t levels, TextureFormat format) override;
    VertexBufferPtr MakeVertexBuffer(const ResourceCountersPtr& counters, uint32_t id, uint32_t length,
                                     uint32_t fvf) override;
    IndexBufferPtr MakeIndexBuffer(const ResourceCountersPtr& counters, uint32_t id, uint32_t length,
                                   IndexFormat format) override;

private:
    void UnbindBufferObjects();
    // Nothing is known of the client arrays, their pointers, the current vertex values and
    // the bound buffer objects (after a new scene, a reset, or other code's drawing).
    void ForgetClientState();
    void SetUpContext();
    void ApplyViewport(bool pretransformed);
    void ApplyTransformsAndLights();
    // The device's lights (and which are on) are those last given to OpenGL.
    bool SameLights(const DeviceState& state) const;
    void ApplyPretransformedProjection();
    void ApplyRenderStates();
    void ApplyMaterial(uint32_t fvf);
    void ApplyStages();
    void ApplyStage(uint32_t stage, bool previousActive, bool& active);
    // Enables or disables one client array (a k...Array bit) unless it is so already.
    void SetClientArray(uint32_t array, bool enabled);

    using ClipControlFn = void (*)(unsigned int origin, unsigned int depth);
    using ProvokingVertexFn = void (*)(unsigned int mode);

    std::shared_ptr<GlContextLife> life_;
    ClipControlFn clipControl_ = nullptr;
    ProvokingVertexFn provokingVertex_ = nullptr;
    bool bgraColors_ = false;
    uint32_t dirty_ = 0xFFFFFFFFu;
    // What OpenGL holds from earlier draws, so that a draw that changes only the world
    // transform, or nothing of the material, does not specify the lights or the material
    // again (each of which makes the driver rebuild its lighting state).
    bool viewAndLightsApplied_ = false;
    Matrix appliedView_;
    Matrix appliedProjection_;
    std::array<LightDesc, kMaxLights> appliedLights_{};
    std::array<bool, kMaxLights> appliedLightEnabled_{};
    bool materialApplied_ = false;
    Material appliedMaterial_;
    bool appliedSpecular_ = false;
    bool renderStatesApplied_ = false;
    std::array<uint32_t, kRenderStateCount> appliedRenderStates_{};
    bool stagesApplied_ = false;
    std::array<std::array<uint32_t, kTextureStageStateCount>, kMaxTextureStages> appliedStageStates_{};
    std::array<uint32_t, kMaxTextureStages> appliedTextureIds_{};
    uint32_t appliedTextureFactor_ = 0;
    // The client arrays enabled (bits below) and those whose state is known: switching an
    // array on and off between draws makes the driver describe the vertices anew.
    enum : uint32_t { kVertexArray = 1, kNormalArray = 2, kColorArray = 4, kTexCoordArray0 = 8 };
    uint32_t clientArrays_ = 0;
    uint32_t clientArraysKnown_ = 0;
    // The current values given for arrays that are off (a zero normal, white, texture
    // coordinates 0, 0), as the same bits; drawing from an array makes its value unknown.
    uint32_t currentValuesSet_ = 0;
    // The array pointers last given to OpenGL (buffer object, address or offset, stride,
    // size), so that a draw from the same buffer as the one before does not give them again.
    struct ArrayPointer {
        bool known = false;
        unsigned int buffer = 0;
        const void* pointer = nullptr;
        int stride = 0;
        int size = 0;
    };
    enum : uint32_t { kVertexSlot, kNormalSlot, kColorSlot, kFirstTexCoordSlot };
    std::array<ArrayPointer, kFirstTexCoordSlot + kMaxTextureStages> arrayPointers_{};
    uint32_t seenDeletions_ = 0;
    std::array<bool, kMaxTextureStages> stageActive_{};
    std::vector<uint8_t> scratch_;
};
