/*
 * Checks calls and routes them to one of two places: the effective state, or the block being
 * recorded, where a mask bit also marks each value as present. Changes to the effective state that
 * matter to the implementation are followed by OnStateChanged, and applying a block replays its
 * masked values through the same setters. A draw builds a DrawRequest, lets CheckDraw fill and
 * verify it from the effective state, and only then reaches OnDraw. Draws need an open scene, and
 * EndStateBlock needs an earlier BeginStateBlock. Calls that return a result pass through Logged,
 * which builds the trace text only while tracing is on.
 */
#include "platform/render/device_base.h"

#include <cstdio>

namespace {

// 256 << 20 is 268,435,456 bytes. The limit is inclusive and applies to vertex and index buffers
// alike.
constexpr uint32_t kMaxBufferBytes = 256u << 20;

// %g keeps six significant digits and drops trailing zeros, so 1.0f prints as "1" and 0.25f as
// "0.25". The text is for reading and may not restore the exact float.
std::string Text(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::string MatrixText(const Matrix& m) {
    std::string text = "[";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // r + c is 0 only for the first element, so the sixteen numbers are separated by
            // single spaces with none after the bracket.
            if (r + c > 0) text += ' ';
            text += Text(m.m[r][c]);
        }
    return text + "]";
}

std::string VectorText(const Vector3& v) { return "(" + Text(v.x) + "," + Text(v.y) + "," + Text(v.z) + ")"; }

// Gives text such as "vb#3", or "none" for a null resource, which covers both an unbound slot and
// a failed creation. The kinds share one id counter, so a buffer and a texture made by the Create
// calls here do not get the same number.
std::string ResourceText(const char* kind, const DeviceResource* resource) {
    return resource ? std::string(kind) + "#" + std::to_string(resource->Id()) : "none";
}

// Joins the names of the set flags, so Target with ZBuffer gives "Target|ZBuffer" and no known
// flag gives "0". Other bits are left out of the text, even when they are the reason the clear was
// refused.
std::string ClearFlagsText(uint32_t flags) {
    std::string text;
    auto add = [&](const char* part) {
        if (!text.empty()) text += '|';
        text += part;
    };
    if (flags & ClearFlags::Target) add("Target");
    if (flags & ClearFlags::ZBuffer) add("ZBuffer");
    if (flags & ClearFlags::Stencil) add("Stencil");
    return text.empty() ? "0" : text;
}

const char* LightTypeText(LightType type) {
    switch (type) {
        case LightType::Point: return "Point";
        case LightType::Spot: return "Spot";
        case LightType::Directional: return "Directional";
    }
    // Reached when the value matches no enumerator. SetLight does not check the type, so such a
    // value can be stored and then traced.
    return "?";
}

// An enum argument can hold a number cast from anywhere, so the range is tested on the raw value.
// This relies on PointList being the lowest enumerator, TriangleFan the highest, and no gaps
// between them.
bool ValidPrimitive(PrimitiveType type) {
    auto v = static_cast<uint32_t>(type);
    return v >= static_cast<uint32_t>(PrimitiveType::PointList) &&
           v <= static_cast<uint32_t>(PrimitiveType::TriangleFan);
}

}  // namespace

// OnStateChanged is not called here, and a call during construction would not reach a derived
// override. An implementation must therefore treat its own copies of the state as out of date at
// the start.
DeviceBase::DeviceBase(uint32_t backBufferWidth, uint32_t backBufferHeight, DeviceCaps caps)
    : backBufferWidth_(backBufferWidth),
      backBufferHeight_(backBufferHeight),
      caps_(caps),
      state_(DeviceState::Defaults(backBufferWidth, backBufferHeight)),
      counters_(std::make_shared<ResourceCounters>()) {}

DeviceBase::~DeviceBase() = default;

// Runs only through Logged while tracing. It hands the result back unchanged, so callers can
// return the logging call directly.
int DeviceBase::Log(int result, std::string text) {
    if (Failed(result)) text += " (refused)";
    Trace(std::move(text));
    return result;
}

// Block handles and resource ids keep counting across a reset, so a handle from before it stays
// unknown instead of naming a newer block. An open scene or recording is simply dropped.
void DeviceBase::Reset(uint32_t backBufferWidth, uint32_t backBufferHeight) {
    backBufferWidth_ = backBufferWidth;
    backBufferHeight_ = backBufferHeight;
    state_ = DeviceState::Defaults(backBufferWidth, backBufferHeight);
    blocks_.clear();
    recording_ = false;
    inScene_ = false;
    // Called after the new state is in place, so a hook that reads State() sees the defaults.
    OnStateChanged(kAllGroups);
    if (Tracing()) Trace("Reset " + std::to_string(backBufferWidth) + " " + std::to_string(backBufferHeight));
}

// --- frame ------------------------------------------------------------------------------

int DeviceBase::BeginScene() {
    int result = DeviceResult::InvalidCall;
    if (!inScene_) {
        // Set before the hook runs, so InScene() is already true inside OnBeginScene. A second
        // BeginScene without EndScene is refused and leaves the open scene as it was.
        inScene_ = true;
        OnBeginScene();
        result = DeviceResult::Ok;
    }
    return Logged(result, [] { return std::string("BeginScene"); });
}

int DeviceBase::EndScene() {
    int result = DeviceResult::InvalidCall;
    if (inScene_) {
        inScene_ = false;
        result = DeviceResult::Ok;
    }
    return Logged(result, [] { return std::string("EndScene"); });
}

int DeviceBase::Clear(uint32_t flags, Argb color, float z, uint32_t stencil) {
    int result = DeviceResult::InvalidCall;
    // Only the three lowest flag bits are accepted, and z must lie in 0 to 1. A NaN fails both
    // comparisons and is refused too. No open scene is required, and past these checks the result
    // is whatever OnClear returns.
    if ((flags & ~7u) == 0 && z >= 0.0f && z <= 1.0f) result = OnClear(flags, color, z, stencil);
    return Logged(result, [&] {
        char text[96];
        // The temporary string from Text lives until the end of this statement, so its c_str()
        // stays valid for the whole snprintf call.
        std::snprintf(text, sizeof text, " 0x%08X %s %u", color, Text(z).c_str(), stencil);
        return "Clear " + ClearFlagsText(flags) + text;
    });
}

// --- transforms and states --------------------------------------------------------------

int DeviceBase::SetTransform(TransformState state, const Matrix& matrix) {
    // The enum value is used directly as an array index, so it is compared with the count before
    // either the state or the recording block is touched. The other indexed setters follow the
    // same pattern.
    auto index = static_cast<uint32_t>(state);
    int result = DeviceResult::InvalidCall;
    if (index < kTransformStateCount) {
        result = DeviceResult::Ok;
        if (recording_) {
            recordingBlock_.values.transforms[index] = matrix;
            // The mask bit is what makes the value count: capture and apply skip entries without
            // it, even though the block's values have room for a full state.
            recordingBlock_.mask.transforms.set(index);
        } else {
            state_.transforms[index] = matrix;
            // Lights are flagged along with the transforms, so an implementation that derives
            // light data from a matrix gets the chance to rebuild it.
            OnStateChanged(kTransforms | kLights);
        }
    }
    return Logged(result, [&] {
        return std::string("SetTransform ") + TransformStateName(state) + " " + MatrixText(matrix);
    });
}

// Reads the effective state even while recording, so a matrix set since BeginStateBlock is not
// returned here. The other getters do the same. An index out of range gives the identity.
Matrix DeviceBase::GetTransform(TransformState state) const {
    auto index = static_cast<uint32_t>(state);
    return index < kTransformStateCount ? state_.transforms[index] : MatrixIdentity();
}

int DeviceBase::SetRenderState(RenderState state, uint32_t value) {
    auto index = static_cast<uint32_t>(state);
    int result = DeviceResult::InvalidCall;
    if (index < kRenderStateCount) {
        result = DeviceResult::Ok;
        if (recording_) {
            recordingBlock_.values.renderStates[index] = value;
            recordingBlock_.mask.renderStates.set(index);
        } else {
            state_.renderStates[index] = value;
            // The same groups are reported whichever render state changed, so a single change also
            // marks the stages, lights and material as stale. Transforms and viewport are not
            // included.
            OnStateChanged(kRenderStates | kStage0 | kStage1 | kLights | kMaterial);
        }
    }
    return Logged(result, [&] {
        return std::string("SetRenderState ") + RenderStateName(state) + " " + RenderStateValueText(state, value);
    });
}

uint32_t DeviceBase::GetRenderState(RenderState state) const {
    auto index = static_cast<uint32_t>(state);
    // An unknown state reads as 0, which cannot be told apart from a state whose value is 0.
    return index < kRenderStateCount ? state_.renderStates[index] : 0;
}

int DeviceBase::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    auto index = static_cast<uint32_t>(state);
    int result = DeviceResult::InvalidCall;
    if (stage < kMaxTextureStages && index < kTextureStageStateCount) {
        result = DeviceResult::Ok;
        if (recording_) {
            recordingBlock_.values.stageStates[stage][index] = value;
            recordingBlock_.mask.stageStates[stage].set(index);
        } else {
            state_.stageStates[stage][index] = value;
            // Both stage groups are reported whichever stage was changed, and SetTexture does the
            // same.
            OnStateChanged(kStage0 | kStage1);
        }
    }
    return Logged(result, [&] {
        return "SetTextureStageState " + std::to_string(stage) + " " + TextureStageStateName(state) + " " +
               TextureStageValueText(state, value);
    });
}

uint32_t DeviceBase::GetTextureStageState(uint32_t stage, TextureStageState state) const {
    auto index = static_cast<uint32_t>(state);
    return stage < kMaxTextureStages && index < kTextureStageStateCount ? state_.stageStates[stage][index] : 0;
}

int DeviceBase::SetTexture(uint32_t stage, const TexturePtr& texture) {
    int result = DeviceResult::InvalidCall;
    if (stage < kMaxTextureStages) {
        result = DeviceResult::Ok;
        if (recording_) {
            recordingBlock_.values.textures[stage] = texture;
            recordingBlock_.mask.textures.set(stage);
        } else {
            // The state holds the texture weakly, so binding does not keep it alive. The caller
            // must hold its own reference for as long as the texture is to be used.
            state_.textures[stage] = texture;
            OnStateChanged(kStage0 | kStage1);
        }
    }
    return Logged(result, [&] {
        return "SetTexture " + std::to_string(stage) + " " + ResourceText("texture", texture.get());
    });
}

TexturePtr DeviceBase::GetTexture(uint32_t stage) const {
    // Null means an empty slot, a stage out of range or a texture that has since been destroyed.
    return stage < kMaxTextureStages ? state_.textures[stage].lock() : nullptr;
}

// --- lights and material ----------------------------------------------------------------

int DeviceBase::SetLight(uint32_t index, const LightDesc& light) {
    int result = DeviceResult::InvalidCall;
    if (index < kMaxLights) {
        result = DeviceResult::Ok;
        if (recording_) {
            recordingBlock_.values.lights[index] = light;
            recordingBlock_.mask.lights.set(index);
        } else {
            state_.lights[index] = light;
            OnStateChanged(kLights);
        }
    }
    return Logged(result, [&] {
        return "SetLight " + std::to_string(index) + " " + LightTypeText(light.Type) +
               " diffuse=" + ColorText(light.Diffuse) + " specular=" + ColorText(light.Specular) +
               " ambient=" + ColorText(light.Ambient) + " position=" + VectorText(light.Position) +
               " direction=" + VectorText(light.Direction) + " range=" + Text(light.Range) +
               " attenuation=(" + Text(light.Attenuation0) + "," + Text(light.Attenuation1) + "," +
               Text(light.Attenuation2) + ") cone=(" + Text(light.Theta) + "," + Text(light.Phi) +
               "," + Text(light.Falloff) + ")";
    });
}

LightDesc DeviceBase::GetLight(uint32_t index) const {
    return index < kMaxLights ? state_.lights[index] : LightDesc{};
}

// The switch is stored and masked apart from the light's description, so a block can turn a light
// on or off without overwriting its values.
int DeviceBase::LightEnable(uint32_t index, bool enable) {
    int result = DeviceResult::InvalidCall;
    if (index < kMaxLights) {
        result = DeviceResult::Ok;
        if (recording_) {
            recordingBlock_.values.lightEnabled[index] = enable;
            recordingBlock_.mask.lightEnables.set(index);
        } else {
            state_.lightEnabled[index] = enable;
            OnStateChanged(kLights);
        }
    }
    return Logged(result, [&] { return "LightEnable " + std::to_string(index) + " " + (enable ? "1" : "0"); });
}

bool DeviceBase::GetLightEnable(uint32_t index) const { return index < kMaxLights && state_.lightEnabled[index]; }

int DeviceBase::SetMaterial(const Material& material) {
    if (recording_) {
        recordingBlock_.values.material = material;
        recordingBlock_.mask.material = true;
    } else {
        state_.material = material;
        OnStateChanged(kMaterial);
    }
    return Logged(DeviceResult::Ok, [&] {
        return "SetMaterial diffuse=" + ColorText(material.Diffuse) + " ambient=" + ColorText(material.Ambient) +
               " specular=" + ColorText(material.Specular) + " emissive=" + ColorText(material.Emissive) +
               " power=" + Text(material.Power);
    });
}

Material DeviceBase::GetMaterial() const { return state_.material; }

// --- viewport ---------------------------------------------------------------------------

int DeviceBase::SetViewport(const Viewport& v) {
    // The sums are made in 64 bits because they could wrap in 32: X = 0xFFFFFFFF with Width = 2
    // would give 1 and seem to fit. An empty viewport is refused.
    bool inside = v.Width > 0 && v.Height > 0 && static_cast<uint64_t>(v.X) + v.Width <= backBufferWidth_ &&
                  static_cast<uint64_t>(v.Y) + v.Height <= backBufferHeight_;
    // Together the three tests keep both depths within 0 to 1. Equal depths are allowed, and a NaN
    // in either one fails.
    bool depthOk = v.MinZ >= 0.0f && v.MaxZ <= 1.0f && v.MinZ <= v.MaxZ;
    int result = inside && depthOk ? DeviceResult::Ok : DeviceResult::InvalidCall;
    // The check comes before recording as well, so a recorded viewport fits the back buffer. Reset
    // deletes the blocks when the size may change, which keeps that true when a block is applied
    // later.
    if (Succeeded(result)) {
        if (recording_) {
            recordingBlock_.values.viewport = v;
            recordingBlock_.mask.viewport = true;
        } else {
            state_.viewport = v;
            OnStateChanged(kViewport);
        }
    }
    return Logged(result, [&] {
        return "SetViewport " + std::to_string(v.X) + " " + std::to_string(v.Y) + " " + std::to_string(v.Width) +
               " " + std::to_string(v.Height) + " " + Text(v.MinZ) + " " + Text(v.MaxZ);
    });
}

Viewport DeviceBase::GetViewport() const { return state_.viewport; }

// --- resources --------------------------------------------------------------------------

VertexBufferPtr DeviceBase::CreateVertexBuffer(uint32_t length, uint32_t fvf) {
    VertexBufferPtr buffer;
    // An id is taken only once the length has passed, so refused requests leave no gaps in the
    // numbering.
    if (length > 0 && length <= kMaxBufferBytes) buffer = MakeVertexBuffer(counters_, NextResourceId(), length, fvf);
    // The result code goes only to the trace. The caller learns of a refusal from the null
    // pointer, which also covers a Make hook that returns null.
    Logged(buffer ? DeviceResult::Ok : DeviceResult::InvalidCall, [&] {
        return "CreateVertexBuffer " + ResourceText("vb", buffer.get()) + " " + std::to_string(length) + " " + FvfText(fvf);
    });
    return buffer;
}

IndexBufferPtr DeviceBase::CreateIndexBuffer(uint32_t length, IndexFormat format) {
    IndexBufferPtr buffer;
    if (length > 0 && length <= kMaxBufferBytes) buffer = MakeIndexBuffer(counters_, NextResourceId(), length, format);
    Logged(buffer ? DeviceResult::Ok : DeviceResult::InvalidCall, [&] {
        return "CreateIndexBuffer " + ResourceText("ib", buffer.get()) + " " + std::to_string(length) + " " +
               (format == IndexFormat::Index16 ? "Index16" : "Index32");
    });
    return buffer;
}

// Default factories for the shared resource types. An implementation overrides them to return its
// own derived types, and the Create calls here have already checked the sizes by then.
VertexBufferPtr DeviceBase::MakeVertexBuffer(const ResourceCountersPtr& counters, uint32_t id, uint32_t length,
                                             uint32_t fvf) {
    return std::make_shared<VertexBuffer>(counters, id, length, fvf);
}

IndexBufferPtr DeviceBase::MakeIndexBuffer(const ResourceCountersPtr& counters, uint32_t id, uint32_t length,
                                           IndexFormat format) {
    return std::make_shared<IndexBuffer>(counters, id, length, format);
}

TexturePtr DeviceBase::MakeTexture(const ResourceCountersPtr& counters, uint32_t id, uint32_t width, uint32_t height,
                                   uint32_t levels, TextureFormat format) {
    return std::make_shared<Texture>(counters, id, width, height, levels, format);
}

TexturePtr DeviceBase::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, TextureFormat format) {
    TexturePtr texture;
    // The size limits from the caps are inclusive, and a format for which BytesPerPixel gives 0 is
    // refused. The level count is passed on without a check.
    if (width > 0 && height > 0 && width <= caps_.MaxTextureWidth && height <= caps_.MaxTextureHeight &&
        BytesPerPixel(format) > 0)
        texture = MakeTexture(counters_, NextResourceId(), width, height, levels, format);
    Logged(texture ? DeviceResult::Ok : DeviceResult::InvalidCall, [&] {
        // A made texture reports its own level count, which may differ from the number asked for.
        // A refused call prints the requested number.
        return "CreateTexture " + ResourceText("texture", texture.get()) + " " + std::to_string(width) + "x" +
               std::to_string(height) + " levels=" + std::to_string(texture ? texture->LevelCount() : levels) + " " +
               TextureFormatName(format);
    });
    return texture;
}

// --- state blocks -----------------------------------------------------------------------

StateBlock* DeviceBase::FindBlock(StateBlockHandle block) {
    auto it = blocks_.find(block);
    return it == blocks_.end() ? nullptr : &it->second;
}

int DeviceBase::BeginStateBlock() {
    int result = DeviceResult::InvalidCall;
    if (!recording_) {
        recording_ = true;
        // Starts with an empty mask, which also clears anything left by a recording that Reset cut
        // short. A nested call is refused and does not disturb the recording in progress.
        recordingBlock_ = StateBlock{};
        result = DeviceResult::Ok;
    }
    return Logged(result, [] { return std::string("BeginStateBlock"); });
}

int DeviceBase::EndStateBlock(StateBlockHandle& block) {
    int result = DeviceResult::InvalidCall;
    // Cleared first, so a refused call leaves the caller with 0 and not with an older handle.
    block = 0;
    if (recording_) {
        recording_ = false;
        block = nextBlock_++;
        // A recording with no setter calls still becomes a valid block, and applying it changes
        // nothing.
        blocks_[block] = std::move(recordingBlock_);
        recordingBlock_ = StateBlock{};
        result = DeviceResult::Ok;
    }
    return Logged(result, [&] { return "EndStateBlock " + std::to_string(block); });
}

// Refreshes the values a block already covers and never widens its mask. If a block recorded only
// ZEnable as 0 and the state now has 1, the block then holds 1 and still nothing else. The source
// is the effective state, even during a recording.
int DeviceBase::CaptureStateBlock(StateBlockHandle handle) {
    StateBlock* block = FindBlock(handle);
    if (block) {
        const StateMask& mask = block->mask;
        DeviceState& v = block->values;
        for (uint32_t i = 0; i < kRenderStateCount; ++i)
            if (mask.renderStates[i]) v.renderStates[i] = state_.renderStates[i];
        for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
            for (uint32_t i = 0; i < kTextureStageStateCount; ++i)
                if (mask.stageStates[s][i]) v.stageStates[s][i] = state_.stageStates[s][i];
            if (mask.textures[s]) v.textures[s] = state_.textures[s];
        }
        for (uint32_t i = 0; i < kTransformStateCount; ++i)
            if (mask.transforms[i]) v.transforms[i] = state_.transforms[i];
        for (uint32_t i = 0; i < kMaxLights; ++i) {
            if (mask.lights[i]) v.lights[i] = state_.lights[i];
            if (mask.lightEnables[i]) v.lightEnabled[i] = state_.lightEnabled[i];
        }
        if (mask.material) v.material = state_.material;
        if (mask.viewport) v.viewport = state_.viewport;
        if (mask.vertexFormat) v.vertexFormat = state_.vertexFormat;
        // The buffer and its stride share one mask bit, because a stride has meaning only with its
        // buffer. The indices and base vertex below are paired in the same way.
        if (mask.streamSource) {
            v.streamSource = state_.streamSource;
            v.streamStride = state_.streamStride;
        }
        if (mask.indices) {
            v.indices = state_.indices;
            v.baseVertexIndex = state_.baseVertexIndex;
        }
    }
    return Logged(block ? DeviceResult::Ok : DeviceResult::InvalidCall,
                  [&] { return "CaptureStateBlock " + std::to_string(handle); });
}

// Goes through the public setters so that hooks and traces work as for direct calls. During a
// recording those setters write to the block being recorded, so applying one block then merges it
// into another.
int DeviceBase::ApplyStateBlock(StateBlockHandle handle) {
    StateBlock* found = FindBlock(handle);
    // Logged before the setters run, so the trace shows this line first and then one line for each
    // value replayed.
    Logged(found ? DeviceResult::Ok : DeviceResult::InvalidCall,
           [&] { return "ApplyStateBlock " + std::to_string(handle); });
    if (!found) return DeviceResult::InvalidCall;
    StateBlock block = *found;  // the setters below may not touch the map, but stay safe
    const StateMask& mask = block.mask;
    const DeviceState& v = block.values;
    for (uint32_t i = 0; i < kRenderStateCount; ++i)
        if (mask.renderStates[i]) SetRenderState(static_cast<RenderState>(i), v.renderStates[i]);
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        for (uint32_t i = 0; i < kTextureStageStateCount; ++i)
            if (mask.stageStates[s][i]) SetTextureStageState(s, static_cast<TextureStageState>(i), v.stageStates[s][i]);
        // A texture destroyed since the recording locks to null, so applying the block empties the
        // stage. The buffers below behave alike.
        if (mask.textures[s]) SetTexture(s, v.textures[s].lock());
    }
    for (uint32_t i = 0; i < kTransformStateCount; ++i)
        if (mask.transforms[i]) SetTransform(static_cast<TransformState>(i), v.transforms[i]);
    for (uint32_t i = 0; i < kMaxLights; ++i) {
        if (mask.lights[i]) SetLight(i, v.lights[i]);
        if (mask.lightEnables[i]) LightEnable(i, v.lightEnabled[i]);
    }
    if (mask.material) SetMaterial(v.material);
    if (mask.viewport) SetViewport(v.viewport);
    if (mask.vertexFormat) SetVertexFormat(v.vertexFormat);
    if (mask.streamSource) SetStreamSource(v.streamSource.lock(), v.streamStride);
    if (mask.indices) SetIndices(v.indices.lock(), v.baseVertexIndex);
    return DeviceResult::Ok;
}

int DeviceBase::DeleteStateBlock(StateBlockHandle handle) {
    // The number is not handed out again, so later calls with a deleted handle are refused.
    bool erased = blocks_.erase(handle) > 0;
    return Logged(erased ? DeviceResult::Ok : DeviceResult::InvalidCall,
                  [&] { return "DeleteStateBlock " + std::to_string(handle); });
}

// --- drawing ----------------------------------------------------------------------------

int DeviceBase::SetVertexFormat(uint32_t fvf) {
    if (recording_) {
        recordingBlock_.values.vertexFormat = fvf;
        recordingBlock_.mask.vertexFormat = true;
    } else {
        state_.vertexFormat = fvf;
    }
    return Logged(DeviceResult::Ok, [&] { return "SetVertexFormat " + FvfText(fvf); });
}

uint32_t DeviceBase::GetVertexFormat() const { return state_.vertexFormat; }

// A null buffer is accepted and unbinds the stream. The stride is compared with the vertex format
// only at the draw, so the two may be set in either order.
int DeviceBase::SetStreamSource(const VertexBufferPtr& buffer, uint32_t stride) {
    if (recording_) {
        recordingBlock_.values.streamSource = buffer;
        recordingBlock_.values.streamStride = stride;
        recordingBlock_.mask.streamSource = true;
    } else {
        state_.streamSource = buffer;
        state_.streamStride = stride;
    }
    return Logged(DeviceResult::Ok, [&] {
        return "SetStreamSource " + ResourceText("vb", buffer.get()) + " " + std::to_string(stride);
    });
}

int DeviceBase::SetIndices(const IndexBufferPtr& buffer, uint32_t baseVertexIndex) {
    if (recording_) {
        recordingBlock_.values.indices = buffer;
        recordingBlock_.values.baseVertexIndex = baseVertexIndex;
        recordingBlock_.mask.indices = true;
    } else {
        state_.indices = buffer;
        state_.baseVertexIndex = baseVertexIndex;
    }
    return Logged(DeviceResult::Ok, [&] {
        return "SetIndices " + ResourceText("ib", buffer.get()) + " " + std::to_string(baseVertexIndex);
    });
}

// Fills the request from the effective state and proves that its reads stay inside the buffers.
// After a refusal the request may be half filled, so callers pass it on only on success. Recorded
// bindings play no part until their block is applied.
int DeviceBase::CheckDraw(DrawRequest& request, bool indexed, uint32_t startElement) {
    if (!inScene_ || !ValidPrimitive(request.type)) return DeviceResult::InvalidCall;
    request.fvf = state_.vertexFormat;
    request.layout = DescribeFvf(request.fvf);
    if (!request.layout.valid) return DeviceResult::InvalidCall;
    VertexBufferPtr vertices = state_.streamSource.lock();
    request.stride = state_.streamStride;
    // The stride may exceed the size of a vertex, which leaves unused bytes between vertices, but
    // a smaller one would make them overlap.
    if (!vertices || request.stride < request.layout.stride) return DeviceResult::InvalidCall;
    request.vertices = vertices.get();
    uint64_t elements = VerticesForPrimitives(request.type, request.primitiveCount);
    // The cap keeps the count well inside 32 bits, so the cast below loses nothing.
    if (elements > (1u << 30)) return DeviceResult::InvalidCall;
    request.elementCount = static_cast<uint32_t>(elements);
    uint64_t length = vertices->Length();
    // Counts the whole vertices that fit, with no padding needed after the last. With length 100,
    // vertex size 24 and stride 32 this is 76 / 32 + 1 = 3: they start at 0, 32 and 64, and a
    // fourth at 96 would run past the end. The length test keeps the unsigned subtraction from
    // wrapping.
    uint64_t available = length >= request.layout.stride ? (length - request.layout.stride) / request.stride + 1 : 0;
    if (!indexed) {
        request.firstVertex = startElement;
        // With 3 vertices available, a single triangle from vertex 0 passes, while from vertex 1
        // it needs 4 and is refused.
        if (static_cast<uint64_t>(startElement) + elements > available) return DeviceResult::InvalidCall;
        return DeviceResult::Ok;
    }
    IndexBufferPtr indices = state_.indices.lock();
    if (!indices) return DeviceResult::InvalidCall;
    request.indices = indices.get();
    request.startIndex = startElement;
    request.firstVertex = state_.baseVertexIndex;
    // Must come before MaxIndex, so that the scan covers only indices that exist.
    if (static_cast<uint64_t>(startElement) + elements > indices->IndexCount()) return DeviceResult::InvalidCall;
    uint64_t largest = indices->MaxIndex(startElement, request.elementCount);
    // The largest index actually used decides. With base 10 and largest index 5 the draw reads
    // vertex 15, so at least 16 must be available.
    if (static_cast<uint64_t>(request.firstVertex) + largest >= available) return DeviceResult::InvalidCall;
    return DeviceResult::Ok;
}

// A count of 0 still goes through the checks and can be refused, but on success it returns without
// calling OnDraw. The call is logged after the draw, so the trace also shows a refusal by the
// implementation.
int DeviceBase::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    DrawRequest request;
    request.type = type;
    request.primitiveCount = primitiveCount;
    int result = CheckDraw(request, false, startVertex);
    // The buffers stay alive for the draw: they are owned elsewhere and this runs on one thread.
    if (Succeeded(result) && primitiveCount > 0) result = OnDraw(request);
    return Logged(result, [&] {
        return std::string("DrawPrimitive ") + PrimitiveTypeName(type) + " " + std::to_string(startVertex) + " " +
               std::to_string(primitiveCount);
    });
}

// minIndex and vertexCount reach the request and the trace, but CheckDraw ignores them and finds
// the largest index itself.
int DeviceBase::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                     uint32_t startIndex, uint32_t primitiveCount) {
    DrawRequest request;
    request.type = type;
    request.primitiveCount = primitiveCount;
    request.minIndex = minIndex;
    request.vertexCountHint = vertexCount;
    int result = CheckDraw(request, true, startIndex);
    if (Succeeded(result) && primitiveCount > 0) result = OnDraw(request);
    return Logged(result, [&] {
        return std::string("DrawIndexedPrimitive ") + PrimitiveTypeName(type) + " " + std::to_string(minIndex) + " " +
               std::to_string(vertexCount) + " " + std::to_string(startIndex) + " " + std::to_string(primitiveCount);
    });
}
