#include "scene/scene.h"

#include "expr/load_messages.h"
#include "model/model.h"
#include "scene/globals.h"
#include "scene/mesh_tables.h"
#include "scene/scene_messages.h"

Scene::Scene(std::string sceneFilePath) : QParmObject(std::move(sceneFilePath), std::string()) {}

Scene::~Scene() {
    flownModelLoad_.reset();  // a load whose first step never came ends here
    // Instances use their models until they are gone: the instances go before the slots.
    fovExpression.reset();
    winds.clear();
    RemoveAllInstances();
    lights.clear();
    for (auto& slot : modelSlots) slot.reset();
    mainModel = nullptr;
    ClearMaterialAndMapTables();
    renderList.clear();
    colliders.clear();

    if (CurrentScene == this) CurrentScene = nullptr;
    if (CurrentModelScene == this) CurrentModelScene = nullptr;
    if (CurrentSpawnTarget == &spawnTarget_) CurrentSpawnTarget = nullptr;
}

void Scene::MakeCurrent() {
    CurrentScene = this;
    CurrentModelScene = this;
    CurrentSpawnTarget = &spawnTarget_;
}

bool SceneSpawnTarget::HasModelInSlot(int32_t slot) const { return scene_.ModelInSlot(slot) != nullptr; }

bool SceneSpawnTarget::SpawnsMore() const {
    // Once said: past the budget for good, or at the limit while the scene is full (spawns
    // asked while an instance is made are queued and checked after it).
    if (!refusalReported_ || scene_.MakingInstance()) return true;
    return !queryBudgetSpent_ && scene_.instances.size() < kMaxSpawnedInstances;
}

void SceneSpawnTarget::SpawnModel(int32_t slot, const SpawnVector& position, const SpawnVector& speed,
                                  const SpawnVector& rotation, const SpawnVector& rotationSpeed) {
    // Inside an instance being made: made once that one is (and checked then).
    if (scene_.MakingInstance()) {
        scene_.QueueSpawn(slot, position, speed, rotation, rotationSpeed);
        return;
    }
    Model* const model = scene_.ModelInSlot(slot);
    if (scene_.instances.size() >= kMaxSpawnedInstances) {
        Refuse("Scene " + scene_.dataFilePath + ": the scene holds " + std::to_string(kMaxSpawnedInstances) +
               " model instances, the most it can hold; no further model is spawned");
        return;
    }
    // The work of the queries grows with the square of the copies heaped on one point: past
    // the budget, no more copies are made. The budget is that of the broad phase: asking
    // every instance (to compare answers) tests far more in scenes that the broad phase
    // answers cheaply, and the two ways must spawn alike.
    const double work = scene_.FrameStepWork();
    if (!queryBudgetSpent_ && scene_.broadPhase && work > static_cast<double>(kSpawnQueryBudget))
        SpendQueryBudget(work, model ? model->dataFilePath : std::string(), std::string());
    if (queryBudgetSpent_) return;
    auto vector = [](const SpawnVector& v) { return Vector3{v.x, v.y, v.z}; };
    scene_.SpawnCopy(model, vector(position), vector(speed), vector(rotation), vector(rotationSpeed));
}

void SceneSpawnTarget::SpendQueryBudget(double work, const std::string& askedFor, const std::string& workedFor) {
    if (queryBudgetSpent_) return;
    queryBudgetSpent_ = true;
    const auto count = [](double value) { return std::to_string(static_cast<uint64_t>(value)); };
    Refuse("Scene " + scene_.dataFilePath + ": the model instances tested " +
           std::to_string(scene_.FrameQueryTests()) +
           " wind zones and collider spheres in one frame step and looked at the bounds near them, a work of " +
           count(work) + " a physics step, more than the " + std::to_string(kSpawnQueryBudget) +
           " a physics step that spawning allows; no further model is spawned" +
           (!askedFor.empty()    ? " (a copy of " + askedFor + " was asked for)"
            : !workedFor.empty() ? " (an instance of " + workedFor + " was stepped)"
                                 : std::string()) +
           ", and the newest copies are removed until their work is within " + std::to_string(kRunawayCopiesWork) +
           " a physics step");
}

void SceneSpawnTarget::Refuse(const std::string& text) {
    if (!refusalReported_) ShowSceneDefinitionError(text);
    refusalReported_ = true;
}

void ShowSceneDefinitionError(const std::string& text) { ShowMessageBox(text, "Scene Definition Error"); }
