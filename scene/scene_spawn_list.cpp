// [SpawnList]: model instances placed when the scene is loaded.

#include "expr/expression_cache.h"
#include "model/model.h"
#include "platform/system/ini.h"
#include "platform/system/string_map.h"
#include "scene/scene.h"

#include <array>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

void Scene::LoadSpawnList() {
    ReadSectionLines("SpawnList");
    const std::vector<std::string> lines = std::move(sectionLines);
    spawnEntriesWithoutModel_.clear();
    // The entries of a long list repeat a few texts ("0.0" above all): each is built once.
    ExpressionCache expressions;
    // A key that is not there reads as "0.0": a number, whose value is taken once.
    constexpr std::string_view kMissing = "0.0";
    const double missingValue = expressions.Evaluate(std::string(kMissing));
    // The scene's models by name, the lowest slot of a name first (slots below the scene's
    // first slot are never searched).
    StringMap<Model*> sceneModels;
    for (int32_t slot = kFirstSceneModelSlot; slot < nextFreeSlot && slot < kSceneSlotCount; ++slot)
        if (Model* model = modelSlots[static_cast<size_t>(slot)].get()) sceneModels.emplace(model->sectionName, model);
    // An entry's keys, found in one walk over its section: the model, then the position,
    // speed, rotation and rotation speed, each x, y, z.
    const ProfileKeyNames keys{"ModelName",
                               "PositionX",      "PositionY",      "PositionZ",
                               "SpeedVectorX",   "SpeedVectorY",   "SpeedVectorZ",
                               "RotationX",      "RotationY",      "RotationZ",
                               "RotationSpeedX", "RotationSpeedY", "RotationSpeedZ"};
    std::string text;
    for (const std::string& line : lines) {
        // The entry's values are views into the file it holds.
        const ProfileSection entry(dataFilePath, line);
        std::array<std::string_view, 13> texts;
        texts.fill(kMissing);
        texts[0] = "";
        entry.ViewEach(keys, texts);
        if (texts[0].empty()) spawnEntriesWithoutModel_.push_back(line);
        const auto match = sceneModels.find(texts[0]);
        if (match == sceneModels.end()) continue;
        Model* found = match->second;

        auto value = [&](size_t key) {
            if (texts[key] == kMissing) return static_cast<float>(missingValue);
            text.assign(texts[key]);
            return static_cast<float>(expressions.Evaluate(text));
        };
        auto triple = [&](size_t x, float factor = 1.0f) {
            // Read in the order x, y, z.
            Vector3 v;
            v.x = value(x) * factor;
            v.y = value(x + 1) * factor;
            v.z = value(x + 2) * factor;
            return v;
        };
        const Vector3 position = triple(1);
        const Vector3 speed = triple(4);
        const Vector3 rotation = triple(7, kDegreesToRadians);
        const Vector3 rotationSpeed = triple(10, kDegreesToRadians);
        SpawnModel(found, position, speed, rotation, rotationSpeed, false);
    }
}
