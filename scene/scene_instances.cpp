// The scene's model instances: making them, stepping them, asking them, and removing them
// with every reference to them.

#include "expr/current_instance.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "scene/globals.h"
#include "scene/scene.h"
#include "scene/view_camera.h"

#include <cmath>

namespace {

bool IsFiniteVector(const Vector3& v) { return IsFinite(v); }

}  // namespace

ModelSpawn* Scene::SpawnModel(Model* model, const Vector3& position, const Vector3& speed, const Vector3& rotation,
                              const Vector3& rotationSpeed, bool flown) {
    if (!model) return nullptr;
    ModelSpawn& e = instances.emplace_back(model);
    e.position = e.startPosition = position;
    e.velocity = e.startVelocity = speed;
    e.isPlayer = flown ? 1 : 0;
    if (flown) {
        mainInstance = flownInstance = &e;
        ZoomActiveDistanceDefault = model->MaxEyeDist;
        PlayerZoomViewDistance = model->ZoomViewDistance;
        PlayerZoomActiveDistance = model->ZoomActiveDistance;
        ShowAux1AsThrottleFlag = model->ShowAux1AsThrottle;
        LaunchThrottleThreshold = model->DeferLaunchUntilThrottleOver;
    }
    lastSpawned = &e;
    if (!e.windPlacements.empty()) windyInstances_.push_back(&e);
    // Turned about x first, then y, then z (row vectors: body axes into world axes).
    e.rotation = MatrixRotationX(rotation.x) * MatrixRotationY(rotation.y) * MatrixRotationZ(rotation.z);
    e.startRotation = rotation;
    e.angularVelocity = e.startAngularVelocity = rotationSpeed;
    e.isRemote = 0;
    return &e;
}

Vector3 Scene::InstanceWindAt(const Vector3& point) {
    // Instances without wind zones add nothing: only those with zones are asked. A zone's
    // expression may spawn an instance, which is appended here and asked in turn.
    Vector3 wind;
    for (size_t i = 0; i < windyInstances_.size(); ++i) {
        ModelSpawn* instance = windyInstances_[i];
        CurrentModelInstance = instance;
        instance->AddWindAt(point, wind);
    }
    return wind;
}

bool Scene::TestInstance(ModelSpawn& instance, const Vector3& centre, double radius, bool includeRemote) {
    CurrentModelInstance = &instance;
    if (instance.collisionAsker) return false;
    if (instance.isRemote && !includeRemote) return false;
    instance.PlaceCollidersIfNew();  // spawned during this frame step
    return instance.HitTest(centre, radius);
}

bool Scene::InstanceHit(const Vector3& centre, double radius, bool includeRemote) {
    if (!colliderBoundsValid_) {
        for (ModelSpawn& instance : instances)
            if (TestInstance(instance, centre, radius, includeRemote)) return true;
        return false;
    }
    for (const ColliderBound& bound : colliderBounds_) {
        // Beyond the bound (with room for rounding) no sphere of the instance can touch.
        if (bound.bounded) {
            const double distance = Vec3Length(centre - bound.centre);
            if (distance > (bound.radius + radius) * 1.0001 + 1e-3) continue;
        }
        if (TestInstance(*bound.instance, centre, radius, includeRemote)) return true;
    }
    auto spawnedSince = colliderBounds_.empty() ? instances.begin() : std::next(lastBounded_);
    for (; spawnedSince != instances.end(); ++spawnedSince)
        if (TestInstance(*spawnedSince, centre, radius, includeRemote)) return true;
    return false;
}

void Scene::UpdateInstanceColliders() {
    colliderBounds_.clear();
    colliderBounds_.reserve(instances.size());
    for (auto it = instances.begin(); it != instances.end(); ++it) {
        ModelSpawn& instance = *it;
        instance.UpdateColliders();
        ColliderBound bound;
        bound.instance = &instance;
        if (!instance.colliders.empty()) {
            // Around the first centre: by the triangle inequality a point farther than
            // |c - first| + r from the first centre, for every sphere (c, r), touches none.
            bound.centre = instance.colliders.front().worldCentre;
            bound.bounded = IsFiniteVector(bound.centre);
            for (const ColliderSphere& sphere : instance.colliders) {
                const double reach = static_cast<double>(Vec3Length(sphere.worldCentre - bound.centre)) + sphere.radius;
                if (!std::isfinite(reach) || !IsFiniteVector(sphere.worldCentre)) bound.bounded = false;
                if (reach > bound.radius) bound.radius = reach;
            }
        }
        colliderBounds_.push_back(bound);
        lastBounded_ = it;
    }
    colliderBoundsValid_ = true;
}

void Scene::StepInstances(double dt) {
    // Instances that the step spawns are appended and stepped in this same loop.
    for (auto it = instances.begin(); it != instances.end();) {
        ModelSpawn& instance = *it;
        CurrentModelInstance = &instance;
        const bool alive = instance.Update(dt);
        if (!alive) {
            it = EraseInstance(it);
            continue;
        }
        if (instance.isPlayer) FollowFlownInstance(instance);
        ++it;
    }
}

void Scene::FollowFlownInstance(ModelSpawn& instance) {
    if (groundViewer) {
        if (IsFiniteVector(instance.worldCg)) target = instance.worldCg;
    } else {
        Vector3 eye = viewCamera_.eye, lookAt = viewCamera_.target, up = viewCamera_.up;
        instance.ApplyView(eye, lookAt, up);
        viewCamera_ = UsableViewCamera(viewCamera_, eye, lookAt, up);
        viewEye = viewCamera_.eye;
        viewTarget = viewCamera_.target;
        viewUp = viewCamera_.up;
    }
    if (IsFiniteVector(instance.velocity)) playerVelocity = instance.velocity;
}

void Scene::ResetInstances() {
    for (ModelSpawn& instance : instances) instance.Reset();
}

bool Scene::FlownModelDefersLaunch() const {
    return flownInstance && flownInstance->model && flownInstance->model->DeferLaunchUntilThrottleOver != 0.0;
}

std::list<ModelSpawn>::iterator Scene::EraseInstance(std::list<ModelSpawn>::iterator it) {
    ModelSpawn* const instance = &*it;
    colliderBoundsValid_ = false;
    colliderBounds_.clear();
    std::erase(windyInstances_, instance);
    if (mainInstance == instance) mainInstance = nullptr;
    if (flownInstance == instance) flownInstance = nullptr;
    if (lastSpawned == instance) lastSpawned = nullptr;
    if (CurrentModelInstance == instance) CurrentModelInstance = nullptr;
    for (auto remote = remotePlayers_.begin(); remote != remotePlayers_.end();)
        remote = remote->second == instance ? remotePlayers_.erase(remote) : std::next(remote);
    return instances.erase(it);
}

void Scene::RemoveInstance(ModelSpawn* instance) {
    for (auto it = instances.begin(); it != instances.end(); ++it)
        if (&*it == instance) {
            EraseInstance(it);
            return;
        }
}

void Scene::RemoveAllInstances() {
    while (!instances.empty()) EraseInstance(instances.begin());
}

void Scene::RemoveInstancesOf(const Model* model) {
    for (auto it = instances.begin(); it != instances.end();) it = it->model == model ? EraseInstance(it) : std::next(it);
}
