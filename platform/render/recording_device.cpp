/*
 * Stores what a device was asked to do so that it can be looked up afterwards. Trace fills the
 * log, while OnClear and OnDraw add structured records and report success without drawing. The
 * query methods scan the log in order and leave it unchanged.
 */
#include "platform/render/recording_device.h"

RecordingDevice::RecordingDevice(uint32_t backBufferWidth, uint32_t backBufferHeight, DeviceCaps caps)
    : DeviceBase(backBufferWidth, backBufferHeight, caps) {}

void RecordingDevice::ClearLog() {
    log_.clear();
    draws_.clear();
    clears_.clear();
}

bool RecordingDevice::HasCall(std::string_view line) const {
    for (const auto& entry : log_)
        if (entry == line) return true;
    return false;
}

// A plain text prefix: "SetTexture" also counts "SetTextureStageState" lines, while "SetTexture 0
// " with its final space does not.
size_t RecordingDevice::CountCalls(std::string_view prefix) const {
    size_t count = 0;
    for (const auto& entry : log_)
        if (entry.starts_with(prefix)) ++count;
    return count;
}

std::vector<std::string> RecordingDevice::CallsStartingWith(std::string_view prefix) const {
    std::vector<std::string> calls;
    for (const auto& entry : log_)
        if (entry.starts_with(prefix)) calls.push_back(entry);
    return calls;
}

int RecordingDevice::OnClear(uint32_t flags, Argb color, float z, uint32_t stencil) {
    // The viewport is copied now, since later calls may change it.
    clears_.push_back({flags, color, z, stencil, State().viewport});
    return DeviceResult::Ok;
}

int RecordingDevice::OnDraw(const DrawRequest& request) {
    DrawRecord record;
    record.type = request.type;
    record.indexed = request.indices != nullptr;
    record.primitiveCount = request.primitiveCount;
    record.firstVertex = request.firstVertex;
    record.startIndex = request.startIndex;
    record.vertexBufferId = request.vertices ? request.vertices->Id() : 0;
    record.indexBufferId = request.indices ? request.indices->Id() : 0;
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        // The state holds textures weakly, so one already released locks to null and is recorded
        // as 0. Ids are stored because the copied state does not keep its textures alive.
        TexturePtr texture = State().textures[stage].lock();
        record.textureIds[stage] = texture ? texture->Id() : 0;
    }
    record.state = State();
    draws_.push_back(std::move(record));
    return DeviceResult::Ok;
}
