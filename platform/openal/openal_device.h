#pragma once
// The sound device on OpenAL: the default output device with one context.
//
// OpenAL's axes are right-handed, so every position, velocity and direction goes out with
// z negated. The listener's distance model is DirectSound's: inverse distance, clamped
// below 1 m, with the rolloff factor set on every source; the device computes no Doppler
// shift of its own once the factor is 0. Stopping pauses the source.

#include "platform/audio/audio_device.h"

#include <memory>
#include <string>

// Opens the default output device (ALSOFT_DRIVERS=null gives one that plays to nowhere),
// with no effect sends.
// Null, with the reason in error, when there is no device or no context.
std::unique_ptr<AudioDevice> OpenOpenAlDevice(std::string* error = nullptr);

// For tests of the device: what OpenAL holds for a buffer made by an OpenAL device
// (false for any other buffer).
struct OpenAlSourceState {
    float pitch = 0.0f;
    float gain = 0.0f;
    float rolloff = 0.0f;
    float coneInner = 0.0f, coneOuter = 0.0f, coneOuterGain = 0.0f;
    float position[3] = {}, velocity[3] = {}, direction[3] = {};
    bool looping = false;
    int state = 0;          // AL_INITIAL, AL_PLAYING, AL_PAUSED or AL_STOPPED
    int sampleOffset = 0;
};
bool QueryOpenAlSource(const AudioBuffer& buffer, OpenAlSourceState& state);

// The listener as OpenAL holds it, and the Doppler factor.
struct OpenAlListenerState {
    float position[3] = {}, velocity[3] = {}, orientation[6] = {};
    float dopplerFactor = 0.0f;
    int auxiliarySends = -1;  // effect sends of each source (-1: the device has no effects)
};
bool QueryOpenAlListener(OpenAlListenerState& state);
