// Crash test speed: a scene whose one placed model spawns 32 sprouts in its first frame,
// each of which spawns 32 darts in that same frame: 1024 spawned instances with three
// collider spheres each (nose and wing tips), at random (seeded) places over a field of
// about 190 m x 50 m x 190 m, so that some of them touch. Every frame each instance tests
// each of its spheres against the rest of the scene, as its update does. Prints the CPU time
// of one frame's crash tests, with the scene's broad phase and with every instance tested,
// of a whole frame step (the instances have no physics: placing the spheres and the crash
// tests are the frame), and of the frame that spawns them all; and how many spheres touch:
//   crash tests: 1024 spawned instances, 3 spheres each: B ms a frame (every instance
//   tested: E ms), frame step F ms (E2 ms), spawning frame S ms (E3 ms), T of 3072 spheres touch
// Collisions are not enabled, so a touch does not freeze the scene (the tests still run).
//   crash_bench [--check] [frames per measurement]   (default 200)
// --check: a few frames; fails unless both ways find the same spheres touching, some
// spheres touch and some do not, or on a message.

#include "bench/bench_support.h"
#include "expr/current_instance.h"
#include "expr/expression_random.h"
#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model_spawn.h"
#include "platform/system/ini.h"
#include "platform/system/text.h"
#include "scene/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kInstances = 1024;
constexpr double kFrame = 1.0 / 60.0;

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Four user variables that spawn 8 instances each of the model in the slot (an expression
// holds at most 512 tokens), in the first frame only, at random places within the given
// box around the spawning instance.
std::string Sowing(int slot, const char* x, const char* y, const char* z) {
    const std::string one = "spawn(" + std::to_string(slot) + "," + x + "," + y + "," + z + ",0,0,0,0,rnd(6.3),0,0,0,0)";
    std::string eight = one;
    for (int i = 1; i < 8; ++i) eight += "+" + one;
    std::string text = "[UserVariables]\nSow1\nSow2\nSow3\nSow4\n";
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "Sow" + std::to_string(i);
        text += "[" + name + "]\nInitialValue=1\nValue=if(" + name + "," + eight + ",0)*0\n";
    }
    return text;
}

std::unique_ptr<Scene> FieldOfDarts(const std::string& folder) {
    WriteFile(folder + "/root.3dm", "[Main]\nShortTitle=Root\n" + Sowing(501, "rnd(150)-75", "rnd(20)+20", "rnd(150)-75"));
    WriteFile(folder + "/sprout.3dm", "[Main]\nShortTitle=Sprout\n" + Sowing(502, "rnd(40)-20", "rnd(30)-15", "rnd(40)-20"));
    WriteFile(folder + "/dart.3dm",
              "[Main]\nShortTitle=Dart\n[Colliders]\nNose\nLeftTip\nRightTip\n"
              "[Nose]\nPositionZ=1\nRadius=0.4\nIgnoreGround=1\nMessage=Nose\n"
              "[LeftTip]\nPositionX=-1.5\nRadius=0.25\nIgnoreGround=1\nMessage=Left tip\n"
              "[RightTip]\nPositionX=1.5\nRadius=0.25\nIgnoreGround=1\nMessage=Right tip\n");
    WriteFile(folder + "/field.sce",
              "[Main]\nShortTitle=Field\n[Models]\nRoot\nSprout\nDart\n"
              "[Root]\nFileName=root.3dm\nStatic=0\n[Sprout]\nFileName=sprout.3dm\nStatic=0\n"
              "[Dart]\nFileName=dart.3dm\nStatic=0\n[SpawnList]\nR\n[R]\nModelName=Root\n");
    SeedExpressionRandom(2026);
    auto scene = std::make_unique<Scene>(folder + "/field.sce");
    scene->Load();
    return scene;
}

// One frame's crash tests, as each instance asks them: every sphere in order, the instance
// itself skipped. Adds each answer to hits.
void CrashTests(Scene& scene, std::vector<uint8_t>* hits) {
    for (ModelSpawn& instance : scene.instances) {
        instance.collisionAsker = 1;
        for (const ColliderSphere& sphere : instance.colliders) {
            const bool hit = scene.FindCollision(sphere.worldCentre, sphere.radius, instance.isPlayer == 1);
            if (hits) hits->push_back(hit ? 1 : 0);
        }
        instance.collisionAsker = 0;
    }
}

// Milliseconds a frame, the best of five rounds of the given frames.
template <class Work>
double MillisecondsPerFrame(int frames, Work work) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const double start = CpuSeconds();
        for (int i = 0; i < frames; ++i) work();
        best = std::min(best, (CpuSeconds() - start) / frames);
    }
    return best * 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const double asked = check ? 2.0 : argc > 1 ? ParseDouble(argv[1]) : 200.0;
    const int frames = std::isfinite(asked) && asked >= 1.0 && asked <= 1e6 ? static_cast<int>(asked) : 200;

    static BenchMessageSink messages("crash_bench");
    SetMessageSink(&messages);
    ScratchFolder folder;
    SetProgramFolder(folder.Path());
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    CollisionsEnabled = 0;

    // The frame that spawns the field, both ways (a fresh field each time).
    const int spawningFields = check ? 1 : 5;
    auto spawningFrame = [&](bool broadPhase) {
        double best = 1e300;
        for (int i = 0; i < spawningFields; ++i) {
            auto field = FieldOfDarts(folder.Path());
            field->broadPhase = broadPhase;
            const double start = CpuSeconds();
            field->FrameMove(kFrame);
            best = std::min(best, CpuSeconds() - start);
        }
        return best * 1000.0;
    };
    const double broadSpawning = spawningFrame(true);
    const double everySpawning = spawningFrame(false);

    auto scene = FieldOfDarts(folder.Path());
    scene->FrameMove(kFrame);  // spawns the darts
    scene->FrameMove(kFrame);  // places every sphere
    int darts = 0;
    for (const ModelSpawn& instance : scene->instances) darts += instance.colliders.empty() ? 0 : 1;

    // The same answers both ways, sphere by sphere.
    std::vector<uint8_t> broad, every;
    scene->broadPhase = true;
    CrashTests(*scene, &broad);
    scene->broadPhase = false;
    CrashTests(*scene, &every);
    const long touching = std::count(broad.begin(), broad.end(), 1);
    const bool same = broad == every;

    scene->broadPhase = true;
    const double broadTests = MillisecondsPerFrame(frames, [&] { CrashTests(*scene, nullptr); });
    const double broadFrame = MillisecondsPerFrame(frames, [&] { scene->FrameMove(kFrame); });
    scene->broadPhase = false;
    const int slowFrames = std::max(1, frames / 20);
    const double everyTests = MillisecondsPerFrame(slowFrames, [&] { CrashTests(*scene, nullptr); });
    const double everyFrame = MillisecondsPerFrame(slowFrames, [&] { scene->FrameMove(kFrame); });

    std::printf("crash tests: %d spawned instances, 3 spheres each: %.3f ms a frame (every instance tested: %.2f ms), "
                "frame step %.3f ms (%.2f ms), spawning frame %.2f ms (%.2f ms), %ld of %zu spheres touch\n",
                darts, broadTests, everyTests, broadFrame, everyFrame, broadSpawning, everySpawning, touching,
                broad.size());
    if (!same) std::printf("crash_bench: the broad phase and the test of every instance disagree\n");
    const bool good = same && darts == kInstances && touching > 0 && touching < static_cast<long>(broad.size()) && messages.count == 0 &&
                      !SimulationFrozen;

    scene.reset();
    CurrentModelInstance = nullptr;
    SystemCalcTable.Clear();
    return good || !check ? 0 : 1;
}
