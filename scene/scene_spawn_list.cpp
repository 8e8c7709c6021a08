// [SpawnList]: model instances placed when the scene is loaded.

#include "expr/expression_cache.h"
#include "model/model.h"
#include "platform/system/ini.h"
#include "scene/scene.h"

#include <unordered_map>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

void Scene::LoadSpawnList() {
    const std::vector<std::string> lines = ReadListLines("SpawnList");
    // The entries of a long list repeat a few texts ("0.0" above all): each is built once.
    ExpressionCache expressions;
    // The scene's models by name, the lowest slot of a name first (slots below the scene's
    // first slot are never searched).
    std::unordered_map<std::string, Model*> sceneModels;
    for (int32_t slot = kFirstSceneModelSlot; slot < nextFreeSlot && slot < kSceneSlotCount; ++slot)
        if (Model* model = modelSlots[static_cast<size_t>(slot)].get()) sceneModels.emplace(model->sectionName, model);
    for (const std::string& line : lines) {
        const ProfileSection entry(dataFilePath, line);
        const std::string modelName = entry.Read("ModelName", "");
        const auto match = sceneModels.find(modelName);
        if (match == sceneModels.end()) continue;
        Model* found = match->second;

        auto value = [&](const char* key) {
            return static_cast<float>(expressions.Evaluate(entry.Read(key, "0.0")));
        };
        auto triple = [&](const char* x, const char* y, const char* z, float factor = 1.0f) {
            // Read in the order x, y, z.
            Vector3 v;
            v.x = value(x) * factor;
            v.y = value(y) * factor;
            v.z = value(z) * factor;
            return v;
        };
        const Vector3 position = triple("PositionX", "PositionY", "PositionZ");
        const Vector3 speed = triple("SpeedVectorX", "SpeedVectorY", "SpeedVectorZ");
        const Vector3 rotation = triple("RotationX", "RotationY", "RotationZ", kDegreesToRadians);
        const Vector3 rotationSpeed = triple("RotationSpeedX", "RotationSpeedY", "RotationSpeedZ", kDegreesToRadians);
        SpawnModel(found, position, speed, rotation, rotationSpeed, false);
    }
}
