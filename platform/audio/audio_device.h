#pragma once
// The sound device as the simulator uses it: static sound buffers with 3-D parameters and
// one 3-D listener, in the manner of a DirectSound device.
//
// Axes are those of the program: left-handed, y up, metres. Volumes are in hundredths of
// a decibel (0 unattenuated, -10000 silent); frequencies in samples per second (0: the
// data's own rate). A value the device does not accept (a frequency outside
// kMinFrequency..kMaxFrequency, a volume outside -10000..0, a cone angle above 360, a
// vector that is not finite) is ignored and the previous value stays.
//
// Frequency and volume, playing and stopping act at once. The 3-D settings of buffers and
// of the listener are deferred: they take effect together at CommitDeferredSettings,
// which the scene calls once per frame.
//
// Main thread only. Buffers may outlive the device object that made them: the sound
// output itself closes when the last of them is gone.

#include "platform/audio/wave_file.h"
#include "platform/math/math3d.h"

#include <cstdint>
#include <memory>

constexpr int32_t kMinFrequency = 100;
constexpr int32_t kMaxFrequency = 100000;
constexpr int32_t kMinVolume = -10000;
constexpr int32_t kMaxVolume = 0;
constexpr uint32_t kMaxConeAngle = 360;

bool FrequencyAccepted(int32_t hertz);
bool VolumeAccepted(int32_t millibels);
// 10^(mB / 2000): 0 mB is 1, -2000 mB is 0.1.
float GainFromMillibels(int32_t millibels);
// The playback rate as a factor of the data's rate; 0 Hz (or a rate of 0) is 1.
float PitchForFrequency(int32_t hertz, uint32_t sampleRate);

class AudioBuffer {
public:
    virtual ~AudioBuffer() = default;

    virtual void SetFrequency(int32_t hertz) = 0;
    virtual void SetVolume(int32_t millibels) = 0;

    // Deferred.
    virtual void SetConeAngles(uint32_t insideDegrees, uint32_t outsideDegrees) = 0;
    virtual void SetConeOutsideVolume(int32_t millibels) = 0;
    virtual void SetPosition(const Vector3& position) = 0;
    virtual void SetVelocity(const Vector3& velocity) = 0;
    virtual void SetConeOrientation(const Vector3& direction) = 0;

    // Plays on from the current position (a buffer that played to its end starts again
    // from the beginning).
    virtual void Play(bool looping) = 0;
    // Stops and keeps the position, so that the next Play continues there.
    virtual void Stop() = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // A buffer holding the sound's data; null when the device cannot play its format or
    // the data holds no whole sample frame.
    virtual std::unique_ptr<AudioBuffer> CreateBuffer(const WaveSound& sound) = 0;

    // The listener, deferred. front and top need not be unit vectors.
    virtual void SetListenerOrientation(const Vector3& front, const Vector3& top) = 0;
    virtual void SetListenerPosition(const Vector3& position) = 0;
    virtual void SetListenerVelocity(const Vector3& velocity) = 0;
    // Applies the deferred settings of the listener and of every buffer.
    virtual void CommitDeferredSettings() = 0;

    // Immediate. Metres per unit of distance; the Doppler factor (0: no shift by the
    // device); the rolloff factor of every buffer, those that exist and those made later.
    virtual void SetDistanceFactor(float metresPerUnit) = 0;
    virtual void SetDopplerFactor(float factor) = 0;
    virtual void SetRolloffFactor(float factor) = 0;
};
