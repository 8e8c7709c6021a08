#pragma once
// The scene's listener on a sound device: each setting waits for the device's commit, which
// the frame step makes once per frame.

#include "platform/audio/audio_device.h"
#include "scene/scene_hooks.h"

class AudioDeviceListener final : public Listener3D {
public:
    explicit AudioDeviceListener(AudioDevice& device) : device_(device) {}
    void SetOrientation(const Vector3& front, const Vector3& top) override { device_.SetListenerOrientation(front, top); }
    void SetPosition(const Vector3& position) override { device_.SetListenerPosition(position); }
    void SetVelocity(const Vector3& velocity) override { device_.SetListenerVelocity(velocity); }
    void CommitDeferredSettings() override { device_.CommitDeferredSettings(); }

private:
    AudioDevice& device_;
};
