// A model loaded from arbitrary file contents, with one child model file: the input is
// the parent file, then a NUL byte, then the child file ("child.3dm" beside the parent).
// After loading, every component of every model placed is evaluated once, so the
// run-time paths see the fuzzed expressions too.

#include "expr/current_instance.h"
#include "expr/published_values.h"
#include "expr/spawn.h"
#include "expr/symbol_table.h"
#include "fuzz/fuzz_folder.h"
#include "fuzz/memory_program_folder.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/scene_services.h"
#include "platform/system/ini.h"
#include "platform/system/memory_files.h"
#include "platform/system/messages.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Places the parent and child in memory, loads the parent, then runs the components of each model
// left in the scene against one made-up body state. The scene takes ownership of models as they
// arrive, and the entry point later walks its slots, so the result of the load call itself is not
// needed. The instance supplies zeroed user values; it is made current before loading and outlives
// the scene. Besides crashes, a run fails on a model number outside the slots or on display text
// over its limit.
class Instance final : public ExpressionInstance {
public:
    double* UserValues() override { return values; }
    InstancePlacement Placement() const override { return {}; }
    double values[kUserValueSlotCount] = {};
};

class Scene final : public ModelScene {
public:
    Vector3 GetWind(const Vector3& point) override { return {point.y * 0.01f, 0.0f, 1.0f}; }
    // Answers by radius alone, so both outcomes can occur: 1.0 gives no collision, 1.5 gives one.
    bool FindCollision(const Vector3&, double radius, bool) override { return radius > 1.0; }
    Model* SetModel(std::unique_ptr<Model> model) override {
        const auto slot = static_cast<size_t>(model->ModelNumber);
        if (slot >= slots.size()) std::abort();  // the loader keeps ModelNumber within 0..1023
        // A second model with the same number replaces the first and destroys it, so pointers
        // returned earlier for that slot no longer hold.
        slots[slot] = std::move(model);
        return slots[slot].get();
    }
    Model* AddModel(std::unique_ptr<Model> model) override { return SetModel(std::move(model)); }
    std::vector<std::unique_ptr<Model>> slots = std::vector<std::unique_ptr<Model>>(1024);
};

void Exercise(Model& model) {
    BodyState state;
    state.velocity = {1.0f, -2.0f, 12.0f};
    state.angularVelocity = {0.1f, 0.2f, -0.3f};
    state.rotation = MatrixRotationY(0.3f);
    // The same turn as in the rotation above, raised by 20, which puts the body's origin at {0,
    // 20, 0}, the point where the winds are sampled below.
    state.world = MatrixRotationY(0.3f) * MatrixTranslation(0.0f, 20.0f, 0.0f);
    for (BaseMass& mass : model.Masses) mass.Evaluate();
    for (Force& force : model.Forces) force.Evaluate();
    // One placement for each wind, matched by index; Update has to fill it before GetWindAt reads
    // it.
    std::vector<WindPlacement> placements(model.Winds.size());
    for (size_t i = 0; i < model.Winds.size(); ++i) {
        model.Winds[i].Update(state.world, state.rotation, placements[i]);
        Vector3 sum;
        model.Winds[i].GetWindAt(placements[i], {0.0f, 20.0f, 0.0f}, sum);
    }
    for (ForceWind& surface : model.WindForces) surface.ComputeForce(state);
    if (model.GroundContactEnabled)
        for (auto& contact : model.ContactForces) contact->Evaluate();
    for (Collider& collider : model.Colliders) {
        ColliderSphere sphere = collider.MakeSphere();
        // The same sphere goes through all these calls, so its world position is set before the
        // ground and scene tests use it.
        collider.UpdateWorldPosition(state.world, false, sphere);
        collider.HitsGround(sphere);
        Collider::HitsScene(sphere, true);
        collider.ReportCollision();
    }
    std::string text;
    for (BaseScreenDisplay& display : model.ScreenDisplays) display.AppendText(text);
    // The text gathers over all the displays of a model, so the limit applies to their total and
    // not to each one.
    if (text.size() > kScreenDisplayTextLimit) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view parent = input.substr(0, split);
    // Only the first NUL splits: "ab", NUL, "cd" gives parent "ab" and child "cd", and later NULs
    // stay in the child. Without a NUL the whole input is the parent and the child is empty.
    const std::string_view child = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    static CountingMessageSink messages;
    SetMessageSink(&messages);
    static const bool folderReady = (UseMemoryProgramFolder(), true);
    (void)folderReady;
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    PublishedModelVariables = {};
    ContactWarningPending = 1;
    ZoomActiveDistanceDefault = 15.0;
    Instance instance;
    CurrentModelInstance = &instance;
    CurrentSpawnTarget = nullptr;

    // The files are held in memory: nothing is written per run.
    const std::string path = FuzzFolder() + "/parent.3dm";
    SetMemoryFile(path, parent);
    // Set even when the child is empty, so that the child of an earlier input does not remain
    // under this name.
    SetMemoryFile(FuzzFolder() + "/child.3dm", child);
    {
        Scene scene;
        CurrentModelScene = &scene;
        LoadModel(path, "MAINMODEL", false);
        for (auto& model : scene.slots)
            if (model) Exercise(*model);
        CurrentModelScene = nullptr;
    }
    CurrentModelInstance = nullptr;
    SystemCalcTable.Clear();
    return 0;
}
