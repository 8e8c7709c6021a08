/*
 * Owns the audio device and its listener and publishes both through the globals SoundDeviceObject
 * and SoundListener. The factor setters pass straight to the device and do nothing while none is
 * open.
 */
#include "app/audio_sound_service.h"

#include "model/globals.h"
#include "platform/openal/openal_device.h"
#include "platform/system/messages.h"

AudioSoundService::AudioSoundService(DeviceOpener opener) : opener_(std::move(opener)) {}

AudioSoundService::~AudioSoundService() { Release(); }

void AudioSoundService::Init() {
    if (device_) return;
    device_ = opener_ ? opener_() : nullptr;
    if (!device_) {
        ShowMessageBox("Cannot initialize sound - Please exit other sound applications", "Sound Definition Error");
        return;
    }
    listener_ = std::make_unique<AudioDeviceListener>(*device_);
    SoundDeviceObject = device_.get();
    SoundListener = listener_.get();
}

bool AudioSoundService::HasListener() const { return listener_ != nullptr; }

void AudioSoundService::SetListenerFactors(double distanceFactor, double dopplerFactor) {
    if (!device_) return;
    device_->SetDistanceFactor(static_cast<float>(distanceFactor));
    device_->SetDopplerFactor(static_cast<float>(dopplerFactor));
}

void AudioSoundService::SetRolloffFactor(double rolloff) {
    if (device_) device_->SetRolloffFactor(static_cast<float>(rolloff));
}

void AudioSoundService::Release() {
    // Each global is cleared only while it still points at this service's own object, so a pointer
    // some other owner has put there survives. The listener goes before the device, since it was
    // built on it.
    if (SoundListener == listener_.get()) SoundListener = nullptr;
    if (SoundDeviceObject == device_.get()) SoundDeviceObject = nullptr;
    listener_.reset();
    device_.reset();
}

std::unique_ptr<SoundDevice> MakeOpenAlSoundService() {
    return std::make_unique<AudioSoundService>([] { return OpenOpenAlDevice(); });
}
