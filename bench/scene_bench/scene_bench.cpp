// Scene frame step speed: the shipped default field with N trainers in flight, stepped at
// 60 frames a second with the scene's own sub-step rate (its MinimumCalcsPerSecond), and
// the CPU time it takes per simulated second:
//   scene: N trainers X ms CPU per simulated second
// for N = 1, 8, 64 and 256. The trainers fly level at 15 m/s and half throttle, 100 m up
// and 40 m apart, so that none reaches the ground or another during the measurement.
//   scene_bench [--check] [simulated seconds per measurement]   (default 5)
// --check: 0.1 s with 1 and 8 trainers; fails on a message or a crash.

#include "bench/bench_support.h"
#include "expr/current_instance.h"
#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/channels.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "platform/system/text.h"
#include "scene/globals.h"
#include "scene/scene.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The default field with count trainers in flight; the first is the flown one.
std::unique_ptr<Scene> FieldWithTrainers(int count) {
    auto scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
    scene->Load();
    scene->AddModelFiles(std::vector<std::string>{"trainer.3dm"});
    Model* trainer = scene->ModelInSlot(scene->firstAircraftSlot);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        const Vector3 position{static_cast<float>((i % side) * 40 - side * 20), 100.0f,
                               static_cast<float>((i / side) * 40 - side * 20)};
        scene->SpawnModel(trainer, position, {0.0f, 0.0f, 15.0f}, {}, {}, i == 0);
    }
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const double seconds = check ? 0.1 : argc > 1 ? ParseDouble(argv[1]) : 5.0;
    bool crashed = false;
    const int frames = std::isfinite(seconds) && seconds > 0.0 ? static_cast<int>(seconds / kFrame) : 300;

    static BenchMessageSink messages("scene_bench");
    SetMessageSink(&messages);
    SetProgramFolder(VL_DATA_FOLDER);
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    CollisionsEnabled = 0;

    for (int count : {1, 8, 64, 256}) {
        if (check && count > 8) break;
        auto scene = FieldWithTrainers(count);
        TransmitterChannels[0].store(0.5f);  // throttle
        for (int channel = 1; channel < 4; ++channel) TransmitterChannels[channel].store(0.5f);  // sticks centred
        for (int i = 0; i < 30; ++i) scene->FrameMove(kFrame);  // settle into flight

        const double start = CpuSeconds();
        for (int i = 0; i < frames; ++i) scene->FrameMove(kFrame);
        const double cpu = CpuSeconds() - start;
        const double simulated = frames * kFrame;

        std::printf("scene: %d trainers %.2f ms CPU per simulated second\n", count, cpu * 1000.0 / simulated);
        if (CrashLatched) std::printf("scene_bench: a trainer crashed during the %d-trainer run\n", count);
        crashed = crashed || CrashLatched;
        std::fflush(stdout);
        scene.reset();
        CrashLatched = 0;
        SimulationFrozen = 0;
    }
    CurrentModelInstance = nullptr;
    SystemCalcTable.Clear();
    return messages.count == 0 && !(check && crashed) ? 0 : 1;
}
