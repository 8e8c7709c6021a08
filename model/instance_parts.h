#pragma once
// What a model instance needs of the model's visible and audible components: its 3D
// objects (drawing), its views (the camera of the flown instance) and its sounds. The
// scene layer loads those components and hands them to the model (Model::Objects3D,
// Views, Sounds) behind these interfaces; tests use doubles.

#include "expr/participant_slot.h"
#include "platform/math/math3d.h"

#include <cstdint>

class Device;  // platform/render/device.h

class InstanceObject3D {
public:
    virtual ~InstanceObject3D() = default;

    // The object's place among the model's 3D objects (its list position): the number of
    // its part record in a participant slot.
    virtual int32_t IndexInModel() const = 0;

    // Draws the object in one drawing pass at the instance's world matrix. partState is
    // the participant's record of this part for another player's aircraft (null
    // otherwise); isPlayer is set for the flown instance.
    virtual void Render(Device* device, const Matrix& world, uint8_t pass, uint8_t fogOff,
                        const PartState* partState, bool isPlayer) = 0;

    // The world box of the object as drawn last.
    virtual Vector3 WorldBoundsMin() const = 0;
    virtual Vector3 WorldBoundsMax() const = 0;
};

class InstanceView {
public:
    virtual ~InstanceView() = default;
    // The camera of the view for an instance at this world matrix and rotation.
    virtual void GetView(const Matrix& world, const Matrix& rotation, Vector3& eye, Vector3& target,
                         Vector3& up) = 0;
};

class InstanceSound {
public:
    virtual ~InstanceSound() = default;

    // Follows the instance once per frame; send: the sound reports its state to the
    // multiplayer client (the first sound of the flown instance).
    virtual void Update(const Matrix& world, const Matrix& rotation, bool send) = 0;
    // Plays what another participant reported for its aircraft's sound.
    virtual void PlayEntry(const ReceivedSoundState& state, uint16_t owner) = 0;
    virtual void Stop() = 0;
    // The participant whose reports the sound plays (0xFFFF: none).
    virtual void SetOwnerIdentifier(uint16_t owner) = 0;
    // Whether the flown instance drives the sound.
    virtual void SetLocallyDriven(bool driven) = 0;
};
