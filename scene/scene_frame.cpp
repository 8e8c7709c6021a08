// The frame step: launch hold, the scene's wind zones and colliders, every instance, and
// then the camera (scene_camera.cpp). Also the reset to the start of a flight.

#include "expr/load_messages.h"
#include "expr/published_values.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model.h"
#include "scene/globals.h"
#include "scene/scene.h"

#include <cmath>

double ThrottleChannelValue() {
    const auto& throttle = ControlChannels[0];
    return throttle ? throttle->ReadValue() : 0.0;
}

bool Scene::FrameMove(double dt) {
    frameStartQueryTests_ = windZoneTests + colliderSphereTests;
    NumberCopies();  // spawning's budget is per frame step
    // The flown model waits at its start until the throttle passes the threshold: above a
    // positive threshold, or (negative threshold) below 1 + threshold.
    if (LaunchDeferred) {
        const double throttle = ThrottleChannelValue();
        const double threshold = LaunchThrottleThreshold;
        if (threshold > 0.0 ? throttle > threshold : throttle < 1.0 + threshold) LaunchDeferred = 0;
    }

    const Matrix identity = MatrixIdentity();
    for (SceneWind& zone : winds) zone.zone.Update(identity, identity, zone.placement);
    for (Collider& collider : colliders) collider.UpdateWorldPosition(identity, false);
    UpdateInstanceColliders();
    FileWindZones();

    // The camera of the previous step.
    CameraDistance = std::sqrt(Vec3LengthSq(target - eye));

    StepInstances(dt);
    RemoveCopiesPastTheBudget();
    MoveCamera(dt);
    flownModelLoad_.reset();  // the flown model's first step belonged to its load
    return true;
}

void Scene::Reset() {
    if (!flownInstance) return;
    ResetInstances();
    CrashLatched = 0;
    StatusText = "Status:Normal";
    eye = viewerStart;
    ResetControlChannelsToDefault();
    CameraState = 0;
    OrbitThrottleBaseline = -1001.0;
    LaunchDeferred = FlownModelDefersLaunch() ? 1 : 0;
}
