#pragma once
// The sound device of the application: opened once at set-up, released when the main
// window goes. While it is open the models' sounds get buffers from it (SoundDeviceObject)
// and the scene places its listener (SoundListener). Without a sound output one message
// says so and the program goes on silently.

#include "app/services.h"
#include "platform/audio/audio_device.h"
#include "scene/audio_listener.h"

#include <functional>
#include <memory>

class AudioSoundService final : public SoundDevice {
public:
    using DeviceOpener = std::function<std::unique_ptr<AudioDevice>()>;
    // opener: how the device is opened (the OpenAL device in the program, fakes in tests).
    explicit AudioSoundService(DeviceOpener opener);
    ~AudioSoundService() override;

    // Opens the device; without one: "Cannot initialize sound - Please exit other sound
    // applications" ("Sound Definition Error") and nothing else.
    void Init() override;
    bool HasListener() const override;
    void SetListenerFactors(double distanceFactor, double dopplerFactor) override;
    void SetRolloffFactor(double rolloff) override;
    // Unhooks and drops the device; buffers that still exist keep the output open until
    // they go.
    void Release() override;

private:
    DeviceOpener opener_;
    std::unique_ptr<AudioDevice> device_;
    std::unique_ptr<AudioDeviceListener> listener_;
};

// The sound service on the OpenAL device.
std::unique_ptr<SoundDevice> MakeOpenAlSoundService();
