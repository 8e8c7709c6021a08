// The scene's model instances.

#include "model/model.h"
#include "scene/scene.h"

ModelSpawn* Scene::SpawnModel(Model* model, const Vector3&, const Vector3&, const Vector3&, const Vector3&, bool) {
    if (!model) return nullptr;
    return nullptr;
}

Vector3 Scene::InstanceWindAt(const Vector3&) { return {}; }
bool Scene::InstanceHit(const Vector3&, double, bool) { return false; }
void Scene::UpdateInstanceColliders() {}
void Scene::StepInstances(double) {}
void Scene::ResetInstances() {}
bool Scene::FlownModelDefersLaunch() const { return false; }
void Scene::RemoveAllInstances() {}
void Scene::RemoveInstancesOf(const Model*) {}
