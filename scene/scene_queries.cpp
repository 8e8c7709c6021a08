// The questions that models ask the scene: during their physics the wind at a point and
// whether a sphere touches anything; for their sounds the camera's distance to its target.

#include "expr/current_instance.h"
#include "scene/scene.h"

Vector3 Scene::GetWind(const Vector3& point) {
    ExpressionInstance* const asking = CurrentModelInstance;
    Vector3 wind = InstanceWindAt(point);
    // The scene's own zones see the last instance of the list as current (the asking one
    // when there is none).
    if (!instances.empty()) CurrentModelInstance = &instances.back();
    Vector3 sceneWind;
    for (SceneWind& zone : winds) zone.zone.GetWindAt(zone.placement, point, sceneWind);
    // The asking surface goes on evaluating its own expressions for its own instance.
    CurrentModelInstance = asking;
    return wind + sceneWind;
}

bool Scene::FindCollision(const Vector3& centre, double radius, bool includeRemote) {
    ExpressionInstance* const asking = CurrentModelInstance;
    const bool hit = InstanceHit(centre, radius, includeRemote);
    CurrentModelInstance = asking;
    if (hit) return true;
    for (const Collider& collider : colliders)
        if (collider.TouchesSphere(centre, radius)) return true;
    return false;
}

float Scene::CameraTargetDistance() const { return Vec3Length(target - eye); }
