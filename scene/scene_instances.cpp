// The scene's model instances: making them, stepping them, asking them, and removing them
// with every reference to them.

#include "expr/current_instance.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "scene/globals.h"
#include "scene/scene.h"
#include "scene/view_camera.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsFiniteVector(const Vector3& v) { return IsFinite(v); }

}  // namespace

ModelSpawn* Scene::SpawnModel(Model* model, const Vector3& position, const Vector3& speed, const Vector3& rotation,
                              const Vector3& rotationSpeed, bool flown) {
    return MakeInstance(model, position, speed, rotation, rotationSpeed, flown, false);
}

ModelSpawn* Scene::SpawnCopy(Model* model, const Vector3& position, const Vector3& speed, const Vector3& rotation,
                             const Vector3& rotationSpeed) {
    return MakeInstance(model, position, speed, rotation, rotationSpeed, false, true);
}

ModelSpawn* Scene::MakeInstance(Model* model, const Vector3& position, const Vector3& speed, const Vector3& rotation,
                                const Vector3& rotationSpeed, bool flown, bool copy) {
    if (!model) return nullptr;
    // The instance's user variables take their initial values as it is made: what they
    // spawn waits until it is in the list (MakeQueuedSpawns).
    makingInstance_ = true;
    ModelSpawn& e = instances.emplace_back(model);
    makingInstance_ = false;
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
    if (copy) {
        e.copyNumber = static_cast<uint32_t>(workByCopy_.size());
        workByCopy_.push_back(0.0);
    }
    if (!e.windPlacements.empty()) AddWindyInstance(e);
    spawnedSincePlacing_.push_back(&e);
    // Turned about x first, then y, then z (row vectors: body axes into world axes).
    e.rotation = MatrixRotationX(rotation.x) * MatrixRotationY(rotation.y) * MatrixRotationZ(rotation.z);
    e.startRotation = rotation;
    e.angularVelocity = e.startAngularVelocity = rotationSpeed;
    e.isRemote = 0;
    MakeQueuedSpawns();
    lastSpawned = &e;
    return &e;
}

void Scene::QueueSpawn(int32_t slot, const SpawnVector& position, const SpawnVector& speed,
                       const SpawnVector& rotation, const SpawnVector& rotationSpeed) {
    queuedSpawns_.push_back({slot, position, speed, rotation, rotationSpeed});
}

void Scene::MakeQueuedSpawns() {
    if (makingQueuedSpawns_ || queuedSpawns_.empty()) return;
    makingQueuedSpawns_ = true;
    // One after the other, each through the checks of a spawn; an instance made here queues
    // its own spawns behind the others (by index: the queue grows meanwhile). Once the limit
    // or the budget refuses, nothing more is made, so nothing more is queued.
    for (size_t i = 0; i < queuedSpawns_.size(); ++i) {
        const QueuedSpawn spawn = queuedSpawns_[i];
        spawnTarget_.SpawnModel(spawn.slot, spawn.position, spawn.speed, spawn.rotation, spawn.rotationSpeed);
    }
    queuedSpawns_.clear();
    makingQueuedSpawns_ = false;
}

void Scene::NumberCopies() {
    uint32_t number = 0;
    for (ModelSpawn& instance : instances)
        if (instance.copyNumber != 0) instance.copyNumber = ++number;
    copiesAtStepStart_ = number;
    workByCopy_.assign(number + 1, 0.0);
    frameStepWork_ = 0.0;
    unsteppedCopiesRemoved_ = false;
}

void Scene::CountWork(const ModelSpawn& asked, double work) { CountWorkOfCopy(asked.copyNumber, work); }

void Scene::CountWorkOfCopy(uint32_t askedCopyNumber, double work) {
    const uint32_t asking = steppingInstance_ ? steppingInstance_->copyNumber : 0;
    workByCopy_[std::max(asking, askedCopyNumber)] += work;
    frameStepWork_ += work;
}

void Scene::RemoveUnsteppedCopies(std::list<ModelSpawn>::iterator stepped) {
    unsteppedCopiesRemoved_ = true;
    for (auto it = std::next(stepped); it != instances.end();) {
        if (it->copyNumber > copiesAtStepStart_) {
            it = EraseInstance(it);
            ++copiesRemoved;
        } else {
            ++it;
        }
    }
}

void Scene::RemoveCopiesPastTheBudget() {
    if (!broadPhase) return;
    // Until the budget is passed the copies may do all of it; from then on the held work.
    const double work = frameStepWork_;
    const uint64_t allowed = spawnTarget_.QueryBudgetSpent() ? kRunawayCopiesWork : kSpawnQueryBudget;
    if (!(work > static_cast<double>(allowed))) return;
    // A test's work went to the newer of its two instances' numbers: without the copies from
    // number `first` on, the rest would have done the work of the numbers below it. They are
    // kept to half the held work, so that their next frames, in which they move on (and in
    // which copies made during this one ask about all the others from the start), stay
    // within it.
    constexpr double kKept = static_cast<double>(kRunawayCopiesWork) / 2.0;
    size_t first = 1;
    double kept = workByCopy_[0];
    while (first < workByCopy_.size() && kept + workByCopy_[first] <= kKept) kept += workByCopy_[first++];
    if (first >= workByCopy_.size()) return;  // no copy did any of it
    spawnTarget_.SpendQueryBudget(work, std::string(), std::string());
    for (auto it = instances.begin(); it != instances.end();) {
        if (it->copyNumber >= first) {
            it = EraseInstance(it);
            ++copiesRemoved;
        } else {
            ++it;
        }
    }
}

bool Scene::TestInstance(ModelSpawn& instance, const Vector3& centre, double radius, bool includeRemote) {
    CurrentModelInstance = &instance;
    if (instance.collisionAsker) return false;
    if (instance.isRemote && !includeRemote) return false;
    instance.PlaceCollidersIfNew();  // spawned during this frame step
    colliderSphereTests += instance.colliders.size();
    CountWork(instance, static_cast<double>(instance.colliders.size()));
    return instance.HitTest(centre, radius);
}

bool Scene::InstanceHit(const Vector3& centre, double radius, bool includeRemote) {
    if (!broadPhase) {
        for (ModelSpawn& instance : instances)
            if (TestInstance(instance, centre, radius, includeRemote)) return true;
        return false;
    }
    // Instances spawned since the frame step's placement join the grid once placed, in list
    // order: up to the first one that is not placed yet.
    for (; firstUnfiled_ < spawnedSincePlacing_.size(); ++firstUnfiled_) {
        ModelSpawn* const instance = spawnedSincePlacing_[firstUnfiled_];
        if (!instance) continue;
        if (!instance->collidersPlaced) break;
        FileColliderBound(*instance);
    }
    // Testing a placed instance changes nothing, so the order of these does not matter. The
    // bounds that the grid looked at but whose instances are not tested (too far, or after a
    // hit) cost their looking.
    const std::vector<uint32_t>& near = colliderGrid_.Near(centre, radius);
    for (uint32_t i : colliderGrid_.Passed()) CountWorkOfCopy(gridCopyNumbers_[i], kPassedBoundWork);
    for (size_t k = 0; k < near.size(); ++k) {
        ModelSpawn* const instance = gridInstances_[near[k]];
        if (!instance || !TestInstance(*instance, centre, radius, includeRemote)) continue;
        for (size_t rest = k + 1; rest < near.size(); ++rest)
            CountWorkOfCopy(gridCopyNumbers_[near[rest]], kPassedBoundWork);
        return true;
    }
    for (ModelSpawn* instance : unboundedInstances_)
        if (TestInstance(*instance, centre, radius, includeRemote)) return true;
    // The rest in list order, as each is placed when first tested (which may spawn more: by
    // index, the list may grow).
    for (size_t i = firstUnfiled_; i < spawnedSincePlacing_.size(); ++i)
        if (spawnedSincePlacing_[i] && TestInstance(*spawnedSincePlacing_[i], centre, radius, includeRemote))
            return true;
    return false;
}

bool Scene::ColliderBoundOf(const ModelSpawn& instance, SphereGrid::Bound& bound) {
    // Around the first centre: by the triangle inequality a point farther than
    // |c - first| + r from the first centre, for every sphere (c, r), touches none.
    bound.centre = instance.colliders.front().worldCentre;
    bound.radius = 0.0;
    bool bounded = IsFiniteVector(bound.centre);
    for (const ColliderSphere& sphere : instance.colliders) {
        const Vector3& c = sphere.worldCentre;
        const double x = static_cast<double>(c.x) - bound.centre.x, y = static_cast<double>(c.y) - bound.centre.y,
                     z = static_cast<double>(c.z) - bound.centre.z;
        const double reach = std::sqrt(x * x + y * y + z * z) + sphere.radius;
        if (!std::isfinite(reach)) bounded = false;
        if (reach > bound.radius) bound.radius = reach;
    }
    return bounded;
}

void Scene::FileColliderBound(ModelSpawn& instance) {
    // An instance without spheres is never hit.
    if (instance.colliders.empty()) return;
    SphereGrid::Bound bound;
    if (!ColliderBoundOf(instance, bound)) {
        unboundedInstances_.push_back(&instance);
        return;
    }
    colliderGrid_.Add(bound);
    gridInstances_.push_back(&instance);
    gridCopyNumbers_.push_back(instance.copyNumber);
}

void Scene::UpdateInstanceColliders() {
    gridInstances_.clear();
    gridCopyNumbers_.clear();
    unboundedInstances_.clear();
    spawnedSincePlacing_.clear();
    firstUnfiled_ = 0;
    std::vector<SphereGrid::Bound> bounds;
    bounds.reserve(instances.size());
    for (ModelSpawn& instance : instances) {
        instance.UpdateColliders();
        if (instance.colliders.empty()) continue;
        SphereGrid::Bound bound;
        if (!ColliderBoundOf(instance, bound)) {
            unboundedInstances_.push_back(&instance);
            continue;
        }
        bounds.push_back(bound);
        gridInstances_.push_back(&instance);
        gridCopyNumbers_.push_back(instance.copyNumber);
    }
    colliderGrid_.Build(bounds);
}

void Scene::StepInstances(double dt) {
    // Instances that the step spawns are appended and stepped in this same loop. An
    // instance's wind zones move with every sub-step of its update: meanwhile the wind query
    // asks them whatever the grid says, and afterwards their bounds move.
    for (auto it = instances.begin(); it != instances.end();) {
        ModelSpawn& instance = *it;
        CurrentModelInstance = &instance;
        steppingInstance_ = &instance;
        movingWindRank_ = WindRankOf(instance);
        const bool alive = instance.Update(dt);
        if (movingWindRank_ != kNoWindRank) MoveWindZoneBounds(movingWindRank_);
        movingWindRank_ = kNoWindRank;
        steppingInstance_ = nullptr;
        if (!alive) {
            it = EraseInstance(it);
            continue;
        }
        if (instance.isPlayer) FollowFlownInstance(instance);
        // Past the spawn budget the copies that this step made and has not stepped yet go
        // before they add their work.
        if (!unsteppedCopiesRemoved_ && broadPhase && frameStepWork_ > static_cast<double>(kSpawnQueryBudget)) {
            spawnTarget_.SpendQueryBudget(frameStepWork_, std::string(), instance.model->dataFilePath);
            RemoveUnsteppedCopies(it);
        }
        ++it;
    }
}

void Scene::FollowFlownInstance(ModelSpawn& instance) {
    // A flown model without a view of its own (one that took the place of a model whose view
    // was shown) hands the camera back to the ground viewer, which keeps looking at it.
    if (!groundViewer && !instance.HasView()) groundViewer = 1;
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
    std::replace(gridInstances_.begin(), gridInstances_.end(), instance, static_cast<ModelSpawn*>(nullptr));
    std::erase(unboundedInstances_, instance);
    std::replace(spawnedSincePlacing_.begin(), spawnedSincePlacing_.end(), instance, static_cast<ModelSpawn*>(nullptr));
    ForgetWindyInstance(*instance);
    if (mainInstance == instance) mainInstance = nullptr;
    if (flownInstance == instance) flownInstance = nullptr;
    if (lastSpawned == instance) lastSpawned = nullptr;
    if (steppingInstance_ == instance) steppingInstance_ = nullptr;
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
    colliderGrid_.Build({});
    gridInstances_.clear();
    gridCopyNumbers_.clear();
    unboundedInstances_.clear();
    spawnedSincePlacing_.clear();
    firstUnfiled_ = 0;
    windyInstances_.clear();
    windyRanks_.clear();
    windZoneRanks_.clear();
    windGrid_.Build({});
    while (!instances.empty()) EraseInstance(instances.begin());
}

void Scene::RemoveInstancesOf(const Model* model) {
    for (auto it = instances.begin(); it != instances.end();) it = it->model == model ? EraseInstance(it) : std::next(it);
}
