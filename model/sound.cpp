/*
 * Works out a sound's state from its expressions, applies it to an audio buffer and passes it on
 * to the multiplayer client and the recorder. Update and PlayEntry drive the same buffer: Update
 * marks the sound as locally driven, and PlayEntry is refused until that mark is cleared. Both use
 * Playing to start or stop the buffer only on a change. The functions at the end tie recorded
 * indices to sounds through SoundTable and SoundCount.
 */
#include "model/sound.h"

#include "expr/globals.h"
#include "expr/locator.h"
#include "expr/multiplayer_client.h"
#include "model/component_keys.h"
#include "model/globals.h"
#include "model/scene_services.h"
#include "platform/system/messages.h"

#include <cmath>
#include <limits>

namespace {

constexpr const char* kSoundErrorTitle = "Sound Definition Error";

// Truncated toward zero, saturated; NaN gives 0.
int32_t TruncateInt32(double value) {
    // Casting NaN or an out-of-range double to an integer is undefined in C++, so these cases
    // return before the cast.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

uint32_t TruncateUint32(double value) {
    if (std::isnan(value) || value <= 0.0) return 0;
    if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

// NaN differs from 0.0, so it counts as set.
uint8_t Flag(double value) { return value != 0.0 ? 1 : 0; }

void SetVector(float (&out)[3], const Vector3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vector3 GetVector(const float (&in)[3]) { return {in[0], in[1], in[2]}; }

}  // namespace

Sound::Sound(const std::string& sectionName, const std::string& dataFilePath) : BaseComponent(dataFilePath, sectionName) {
    SoundFilePath = LocateDataFile(ReadComponentText(*this, "SoundFile", "default.wav"), dataFilePath);
    positionX_ = ReadComponentExpression(*this, "PositionX", "0.0");
    positionY_ = ReadComponentExpression(*this, "PositionY", "0.0");
    positionZ_ = ReadComponentExpression(*this, "PositionZ", "0.0");
    orientationX_ = ReadComponentExpression(*this, "OrientationX", "0.0");
    orientationY_ = ReadComponentExpression(*this, "OrientationY", "0.0");
    orientationZ_ = ReadComponentExpression(*this, "OrientationZ", "0.0");
    insideConeAngle_ = ReadComponentExpression(*this, "InsideConeAngle", "360.0");
    outsideConeAngle_ = ReadComponentExpression(*this, "OutsideConeAngle", "360.0");
    coneOutsideVolume_ = ReadComponentExpression(*this, "ConeOutsideVolume", "0.0");
    volume_ = ReadComponentExpression(*this, "Volume", "0.0");
    frequency_ = ReadComponentExpression(*this, "Frequency", "8000.0");
    duration_ = ReadComponentExpression(*this, "Duration", "1.0");
    looping_ = ReadComponentExpression(*this, "Looping", "1.0");
    on_ = ReadComponentExpression(*this, "On", "1.0");
    off_ = ReadComponentExpression(*this, "Off", "0.0");

    WaveSound wave;
    // By now every expression is built, so a sound that returns here can still be updated; it just
    // has no buffer.
    if (LoadWaveFile(SoundFilePath, wave) != kWaveOk) {
        ShowMessageBox("Bad wave file or file too big to fit in memory", kSoundErrorTitle);
        return;
    }
    Format = wave.format;
    WaveDataSize = wave.data.size();
    if (!SoundDeviceObject) return;
    SoundBuffer = SoundDeviceObject->CreateBuffer(wave);
    if (!SoundBuffer) ShowMessageBox("Unable to create sound buffer", kSoundErrorTitle);
}

Sound::~Sound() {
    // SoundTable holds plain pointers; an entry left behind would make RecordedSound return a
    // destroyed sound.
    for (Sound*& entry : SoundTable)
        if (entry == this) entry = nullptr;
}

void Sound::Update(const Matrix& world, const Matrix& rotation, bool send) {
    const Vector3 localPosition{EvaluateAsFloat(*positionX_), EvaluateAsFloat(*positionY_), EvaluateAsFloat(*positionZ_)};
    const Vector3 localOrientation{EvaluateAsFloat(*orientationX_), EvaluateAsFloat(*orientationY_),
                                   EvaluateAsFloat(*orientationZ_)};
    const double volume = volume_->Evaluate();
    double frequency = frequency_->Evaluate();
    duration_->Evaluate();
    const double looping = looping_->Evaluate();
    const double on = on_->Evaluate();
    const double off = off_->Evaluate();

    // The world matrix also moves the point; the cone direction takes just the rotation, or the
    // instance's place would be added to it.
    const Vector3 position = Vec3TransformCoord(localPosition, world);
    const Vector3 orientation = Vec3TransformCoord(localOrientation, rotation);

    // Doppler shift by the rate at which the camera's distance to its target changes. A
    // frame without time (the first, or a paused clock) shifts nothing.
    const float distance = CurrentModelScene ? CurrentModelScene->CameraTargetDistance() : 0.0f;
    if (!lastDistance_) lastDistance_ = distance;
    const double rate = FrameDeltaSeconds > 0.0 ? (distance - *lastDistance_) / FrameDeltaSeconds : 0.0;
    // Stored even when no time passed, so a camera move during a pause does not become a shift on
    // the next running frame.
    lastDistance_ = distance;
    // With a frequency of 8000 and a distance that grew by 3.377 in 0.1 seconds, the rate is
    // 33.77, a tenth of the speed of sound, and 7200 remains.
    frequency = frequency - frequency * rate / kSpeedOfSound;

    ReceivedSoundState state;
    state.values[kSoundFrequency] = TruncateInt32(frequency);
    state.values[kSoundVolume] = TruncateInt32(volume);
    if (SoundBuffer) {
        SoundBuffer->SetFrequency(state.values[kSoundFrequency]);
        SoundBuffer->SetVolume(state.values[kSoundVolume]);
    }
    const uint32_t inside = TruncateUint32(insideConeAngle_->Evaluate());
    const uint32_t outside = TruncateUint32(outsideConeAngle_->Evaluate());
    // ApplyState casts these back to uint32_t, so the angles survive the signed slots.
    state.values[kSoundInsideConeAngle] = static_cast<int32_t>(inside);
    state.values[kSoundOutsideConeAngle] = static_cast<int32_t>(outside);
    state.values[kSoundConeOutsideVolume] = TruncateInt32(coneOutsideVolume_->Evaluate());
    SetVector(state.vectors[kSoundPosition], position);
    SetVector(state.vectors[kSoundConeOrientation], orientation);
    state.flags[kSoundOn] = Flag(on);
    state.flags[kSoundOff] = Flag(off);
    state.flags[kSoundLooping] = Flag(looping);

    if (SoundBuffer) {
        SoundBuffer->SetConeAngles(inside, outside);
        SoundBuffer->SetConeOutsideVolume(state.values[kSoundConeOutsideVolume]);
        SoundBuffer->SetPosition(position);
        // The velocity is the movement since the previous update, not divided by time.
        if (!lastPosition_) lastPosition_ = position;
        const Vector3 velocity = position - *lastPosition_;
        lastPosition_ = position;
        SetVector(state.vectors[kSoundVelocity], velocity);
        SoundBuffer->SetVelocity(velocity);
        SoundBuffer->SetConeOrientation(orientation);
        if (on != 0.0 && !Playing) {
            SoundBuffer->Play(looping != 0.0);
            Playing = 1;
        }
        // Tested after the start, so with On and Off both set the buffer is started and stopped in
        // the same update.
        if (off != 0.0 && Playing) {
            SoundBuffer->Stop();
            Playing = 0;
        }
    }
    LocallyDriven = 1;
    lastState_ = state;

    if (send) MultiplayerClient->SendSoundState(state);
    if (RecordingState == 1 && CurrentSoundRecorder && !CurrentSoundRecorder->RecordSound(SoundIndex, state)) {
        ShowMessageBox("Please stop your Recording", "System Memory Overflow");
        // Leaving state 1 keeps the sounds updated after this one from recording, so the message
        // is not repeated for each.
        RecordingState = 0;
    }
}

// Needs a buffer, which PlayEntry checks first. The numbers are used as received: Update has
// already applied the Doppler shift and the transforms to the states it sends or records.
void Sound::ApplyState(const ReceivedSoundState& state) {
    SoundBuffer->SetFrequency(state.values[kSoundFrequency]);
    SoundBuffer->SetVolume(state.values[kSoundVolume]);
    SoundBuffer->SetConeAngles(static_cast<uint32_t>(state.values[kSoundInsideConeAngle]),
                               static_cast<uint32_t>(state.values[kSoundOutsideConeAngle]));
    SoundBuffer->SetConeOutsideVolume(state.values[kSoundConeOutsideVolume]);
    SoundBuffer->SetPosition(GetVector(state.vectors[kSoundPosition]));
    SoundBuffer->SetVelocity(GetVector(state.vectors[kSoundVelocity]));
    SoundBuffer->SetConeOrientation(GetVector(state.vectors[kSoundConeOrientation]));
    if (state.flags[kSoundOn] && !Playing) {
        SoundBuffer->Play(state.flags[kSoundLooping] != 0);
        Playing = 1;
    }
    if (state.flags[kSoundOff] && Playing) {
        SoundBuffer->Stop();
        Playing = 0;
    }
}

void Sound::PlayEntry(const ReceivedSoundState& state, uint16_t owner) {
    if (!SoundBuffer || LocallyDriven) return;
    // 0xFFFF means unclaimed. If 3 claims the sound first, an entry from 7 is dropped by the next
    // test until the owner is set anew.
    if (OwnerId == 0xFFFF) OwnerId = owner;
    if (OwnerId != owner) return;
    ApplyState(state);
}

void Sound::Stop() {
    if (!Playing) return;
    if (SoundBuffer) SoundBuffer->Stop();
    Playing = 0;
}

void NumberSound(Sound& sound) {
    // During playback the place in the load order is the link to the recording: the third sound
    // counted gets number 2 and answers to recorded index 2. Sounds must therefore be numbered in
    // the same order as when they were recorded.
    const int32_t number = SoundCount;
    if (RecordingState == 2) {
        if (number >= 0 && number < kSoundTableSize) SoundTable[number] = &sound;
    } else {
        sound.SoundIndex = number;
    }
    // Sounds beyond the table are still counted; the test keeps the count from overflowing.
    if (number < std::numeric_limits<int32_t>::max()) SoundCount = number + 1;
}

Sound* RecordedSound(int32_t index) {
    // With five sounds counted, index 5 gives null. A slot within the range can be null too, once
    // its sound is destroyed or when it was numbered outside playback.
    if (index < 0 || index >= kSoundTableSize || index >= SoundCount) return nullptr;
    return SoundTable[index];
}

// Destroys no sound, as the table does not own them. It has to run before the first NumberSound of
// a load, or the numbers go on from the previous scene.
void ResetSoundRegistry() {
    for (Sound*& entry : SoundTable) entry = nullptr;
    SoundCount = 0;
}
