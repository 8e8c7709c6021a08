#pragma once
// What a model instance needs of the model's views (the camera of the flown instance) and
// sounds. The scene layer loads those components and hands them to the model (Model::Views,
// Sounds) behind these interfaces; tests use doubles. The 3D objects are ModelObject3D
// (model_object3d.h).

#include "expr/participant_slot.h"
#include "platform/math/math3d.h"

#include <cstdint>

class Device;  // platform/render/device.h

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
