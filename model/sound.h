#pragma once
// A sound source of a model: one wave file played at a point of the model, described by a
// section of the model file (the "Sounds" list names the sections):
//
//   SoundFile=default.wav            located like any data file (SOUNDS folder)
//   PositionX/Y/Z=0.0                source position, model axes, metres
//   OrientationX/Y/Z=0.0             direction of the sound cone, model axes
//   InsideConeAngle=360.0            degrees
//   OutsideConeAngle=360.0           degrees
//   ConeOutsideVolume=0.0            hundredths of a decibel outside the cone
//   Volume=0.0                       hundredths of a decibel (0 is unattenuated)
//   Frequency=8000.0                 samples per second before the Doppler shift
//   Duration=1.0                     evaluated, drives nothing
//   Looping=1.0                      non-zero: started in a loop
//   On=1.0                           non-zero: start the sound when it is not playing
//   Off=0.0                          non-zero: stop the sound when it is playing
//
// Every key but SoundFile is an expression, evaluated at every update. The instance that
// owns the sound updates it once per frame (Update): the sound follows the instance's pose,
// its frequency is shifted by the rate at which the camera approaches or leaves its
// target, and it is started or stopped. The first sound of the flown instance reports its
// state to the multiplayer client; every update is recorded while a recording runs.
// Sounds of other participants' aircraft and recorded sounds are driven by PlayEntry.
//
// Without a sound device (SoundDeviceObject null), or when the wave file cannot be played,
// the sound has no buffer: it is evaluated, sent and recorded, but never heard.

#include "expr/component.h"
#include "expr/math_line.h"
#include "model/instance_parts.h"
#include "platform/audio/audio_device.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The places of the sound state's numbers (ReceivedSoundState).
enum SoundStateValue { kSoundFrequency = 0, kSoundVolume, kSoundInsideConeAngle, kSoundOutsideConeAngle,
                       kSoundConeOutsideVolume };
enum SoundStateVector { kSoundPosition = 0, kSoundVelocity, kSoundConeOrientation };
enum SoundStateFlag { kSoundOn = 0, kSoundOff, kSoundLooping };

// The speed of sound for the Doppler shift, metres per second.
constexpr double kSpeedOfSound = 337.7;

class Sound final : public BaseComponent, public InstanceSound {
public:
    // Reads the section, loads the wave file and makes the buffer when a device exists.
    // A wave file that cannot be read: "Bad wave file or file too big to fit in memory";
    // a buffer the device cannot make: "Unable to create sound buffer" (both "Sound
    // Definition Error"); the sound then stays without a buffer.
    Sound(const std::string& sectionName, const std::string& dataFilePath);
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // world: the instance's world matrix; rotation: its rotation matrix.
    void Update(const Matrix& world, const Matrix& rotation, bool send) override;
    // Does nothing without a buffer or while the sound is driven locally; the first owner
    // (other than 0xFFFF) keeps the sound until it is given back (SetOwnerIdentifier).
    void PlayEntry(const ReceivedSoundState& state, uint16_t owner) override;
    void Stop() override;
    void SetOwnerIdentifier(uint16_t owner) override { OwnerId = owner; }
    void SetLocallyDriven(bool driven) override { LocallyDriven = driven ? 1 : 0; }

    // Set when this code started the buffer, cleared when it stopped it (a sound that ends
    // by itself stays "playing", so On alone does not start it again).
    uint8_t Playing = 0;
    int32_t SoundIndex = 0;      // number among the sounds loaded since the scene load
    uint8_t LocallyDriven = 0;   // set by every Update; PlayEntry is ignored while set
    uint16_t OwnerId = 0xFFFF;
    std::string SoundFilePath;
    WaveFormat Format;           // of the wave file
    size_t WaveDataSize = 0;
    std::unique_ptr<AudioBuffer> SoundBuffer;  // null without a device or playable data

    // The state that the last Update passed on.
    const ReceivedSoundState& LastState() const { return lastState_; }

private:
    void ApplyState(const ReceivedSoundState& state);

    std::unique_ptr<MathLine> positionX_, positionY_, positionZ_;
    std::unique_ptr<MathLine> orientationX_, orientationY_, orientationZ_;
    std::unique_ptr<MathLine> insideConeAngle_, outsideConeAngle_, coneOutsideVolume_;
    std::unique_ptr<MathLine> volume_, frequency_, duration_, looping_, on_, off_;

    // Kept per sound: the camera distance and the source position of the previous update.
    std::optional<float> lastDistance_;
    std::optional<Vector3> lastPosition_;
    ReceivedSoundState lastState_;
};

// The flight recorder, as far as sounds go. RecordSound writes one sound entry; false
// when the entry could not be made (out of memory): the sound then shows "Please stop
// your Recording" and stops the recording.
class SoundRecorder {
public:
    virtual ~SoundRecorder() = default;
    virtual bool RecordSound(int32_t soundIndex, const ReceivedSoundState& state) = 0;
};

// Numbers a sound just loaded: during playback (RecordingState 2) enters it into
// SoundTable at SoundCount (slots of kSoundTableSize or more are not entered), otherwise
// gives it SoundCount as its SoundIndex; then counts it.
void NumberSound(Sound& sound);
// The sound of a recorded index; null outside 0..min(SoundCount, kSoundTableSize) - 1.
Sound* RecordedSound(int32_t index);
// Forgets every entry and sets SoundCount to 0 (a scene load).
void ResetSoundRegistry();
