/*
 * Stands in for a sound output without playing anything: calls become lines of a text log, and
 * their values are kept in records that can be read afterwards. CreateBuffer ties a
 * RecordingBuffer to a RecordedBuffer that the device's list also holds, so the record outlives
 * the buffer. The 3-D settings wait in pending copies until CommitDeferredSettings, while
 * frequency, volume, playing and stopping change the record at once. Values are stored as given,
 * without range tests.
 */
#include "platform/audio/recording_audio_device.h"

#include <charconv>

namespace {

// The shortest text that reads back as the same double, whatever the locale. A float is widened
// first, so 0.1f becomes 0.10000000149011612.
std::string Number(double value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the string is built from the end pointer.
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

class RecordingBuffer final : public AudioBuffer {
public:
    RecordingBuffer(RecordingAudioDevice& device, std::shared_ptr<RecordedBuffer> state, size_t index)
        : log_(device.LogHandle()), state_(std::move(state)), name_("buffer " + std::to_string(index) + " ") {}
    ~RecordingBuffer() override {
        // Only marks the record, which stays in the device's list; later commits skip it, so its
        // last committed settings remain readable.
        state_->released = true;
        log_->push_back(name_ + "release");
    }

    void SetFrequency(int32_t hertz) override {
        state_->frequency = hertz;
        log_->push_back(name_ + "frequency " + std::to_string(hertz));
    }
    void SetVolume(int32_t millibels) override {
        state_->volume = millibels;
        log_->push_back(name_ + "volume " + std::to_string(millibels));
    }
    void SetConeAngles(uint32_t inside, uint32_t outside) override {
        state_->pending.insideConeAngle = inside;
        state_->pending.outsideConeAngle = outside;
        log_->push_back(name_ + "cone angles " + std::to_string(inside) + " " + std::to_string(outside));
    }
    void SetConeOutsideVolume(int32_t millibels) override {
        state_->pending.coneOutsideVolume = millibels;
        log_->push_back(name_ + "cone outside volume " + std::to_string(millibels));
    }
    void SetPosition(const Vector3& position) override {
        state_->pending.position = position;
        log_->push_back(name_ + "position " + FormatVector(position));
    }
    void SetVelocity(const Vector3& velocity) override {
        state_->pending.velocity = velocity;
        log_->push_back(name_ + "velocity " + FormatVector(velocity));
    }
    void SetConeOrientation(const Vector3& direction) override {
        state_->pending.coneOrientation = direction;
        log_->push_back(name_ + "cone orientation " + FormatVector(direction));
    }
    void Play(bool looping) override {
        state_->playing = true;
        state_->looping = looping;
        // Counts calls, not starts: a Play on a buffer already playing is counted too.
        ++state_->playCount;
        log_->push_back(name_ + (looping ? "play looping" : "play once"));
    }
    void Stop() override {
        state_->playing = false;
        ++state_->stopCount;
        log_->push_back(name_ + "stop");
    }

private:
    // Shared with the device, so a buffer destroyed after the device can still log its release.
    std::shared_ptr<std::vector<std::string>> log_;
    std::shared_ptr<RecordedBuffer> state_;
    std::string name_;
};

}  // namespace

std::string FormatVector(const Vector3& v) { return Number(v.x) + "," + Number(v.y) + "," + Number(v.z); }

std::unique_ptr<AudioBuffer> RecordingAudioDevice::CreateBuffer(const WaveSound& sound) {
    // Tested before a record is made, so a refused buffer takes no index.
    if (refuseBuffers) {
        log_->push_back("create buffer refused");
        return nullptr;
    }
    auto state = std::make_shared<RecordedBuffer>();
    state->format = sound.format;
    state->dataSize = sound.data.size();
    // Added before the index is taken from the list's size: the first buffer gets 0, matching its
    // place in the list.
    buffers.push_back(state);
    log_->push_back("create buffer " + std::to_string(buffers.size() - 1) + " " + std::to_string(sound.data.size()) +
                  " bytes");
    return std::make_unique<RecordingBuffer>(*this, std::move(state), buffers.size() - 1);
}

void RecordingAudioDevice::SetListenerOrientation(const Vector3& front, const Vector3& top) {
    pendingListener.front = front;
    pendingListener.top = top;
    log_->push_back("listener orientation " + FormatVector(front) + " " + FormatVector(top));
}

void RecordingAudioDevice::SetListenerPosition(const Vector3& position) {
    pendingListener.position = position;
    log_->push_back("listener position " + FormatVector(position));
}

void RecordingAudioDevice::SetListenerVelocity(const Vector3& velocity) {
    pendingListener.velocity = velocity;
    log_->push_back("listener velocity " + FormatVector(velocity));
}

void RecordingAudioDevice::CommitDeferredSettings() {
    // The pending values are copied, not cleared, so a setting that is not changed again carries
    // over into the next commit.
    listener = pendingListener;
    for (auto& buffer : buffers)
        if (!buffer->released) buffer->committed = buffer->pending;
    ++commits;
    log_->push_back("commit");
}

void RecordingAudioDevice::SetDistanceFactor(float metresPerUnit) {
    distanceFactor = metresPerUnit;
    log_->push_back("distance factor " + Number(metresPerUnit));
}

void RecordingAudioDevice::SetDopplerFactor(float factor) {
    dopplerFactor = factor;
    log_->push_back("doppler factor " + Number(factor));
}

void RecordingAudioDevice::SetRolloffFactor(float factor) {
    rolloffFactor = factor;
    log_->push_back("rolloff factor " + Number(factor));
}
