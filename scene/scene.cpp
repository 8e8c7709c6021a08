#include "scene/scene.h"

#include "model/model.h"
#include "scene/globals.h"
#include "scene/mesh_tables.h"
#include "scene/scene_messages.h"

Scene::Scene(std::string sceneFilePath) : QParmObject(std::move(sceneFilePath), std::string()) {}

Scene::~Scene() {
    // Instances use their models until they are gone: the instances go before the slots.
    fovExpression.reset();
    winds.clear();
    lights.clear();
    for (auto& slot : modelSlots) slot.reset();
    mainModel = nullptr;
    ClearMaterialAndMapTables();
    renderList.clear();
    colliders.clear();

    if (CurrentScene == this) CurrentScene = nullptr;
    if (CurrentModelScene == this) CurrentModelScene = nullptr;
}

void Scene::MakeCurrent() {
    CurrentScene = this;
    CurrentModelScene = this;
}

void ShowSceneDefinitionError(const std::string& text) { ShowMessageBox(text, "Scene Definition Error"); }
