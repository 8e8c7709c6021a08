// The ground viewer's camera: the camera keys F4 to F9, the automatic orbit around a model
// at rest, the crash examination, the lowest eye height, and the 3-D sound listener that
// goes with the camera.
//
// The keys act in a frame around the point looked at (the target, or the followed player):
// its origin is that point, its x axis points to the eye and its y axis up, so the eye is
// (d, 0, 0) in it. Turning about the frame's y axis orbits the eye, turning about its z
// axis raises or lowers it, and scaling x zooms.

#include "expr/globals.h"
#include "model/frame_matrix.h"
#include "model/globals.h"
#include "platform/system/messages.h"
#include "platform/window/key_map.h"
#include "scene/globals.h"
#include "scene/scene.h"
#include "scene/scene_hooks.h"

#include <cmath>

double ThrottleChannelValue();

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kKeyRate = 120 * kDegreesToRadians;  // radians per second
constexpr float kZoomFactor = 0.9f;                   // per step
constexpr float kAutoOrbitSpeedLimit = 0.05f;  // m/s
constexpr double kAutoOrbitThrottleLimit = 0.07;
constexpr float kListenerVelocityFactor = 10.0f;

// How far Zoom Out may take the eye (see kFarthestZoomOutDistance).
double FarthestZoomOutDistance() {
    const double maxEyeDist = ZoomActiveDistanceDefault;
    if (!(maxEyeDist <= kFarthestZoomOutDistance)) return kFarthestZoomOutDistance;  // also NaN
    return maxEyeDist < kNearestEyeDistance ? kNearestEyeDistance : maxEyeDist;
}

// The camera frame around the point looked at, and the eye in it.
struct CameraFrame {
    Matrix toFrame;
    Matrix fromFrame;
    Vector3 local;  // the eye in frame coordinates

    Vector3 World() const { return Vec3TransformCoord(local, fromFrame); }
};

enum class EyeHeight { Follows, Kept };

// The camera keys in the order they act; each moves the eye from where the previous left it.
enum class KeyAction { OrbitLeft, OrbitRight, Raise, Lower, ZoomIn, ZoomOut };
struct CameraKey {
    int key;
    KeyAction action;
};
constexpr CameraKey kCameraKeys[] = {
    {vk::F(6), KeyAction::OrbitLeft}, {vk::F(7), KeyAction::OrbitRight}, {vk::F(8), KeyAction::Raise},
    {vk::F(9), KeyAction::Lower},     {vk::F(4), KeyAction::ZoomIn},     {vk::F(5), KeyAction::ZoomOut},
};

}  // namespace

void Scene::MoveCamera(double dt) {
    if (!ListenerLastEyeSet) {
        ListenerLastEye = eye;
        ListenerLastEyeSet = 1;
    }

    const Vector3 lookedAt = FollowParticipant && PlayerViews ? PlayerViews->ViewedPosition() : target;
    CameraFrame frame;
    frame.toFrame = BuildFrameMatrix(lookedAt, eye, lookedAt + Vector3{0.0f, 1.0f, 0.0f});
    // A frame that cannot be inverted (no finite point looked at) leaves the eye where it is.
    const bool frameUsable = IsFinite(lookedAt) && MatrixInverse(frame.toFrame, frame.fromFrame);
    frame.local = Vec3TransformCoord(eye, frame.toFrame);
    const float a = static_cast<float>(dt) * kKeyRate;

    auto place = [&](EyeHeight height) {
        if (!frameUsable) return;
        const float kept = eye.y;
        const Vector3 moved = frame.World();
        if (!IsFinite(moved)) return;
        eye = moved;
        if (height == EyeHeight::Kept) eye.y = kept;
    };
    auto orbit = [&](float angle) { frame.local = Vec3TransformCoord(frame.local, MatrixRotationY(angle)); };
    // Zooming in never brings the eye nearer than kNearestEyeDistance: the near plane would
    // cut away the model and the ground.
    auto zoomIn = [&] {
        frame.local.x = static_cast<float>(static_cast<double>(frame.local.x) * static_cast<double>(kZoomFactor));
        if (frame.local.x < kNearestEyeDistance) frame.local.x = static_cast<float>(kNearestEyeDistance);
    };

    // Zooming out stops at FarthestZoomOutDistance; an eye beyond it is left there.
    auto zoomOut = [&] {
        const double farthest = FarthestZoomOutDistance();
        const double distance = frame.local.x;
        const double out = distance / static_cast<double>(kZoomFactor);
        frame.local.x = static_cast<float>(out <= farthest ? out : (distance > farthest ? distance : farthest));
    };

    auto raise = [&](float angle) { frame.local = Vec3TransformCoord(frame.local, MatrixRotationZ(angle)); };

    for (const CameraKey& key : kCameraKeys) {
        if (KeyStates[key.key] == 0) continue;
        switch (key.action) {
            case KeyAction::OrbitLeft: orbit(a); place(EyeHeight::Kept); break;
            case KeyAction::OrbitRight: orbit(-a); place(EyeHeight::Kept); break;
            case KeyAction::Raise: raise(a); place(EyeHeight::Follows); break;
            case KeyAction::Lower: raise(-a); place(EyeHeight::Follows); break;
            case KeyAction::ZoomIn: zoomIn(); place(EyeHeight::Follows); break;
            case KeyAction::ZoomOut: zoomOut(); place(EyeHeight::Follows); break;
        }
        AutoOrbitPending = 0;
        CameraState = 3;
        if (ViewKeyPulseActive) {
            if (ViewKeyPulseFrames > 0) {
                --ViewKeyPulseFrames;
            } else {
                KeyStates[key.key] = 0;
                ViewKeyPulseActive = 0;
            }
        }
    }

    if (AutoOrbitPending) {
        orbit(-a / 10.0f);
        place(EyeHeight::Kept);
        const double throttle = ThrottleChannelValue();
        if (OrbitThrottleBaseline < -1000.0) OrbitThrottleBaseline = throttle;
        if (std::fabs(playerVelocity.x) > kAutoOrbitSpeedLimit || std::fabs(playerVelocity.z) > kAutoOrbitSpeedLimit ||
            std::fabs(throttle - OrbitThrottleBaseline) > kAutoOrbitThrottleLimit) {
            AutoOrbitPending = 0;
            eye = viewerStart;
            OrbitThrottleBaseline = -1001.0;
        }
    }

    // The crash zoom ends nearer than the viewer stood from the flown model's start, or where
    // Zoom In stops (a viewer that stood at the model, as at a hand launch, is never nearer
    // than kNearestEyeDistance).
    if (CameraState == 1) {
        zoomIn();
        place(EyeHeight::Follows);
        if (Vec3Length(eye - target) < Vec3Length(viewerStart - mainStart) ||
            static_cast<double>(frame.local.x) <= kNearestEyeDistance)
            CameraState = 2;
    }
    if (CameraState == 2) {
        orbit(-a / 10.0f);
        place(EyeHeight::Kept);
    }
    if (CrashLatched && CrashExamination && CameraState == 0) CameraState = 1;

    if (eye.y < kMinimumEyeHeight) eye.y = kMinimumEyeHeight;
    MoveListener(dt);
}

void Scene::MoveListener(double dt) {
    // An eye on its target has no direction: the listener keeps facing the way it faced.
    const Vector3 towardsTarget = target - eye;
    if (IsFinite(towardsTarget) && Vec3LengthSq(towardsTarget) > 0.0f) listenerFront_ = Vec3Normalize(towardsTarget);
    const Vector3 front = listenerFront_;

    Vector3 velocity;
    if (std::isfinite(dt) && dt > 0.0) {
        velocity = (eye - ListenerLastEye) * (1.0f / static_cast<float>(dt)) * kListenerVelocityFactor;
        if (!IsFinite(velocity)) velocity = {};
    }
    ListenerLastEye = eye;

    if (SoundListener) {
        SoundListener->SetOrientation(front, {0.0f, 1.0f, 0.0f});
        SoundListener->SetPosition(eye);
        SoundListener->SetVelocity(velocity);
        SoundListener->CommitDeferredSettings();
    }
    if (RecordingState == 1 && CurrentListenerRecorder &&
        !CurrentListenerRecorder->RecordListener(front, eye, velocity)) {
        ShowMessageBox("Please stop your Recording", "System Memory Overflow");
        RecordingState = 0;
    }
}
