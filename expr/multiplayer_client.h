#pragma once
// What the flown model instance and its parts tell the multiplayer client. The network
// client implements PlayerStateSender and sets MultiplayerClient while it runs; until then
// (and in tests) it points at a sender that does nothing. Main thread only.

#include "expr/participant_slot.h"

#include <cstdint>

class PlayerStateSender {
public:
    virtual ~PlayerStateSender() = default;

    // The own aircraft's state: centre of gravity (body coordinates), orientation and
    // position of the centre of gravity. The client sends at most once per update period.
    virtual void SendPosition(const Vector3& centreOfGravity, const Quaternion& orientation,
                              const Vector3& position) = 0;
    // The state of one part of the own aircraft; part indexes of kPartStateCount or more
    // are ignored.
    virtual void SendPartState(int32_t partIndex, uint8_t visible, uint8_t shadow, double lightingFactor,
                               const float (&scale)[3], const float (&rotation)[3], const float (&position)[3],
                               float red, float green, float blue) = 0;
    // The visibility of one part of the own aircraft.
    virtual void SendPartFlag(int32_t partIndex, uint8_t visible) = 0;
    // The state of the own aircraft's first sound, after every update of it.
    virtual void SendSoundState(const ReceivedSoundState& state) = 0;
};

// Sends nothing.
class SilentStateSender final : public PlayerStateSender {
public:
    void SendPosition(const Vector3&, const Quaternion&, const Vector3&) override {}
    void SendPartState(int32_t, uint8_t, uint8_t, double, const float (&)[3], const float (&)[3],
                       const float (&)[3], float, float, float) override {}
    void SendPartFlag(int32_t, uint8_t) override {}
    void SendSoundState(const ReceivedSoundState&) override {}
};

// Never null: the silent sender while no client runs.
extern PlayerStateSender* MultiplayerClient;
