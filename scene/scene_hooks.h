#pragma once
// What the scene's frame step needs of the sound device, the views on other players and
// the flight recorder. Each is a small interface that the owning part of the program
// implements and installs; while none is installed the scene goes on without it.

#include "platform/math/math3d.h"

#include <cstdint>
#include <string>

class ModelSpawn;

// The 3-D sound listener. The frame step sets orientation, position and velocity (world
// axes, left-handed, y up) and then commits them, once per frame.
class Listener3D {
public:
    virtual ~Listener3D() = default;
    virtual void SetOrientation(const Vector3& front, const Vector3& top) = 0;
    virtual void SetPosition(const Vector3& position) = 0;
    virtual void SetVelocity(const Vector3& velocity) = 0;
    virtual void CommitDeferredSettings() = 0;
};

// A listener that does nothing, for runs without a sound device.
class SilentListener final : public Listener3D {
public:
    void SetOrientation(const Vector3&, const Vector3&) override {}
    void SetPosition(const Vector3&) override {}
    void SetVelocity(const Vector3&) override {}
    void CommitDeferredSettings() override {}
};

// The view on another participant that the camera looks at while FollowParticipant is set.
class FollowedPlayerView {
public:
    virtual ~FollowedPlayerView() = default;
    // The participant's extrapolated position now (world coordinates).
    virtual Vector3 ViewedPosition() = 0;
    // The status line while the participant is followed ("Status:Looking at Player " and
    // the participant's name).
    virtual std::string StatusText() = 0;
    // The scene's instance of the participant's aircraft, or null while it has none.
    virtual ModelSpawn* CurrentState() = 0;
    // The participant's four stick positions (left X, left Y, right X, right Y); unchanged
    // while none are known.
    virtual void StickValues(int32_t& leftX, int32_t& leftY, int32_t& rightX, int32_t& rightY) {
        (void)leftX, (void)leftY, (void)rightX, (void)rightY;
    }
};

// The flight recorder, as far as the listener goes.
class ListenerRecorder {
public:
    virtual ~ListenerRecorder() = default;
    // Writes one listener entry (front, position, velocity). False when the entry could
    // not be made (out of memory): the scene then stops the recording.
    virtual bool RecordListener(const Vector3& front, const Vector3& position, const Vector3& velocity) = 0;
};

// The flight recorder, as far as the drawing goes: each frame's header (written before
// anything of the frame is drawn) and each placement of a mesh or grid. A false result
// means the entry could not be made (out of memory): the caller then shows "Please stop
// your Recording" and stops the recording.
class DrawRecorder {
public:
    virtual ~DrawRecorder() = default;
    virtual bool RecordFrameHeader(const Matrix& viewMatrix, double clockSeconds) = 0;
    // world: the placed object's world matrix; recordNumber: the object's recording number;
    // flag: the mesh's shadow switch, 0 for grids and shapes.
    virtual bool RecordMesh(const Matrix& world, int32_t recordNumber, uint8_t flag) = 0;
};

extern Listener3D* SoundListener;            // null: no sound device
extern FollowedPlayerView* PlayerViews;      // null: no views on other players
extern ListenerRecorder* CurrentListenerRecorder;  // null: nothing records listener entries
extern DrawRecorder* CurrentRecording;             // null: nothing records placements
