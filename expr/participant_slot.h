#pragma once
// What the multiplayer client keeps per participant and what it knows of the parts of the
// player's own aircraft: the records that pose another player's aircraft (a remote model
// instance reads its participant's slot) and that carry the state of single parts.
//
// The network client copies received packets into a queue that the main thread drains,
// so the slots are written and read on the main thread only.
//
// Records sent over the network are byte-packed by the network code, not here.

#include "platform/math/math3d.h"

#include <cstdint>

// Part records per aircraft: part indexes (a 3D object's index in its model) must lie
// below this; an index of kPartStateCount or more names no record.
constexpr int32_t kPartStateCount = 32;

// One part (3D object) of an aircraft.
struct PartState {
    uint8_t visible = 1;
    uint8_t shadow = 1;
    double lightingFactor = 1.0;
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};  // radians
    float position[3] = {0.0f, 0.0f, 0.0f};
    float colour[3] = {1.0f, 1.0f, 1.0f};
    double lastSendTime = 0.0;      // seconds
    double lastFullSendTime = 0.0;  // seconds
    uint8_t fullStateSent = 0;
};

// The sound state a participant last reported for its aircraft's first sound (also what
// the own aircraft's first sound reports): frequency, volume, inside and outside cone
// angle, cone outside volume; position, velocity, cone orientation; on, off, looping.
struct ReceivedSoundState {
    int32_t values[5] = {};
    float vectors[3][3] = {};
    uint8_t flags[3] = {};
};

// One participant slot of the client: the last two reported states of its aircraft, with
// the times they were sent and received, its part records and its sound state.
struct ClientThing {
    Vector3 centreOfGravity;  // body coordinates
    Quaternion orientation;
    Vector3 position;         // world position of the centre of gravity
    double receiveTime = 0.0;  // seconds, ParticipantClockSeconds
    double senderTime = 0.0;   // seconds, the sender's clock
    Quaternion previousOrientation;
    Vector3 previousPosition;
    double previousReceiveTime = 0.0;
    double previousSenderTime = 0.0;
    // Reported states, counted up to 2 by the client; a reader sets it to 0 when the timing
    // of the last two states cannot be used.
    int32_t updateCount = 0;
    uint8_t updated = 0;  // at least one state has been reported
    PartState parts[kPartStateCount];
    ReceivedSoundState sound;
    uint32_t identifier = 0;  // the low 16 bits name the participant's sounds
};

// The clock of received states: the program clock in whole milliseconds, converted to a
// single-precision float and multiplied by the single-precision 0.001.
double ParticipantClockSeconds();
// Test hook: replaces the program clock under ParticipantClockSeconds (seconds); nullptr
// restores it. Any thread may read the clock (the network thread stamps arrivals).
void SetParticipantClockSource(double (*source)());

// Where a participant's aircraft stands now, from its slot: the last reported position and
// orientation of its centre of gravity while fewer than two states are reported, else
// extrapolated along the velocity and turning between the last two reports for the time
// since the last one arrived. Timing that cannot be used (no time between the two reports,
// or now before the last one arrived) restarts the count and gives the last report.
// now: the clock of the slot's receive times. The one rule for every reader (the scene's
// remote instances and the views on other players).
struct RemotePose {
    Vector3 position;
    Quaternion orientation;
};
RemotePose ExtrapolateRemotePose(ClientThing& slot, double now);
