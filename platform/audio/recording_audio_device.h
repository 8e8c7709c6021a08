#pragma once
// A sound device without sound output, for tests: it keeps the state of the listener and
// of every buffer it made (what was set, what the last commit applied) and logs every call
// as one line of text. Values are kept as given: the acceptance rules are the real
// device's.

#include "platform/audio/audio_device.h"

#include <memory>
#include <string>
#include <vector>

struct RecordedBuffer {
    struct Settings3D {
        uint32_t insideConeAngle = kMaxConeAngle;
        uint32_t outsideConeAngle = kMaxConeAngle;
        int32_t coneOutsideVolume = 0;
        Vector3 position;
        Vector3 velocity;
        Vector3 coneOrientation{0.0f, 0.0f, 1.0f};
    };
    WaveFormat format;
    size_t dataSize = 0;
    int32_t frequency = 0;
    int32_t volume = 0;
    Settings3D pending;    // as set
    Settings3D committed;  // as applied by the last commit
    bool playing = false;
    bool looping = false;
    int playCount = 0;
    int stopCount = 0;
    bool released = false;  // the buffer object was destroyed
};

struct RecordedListener {
    Vector3 front{0.0f, 0.0f, 1.0f};
    Vector3 top{0.0f, 1.0f, 0.0f};
    Vector3 position;
    Vector3 velocity;
};

class RecordingAudioDevice final : public AudioDevice {
public:
    std::unique_ptr<AudioBuffer> CreateBuffer(const WaveSound& sound) override;
    void SetListenerOrientation(const Vector3& front, const Vector3& top) override;
    void SetListenerPosition(const Vector3& position) override;
    void SetListenerVelocity(const Vector3& velocity) override;
    void CommitDeferredSettings() override;
    void SetDistanceFactor(float metresPerUnit) override;
    void SetDopplerFactor(float factor) override;
    void SetRolloffFactor(float factor) override;

    // Set to make every CreateBuffer fail.
    bool refuseBuffers = false;

    // The calls, one line each, buffers' calls included (also those of buffers that
    // outlive the device).
    std::vector<std::string>& Log() { return *log_; }
    std::shared_ptr<std::vector<std::string>> LogHandle() { return log_; }
    // Every buffer made, in order; entries stay after the buffer is destroyed.
    std::vector<std::shared_ptr<RecordedBuffer>> buffers;
    RecordedListener pendingListener, listener;
    float distanceFactor = 1.0f;
    float dopplerFactor = 1.0f;
    float rolloffFactor = 1.0f;
    int commits = 0;

private:
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

// "x,y,z" with the shortest round-trip form of each number, for logs.
std::string FormatVector(const Vector3& v);
