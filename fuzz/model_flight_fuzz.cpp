// A model file of arbitrary contents flown: loaded, spawned a little above the ground with
// some speed and turn, and stepped through half a second of frames as the flown instance
// (every expression of its components is evaluated on the way), then drawn, viewed and
// reset. The motion must stay finite whatever the file says.

#include "expr/current_instance.h"
#include "expr/globals.h"
#include "expr/published_values.h"
#include "expr/spawn.h"
#include "expr/symbol_table.h"
#include "fuzz/fuzz_folder.h"
#include "fuzz/memory_program_folder.h"
#include "input/channels.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "model/scene_services.h"
#include "platform/system/ini.h"
#include "platform/system/memory_files.h"
#include "platform/system/messages.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Runs one input as a flight: it resets the shared globals, loads the model from an in-memory file
// and steps a spawn of it, aborting as soon as a checked vector or rotation entry is not finite.
// The scene owns the models given to it, while the spawn works on one of them through a plain
// pointer. Both are reached through global pointers, which must be set before use and cleared
// before the next run. A file that yields no model skips the flight but still gets the same
// clean-up.
class Scene final : public ModelScene {
public:
    // The wind differs by height, so the point asked about matters: at the starting height of 0.5
    // it is {0, 0, 1}, and above 5 it gains an upward 0.5.
    Vector3 GetWind(const Vector3& point) override { return {0.0f, point.y > 5.0f ? 0.5f : 0.0f, 1.0f}; }
    bool FindCollision(const Vector3&, double, bool) override { return false; }
    Model* SetModel(std::unique_ptr<Model> model) override {
        const auto slot = static_cast<size_t>(model->ModelNumber);
        // A negative ModelNumber turns into a huge size_t, so this one comparison rejects both
        // ends; 1023 is the last slot accepted.
        if (slot >= slots.size()) std::abort();
        slots[slot] = std::move(model);
        return slots[slot].get();
    }
    Model* AddModel(std::unique_ptr<Model> model) override { return SetModel(std::move(model)); }
    std::vector<std::unique_ptr<Model>> slots = std::vector<std::unique_ptr<Model>>(1024);
};

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckFinite(const ModelSpawn& spawn) {
    bool finite = Finite(spawn.position) && Finite(spawn.velocity) && Finite(spawn.angularVelocity) &&
                  Finite(spawn.worldCg) && Finite(spawn.pivot);
    for (int i = 0; i < 16; ++i) finite = finite && std::isfinite(spawn.rotation.Data()[i]);
    if (!finite) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static CountingMessageSink messages;
    SetMessageSink(&messages);
    static const bool folderReady = (UseMemoryProgramFolder(), true);
    (void)folderReady;
    // The fuzzer calls this function many times in one process, so the globals below are set
    // afresh to keep one input's settings out of the next.
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    for (auto& channel : TransmitterChannels) channel = 0.5f;
    PublishedModelVariables = {};
    ContactWarningPending = 1;
    NoMassWarningPending = NoInertiaWarningPending = NonFiniteMotionWarningPending = 1;
    PhysicsStepLength = 1.0 / 120.0;
    PhysicsAccuracy = 2;
    SimulationFrozen = CrashLatched = LaunchDeferred = 0;
    CollisionsEnabled = 1;
    CurrentSpawnTarget = nullptr;

    // The file is held in memory: nothing is written per run.
    const std::string path = FuzzFolder() + "/flight.3dm";
    SetMemoryFile(path, input);
    {
        Scene scene;
        CurrentModelScene = &scene;
        Model* model = LoadModel(path, "MAINMODEL", false);
        if (model) {
            // Declared after the scene and in an inner block, so the spawn is destroyed while the
            // model it was built on still exists.
            ModelSpawn spawn(model);
            spawn.isPlayer = 1;
            spawn.startPosition = {0.0f, 0.5f, 0.0f};
            spawn.startVelocity = {0.5f, -1.0f, 6.0f};
            spawn.startRotation = {0.05f, 0.3f, -0.1f};
            spawn.startAngularVelocity = {0.2f, 0.0f, 0.3f};
            spawn.Reset();
            for (int frame = 0; frame < 30; ++frame) {
                FrameDeltaSeconds = 1.0 / 60.0;
                spawn.UpdateColliders();
                CurrentModelInstance = &spawn;
                // A false return ends the flight early and skips the check for that frame; the
                // reset and the final check below still run.
                if (!spawn.Update(1.0 / 60.0)) break;
                CheckFinite(spawn);
            }
            spawn.Render(nullptr, 0, 0);
            Vector3 eye, target, up;
            spawn.ApplyView(eye, target, up);
            spawn.Reset();
            spawn.UpdateColliders();
            spawn.Update(1.0 / 60.0);
            CheckFinite(spawn);
        }
        // The spawn is gone by now and the scene goes at the closing brace, so neither global may
        // keep its address.
        CurrentModelInstance = nullptr;
        CurrentModelScene = nullptr;
    }
    SimulationFrozen = CrashLatched = 0;
    SystemCalcTable.Clear();
    return 0;
}
