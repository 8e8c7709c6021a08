// Scene loading speed for scenes with many list entries, in a scene folder of its own:
//   scene load: N entries X ms (spawn list)   N entries of [SpawnList] over 100 scene models
//   scene load: N entries X ms (models)       N entries of [Models], all of one model file
// for N = 1,000 and 100,000 (the target: 100,000 spawn-list entries within 500 ms).
//   scene_load           the figures
//   scene_load --check   N = 1,000 only: checks what was loaded (instances, their places,
//                        the models in their slots, the messages) and prints the figures;
//                        exits non-zero on any difference

#include "bench/bench_support.h"
#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/control_channels.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "scene/scene.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Spawn entries cycle through this many models, and main uses the same constant to work out which
// slot each instance's model must come from.
constexpr int kSceneModels = 100;

// Tallies messages instead of showing them. Main zeroes count before each load but leaves last
// alone, so last belongs to the current load only while count is above zero.
class CountingSink final : public MessageSink {
public:
    void Show(std::string_view text, std::string_view title) override {
        ++count;
        last.assign(title).append(": ").append(text);
    }
    size_t count = 0;
    std::string last;
};

// Exits with status 2 when the stream reports an error, which keeps a failed write apart from a
// failed check, for which main returns 1.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        std::fprintf(stderr, "scene_load: cannot write %s\n", path.c_str());
        std::exit(2);
    }
}

// Writes the name lists first and then one section per name. Entry 205, for example, gets Model5
// (205 % 100), PositionX=205 and PositionZ=2*2 (205 % 7 is 2). Z is written as a product, so the
// load has to evaluate an expression for each entry; main expects 4 there.
std::string SpawnListScene(int entries) {
    std::string text = "[Main]\nShortTitle=Crowded\n[Models]\n";
    for (int i = 0; i < kSceneModels; ++i) text += "Model" + std::to_string(i) + "\n";
    for (int i = 0; i < kSceneModels; ++i) text += "[Model" + std::to_string(i) + "]\nFileName=post.3dm\n";
    text += "[SpawnList]\n";
    for (int i = 0; i < entries; ++i) text += "S" + std::to_string(i) + "\n";
    for (int i = 0; i < entries; ++i)
        text += "[S" + std::to_string(i) + "]\nModelName=Model" + std::to_string(i % kSceneModels) +
                "\nPositionX=" + std::to_string(i) + "\nPositionZ=2*" + std::to_string(i % 7) + "\nRotationY=90\n";
    return text;
}

std::string ModelsScene(int entries) {
    std::string text = "[Main]\nShortTitle=Many models\n[Models]\n";
    for (int i = 0; i < entries; ++i) text += "M" + std::to_string(i) + "\n";
    for (int i = 0; i < entries; ++i) text += "[M" + std::to_string(i) + "]\nFileName=post.3dm\nStatic=1\n";
    return text;
}

// A failed expectation is printed and clears ok, which nothing sets again, so the remaining checks
// still run and one run can report several differences.
struct Checker {
    bool ok = true;
    void Expect(bool condition, const std::string& what) {
        if (condition) return;
        std::fprintf(stderr, "scene_load: %s\n", what.c_str());
        ok = false;
    }
};

// The flush stays outside the timed span. Pass an empty pointer: a scene still held would be
// destroyed by the assignment, and that time would be counted as loading.
double LoadMilliseconds(const std::string& path, std::unique_ptr<Scene>& scene) {
    FlushProfileCache();
    const auto start = std::chrono::steady_clock::now();
    scene = std::make_unique<Scene>(path);
    scene->Load();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const ScratchFolder scratch;
    const std::string& folder = scratch.Path();
    CountingSink messages;
    SetMessageSink(&messages);
    SetProgramFolder(folder);
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    // Both scenes use this one model file, and its title, Post, is what the slot check below looks
    // for.
    WriteFile(folder + "/post.3dm", "[Main]\nShortTitle=Post\n[Masses]\nM\n[M]\nValue=9.81\n[Colliders]\nC\n[C]\nRadius=0.5\n");

    Checker checker;
    const int counts[] = {1000, 100000};
    for (int entries : counts) {
        if (check && entries > 1000) break;
        const std::string tag = std::to_string(entries) + " entries";

        const std::string spawnPath = folder + "/spawn" + std::to_string(entries) + ".sce";
        WriteFile(spawnPath, SpawnListScene(entries));
        std::unique_ptr<Scene> scene;
        messages.count = 0;
        const double spawnMs = LoadMilliseconds(spawnPath, scene);
        std::printf("scene load: %d entries %.0f ms (spawn list)\n", entries, spawnMs);
        std::fflush(stdout);
        checker.Expect(scene->instances.size() == static_cast<size_t>(entries), tag + ": wrong number of instances");
        // Instances must come in the order of the list. Comparing floats with == works because
        // whole numbers up to 100,000 are exact in a float.
        int i = 0;
        for (const ModelSpawn& instance : scene->instances) {
            const bool placed = instance.position.x == static_cast<float>(i) &&
                                instance.position.z == static_cast<float>(2 * (i % 7)) &&
                                instance.model == scene->ModelInSlot(kFirstSceneModelSlot + i % kSceneModels);
            if (!placed) {
                checker.Expect(false, tag + ": instance " + std::to_string(i) + " misplaced");
                // One misplaced instance usually shifts those after it, so only the first is
                // reported.
                break;
            }
            ++i;
        }
        checker.Expect(messages.count == 0, tag + ": unexpected message " + messages.last);
        // Freed here so that the next timed load starts with an empty pointer.
        scene.reset();

        const std::string modelsPath = folder + "/models" + std::to_string(entries) + ".sce";
        WriteFile(modelsPath, ModelsScene(entries));
        messages.count = 0;
        const double modelsMs = LoadMilliseconds(modelsPath, scene);
        std::printf("scene load: %d entries %.0f ms (models)\n", entries, modelsMs);
        std::fflush(stdout);
        // Entries past the end of the slot table get no slot, so the expected number is capped at
        // the slots from kFirstSceneModelSlot on.
        const int placed = std::min(entries, kSceneSlotCount - kFirstSceneModelSlot);
        checker.Expect(scene->nextFreeSlot == kFirstSceneModelSlot + placed, tag + ": models in the wrong slots");
        // This needs a list long enough to fill the table, so a count smaller than the number of
        // scene model slots would fail here.
        checker.Expect(scene->ModelInSlot(kSceneSlotCount - 1) && scene->ModelInSlot(kSceneSlotCount - 1)->ShortTitle == "Post",
                       tag + ": the last slot holds no post");
        // Models beyond the last slot: one message for the scene.
        checker.Expect(messages.count == (entries > placed ? 1u : 0u), tag + ": unexpected messages " + messages.last);
        scene.reset();
    }
    SystemCalcTable.Clear();
    // The sink is a local of main, so it is unregistered before it goes out of scope.
    SetMessageSink(nullptr);
    // The checks decide the status with or without --check; the measured times never do.
    return checker.ok ? 0 : 1;
}
