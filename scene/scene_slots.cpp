// The model slot table and the two loaders that fill it with the scene's own models and
// with the aircraft of a session.

#include "expr/locator.h"
#include "model/model.h"
#include "platform/system/ini.h"
#include "platform/system/text.h"
#include "scene/scene.h"
#include "scene/scene_messages.h"

#include <unordered_map>

// Gives null both for a number outside the table and for an empty slot; the scene keeps ownership
// of the model.
Model* Scene::ModelInSlot(int32_t slot) const {
    if (slot < 0 || slot >= kSceneSlotCount) return nullptr;
    return modelSlots[static_cast<size_t>(slot)].get();
}

// Takes ownership whatever the outcome: a slot out of range destroys the new model and returns
// null, while an occupied slot loses its old model to the new one.
Model* Scene::PlaceInSlot(int32_t slot, std::unique_ptr<Model> model, const char* how) {
    if (slot < 0 || slot >= kSceneSlotCount) {
        ReportSlotOverflow(model->dataFilePath, model->sectionName, how, slot);
        return nullptr;  // the model is destroyed here
    }
    std::unique_ptr<Model>& entry = modelSlots[static_cast<size_t>(slot)];
    if (entry) {
        // Instances point at their model, so they go before it is destroyed, and mainModel is
        // cleared for the same reason.
        RemoveInstancesOf(entry.get());
        if (mainModel == entry.get()) mainModel = nullptr;
        entry.reset();
    }
    entry = std::move(model);
    return entry.get();
}

void Scene::ReportSlotOverflow(const std::string& modelPath, const std::string& section, const char* how,
                               int32_t slot) {
    // One message per load: Scene::Load clears the flag, and later overflows stay silent.
    if (!slotOverflowReported_)
        ShowSceneDefinitionError("Scene " + dataFilePath + ": the model " + modelPath + " (" + section + ") " + how +
                                 " slot " + std::to_string(slot) + ", outside the model slots 0 to 1023; it is not loaded");
    slotOverflowReported_ = true;
}

Model* Scene::SetModel(std::unique_ptr<Model> model) {
    if (!model) return nullptr;
    // Read before the call, because std::move in the same argument list could empty the pointer
    // first.
    const int32_t slot = model->ModelNumber;
    return PlaceInSlot(slot, std::move(model), "names");
}

Model* Scene::AddModel(std::unique_ptr<Model> model) {
    if (!model) return nullptr;
    const int32_t slot = nextFreeSlot;
    Model* placed = PlaceInSlot(slot, std::move(model), "would take");
    // Advances only on success, so a refused model uses up no number.
    if (placed) nextFreeSlot = slot + 1;
    return placed;
}

void Scene::LoadModels() {
    ReadSectionLines("Models");
    // A copy, because sectionLines is refilled by each ReadSectionLines call.
    const std::vector<std::string> lines = sectionLines;
    nextFreeSlot = kFirstSceneModelSlot;
    // Entries often share a file: each name is looked up once for the load.
    std::unordered_map<std::string, std::string> located;
    for (const std::string& line : lines) {
        const std::string fileName = ReadProfileString(dataFilePath, line, "FileName", "");
        auto found = located.find(fileName);
        if (found == located.end()) {
            found = located.emplace(fileName, LocateDataFile(fileName, dataFilePath)).first;
            // Said once per file; an entry without a FileName is the completeness check's.
            if (!fileName.empty())
                if (const std::string missing = ModelFileNotOpening(dataFilePath, line, fileName, found->second);
                    !missing.empty())
                    ShowSceneDefinitionError("Scene " + dataFilePath + ": " + missing);
        }
        if (nextFreeSlot >= kSceneSlotCount) {
            // No slot is left: the model is not read at all (nor are its child models).
            ReportSlotOverflow(found->second, line, "would take", nextFreeSlot);
            // Goes on rather than stopping, so later entries still get their missing-file message.
            continue;
        }
        Model* model = LoadModel(found->second, line, true);
        if (!model) continue;
        // Both keys default to 1.0: an entry without them is static and has no physics, and only a
        // value of zero turns either off.
        model->SetStaticAtLoad(ParseDouble(ReadProfileString(dataFilePath, line, "Static", "1.0")) != 0.0 ? 1 : 0);
        model->NoPhysics = ParseDouble(ReadProfileString(dataFilePath, line, "NoPhysics", "1.0")) != 0.0 ? 1 : 0;
    }
}

void Scene::AddModelFiles(const std::vector<std::string>& names) {
    MakeCurrent();
    firstAircraftSlot = nextFreeSlot;
    sessionAircraftCount = 0;
    for (const std::string& name : names) {
        if (name.empty()) break;
        // Counts the names up to the first empty one, including those whose model fails to load.
        ++sessionAircraftCount;
        Model* model = LoadModel(LocateDataFile(name, dataFilePath), "mmodel", true);
        if (!model) continue;
        model->SetStaticAtLoad(0);
        model->NoPhysics = 0;
    }
}

// Splits names separated by zero bytes, ending at an empty name or the end of the view: "a\0b\0\0"
// and "a\0b" both give a and b.
void Scene::AddModelFiles(std::string_view packedNames) {
    std::vector<std::string> names;
    while (!packedNames.empty()) {
        const size_t end = packedNames.find('\0');
        const std::string_view name = packedNames.substr(0, end);
        if (name.empty()) break;
        names.emplace_back(name);
        // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop
        // would never end.
        if (end == std::string_view::npos) break;
        packedNames.remove_prefix(end + 1);
    }
    AddModelFiles(names);
}
