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

void SceneSpawnTarget::SpawnModel(int32_t slot, const SpawnVector& position, const SpawnVector& speed,
                                  const SpawnVector& rotation, const SpawnVector& rotationSpeed) {
    if (scene_.instances.size() >= kMaxSpawnedInstances) {
        if (!capReported_)
            ShowSceneDefinitionError("Scene " + scene_.dataFilePath + ": the scene holds " +
                                     std::to_string(kMaxSpawnedInstances) +
                                     " model instances, the most it can hold; no further model is spawned");
        capReported_ = true;
        return;
    }
    auto vector = [](const SpawnVector& v) { return Vector3{v.x, v.y, v.z}; };
    scene_.SpawnModel(scene_.ModelInSlot(slot), vector(position), vector(speed), vector(rotation),
                      vector(rotationSpeed), false);
}

void ShowSceneDefinitionError(const std::string& text) { ShowMessageBox(text, "Scene Definition Error"); }
