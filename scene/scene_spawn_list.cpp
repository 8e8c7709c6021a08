// [SpawnList]: model instances placed when the scene is loaded.

#include "expr/math_line.h"
#include "model/model.h"
#include "platform/system/ini.h"
#include "scene/scene.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

void Scene::LoadSpawnList() {
    const std::vector<std::string> lines = ReadListLines("SpawnList");
    for (const std::string& line : lines) {
        const std::string modelName = ReadProfileString(dataFilePath, line, "ModelName", "");
        Model* found = nullptr;
        for (int32_t slot = kFirstSceneModelSlot; slot < nextFreeSlot && slot < kSceneSlotCount && !found; ++slot) {
            Model* model = modelSlots[static_cast<size_t>(slot)].get();
            if (model && model->sectionName == modelName) found = model;
        }
        if (!found) continue;

        auto value = [&](const char* key) {
            return static_cast<float>(MathLine(ReadProfileString(dataFilePath, line, key, "0.0")).Evaluate());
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
