// Spawned swarms: model files whose copies spawn copies of themselves on one point (or
// within a few metres of it), against the shipped default field with the trainer:
//   tiny      a 62-byte flown model: a user variable that spawns the model itself, one wind
//             zone and one lifting surface with every key left out
//   ten       the same with ten spawns in the one expression
//   windexpr  a flown model whose wind zone's wind spawns the model itself, with a surface:
//             a copy at every query that asks the zone
//   mutual    two models (the flown one in slot 0 and its child in slot 1), each with a zone
//             and a surface, that spawn four copies of the other every frame
//   trainer   the shipped trainer, flown, with a propeller-wash zone and a user variable that
//             spawns slot 0 (the trainer itself) where a child model was meant
//   smoke     the same with a Smoke user variable of four spawns of slot 0 instead
//   column    a scene whose spawn list places one model that spawns itself at offset 0 (the
//             wind benchmark's column model, its 1-m offset set to 0)
//   colliders a flown model with a collider at its origin and one 50 m ahead (both of no
//             size) that spawns copies of itself up to 1 m to either side (and 1 cm higher,
//             so that no two touch)
//   touching  the same spawning copies on itself: each crash test is answered by the first
//             copy it asks, while the grid looks at all of them
// Each runs at fixed 16-ms steps, with collisions off (as the Physics menu turns them off:
// heaped trainers touch, and the first touch would freeze them all). Prints, for each,
//   swarm: NAME: frame steps S s (field F s), I instances, Z zones and C collider spheres
//   tested in the last frame
//   swarm: NAME: after spawning stopped: frame steps of frames 13-60 M ms a frame at most
//   (field G ms), W work a physics step at most
// of the first 12 frames and then of frames 13-60 (spawning has stopped by the 12th), and
//   swarm: the simulator, 12 frames: default field V s, tiny T s, ...; the most / max(default
//   field, 1 s) M
//   swarm: the simulator, frames 13-60: default field V ms a frame, tiny T ms a frame
//   (R x the field), ...
//   swarm: the simulator, a 60-s flight: default field V s, tiny T s (R x the field), ...
// The frame steps are measured here, in processor time; the simulator is volsim on the
// offscreen driver, each file opened from a script as a pilot would (its messages
// answered), its processor time (every thread) over the frames read from the kernel as
// the trace reaches them; the 60-s flight (3750 frames) is timed on the wall clock and
// stopped at 3 x the field's time plus 60 s.
//   swarm_bench [--check] [--no-flight]
// --check: the frame steps, and one simulator run of the tiny model, which must reach its
// last frame and end cleanly; fails when a swarm's frame does more than 2.5 times the
// scene's spawn budget a physics step, a frame after spawning stopped more than twice the
// work held for a swarm that passed it, or when the default field shows a message.
// VOLANTIS_VOLSIM names another volsim to run (to compare builds).

#include "bench/bench_support.h"
#include "bench/traced_volsim.h"
#include "expr/current_instance.h"
#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/channels.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "platform/system/ini.h"
#include "platform/system/text.h"
#include "scene/globals.h"
#include "scene/scene.h"
#include "tests/support/swarm_models.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace swarm_models;

constexpr int kFrames = 12;
constexpr int kSteadyFrames = 60;     // frames 13 to 60: after spawning stopped
constexpr long kFlightFrames = 3750;  // a 60-s flight
constexpr double kStep = 0.016;
// The most work a physics step (Scene::FrameStepWork) a swarm's frame may do in the check:
// the frame after spawning stopped may do about twice the budget.
constexpr double kMostWorkAFrame = 2.5 * kSpawnQueryBudget;
// After it, the copies left do at most the work held for them, and up to twice it in a frame
// in which they close in on one another (the newest then go).
constexpr double kMostWorkAfterSpawning = 2.0 * kRunawayCopiesWork;

struct Case {
    const char* name;
    bool scene;        // the file is a scene (opened alone), not a model flown on the default field
    std::string file;  // its name in the folder it is written to
};

// Writes the cases' files into the folder (models and scene side by side).
std::vector<Case> WriteCases(const std::string& folder) {
    std::ofstream(folder + "/tiny.3dm") << kTinyModel;
    std::ofstream(folder + "/ten.3dm") << kTenModel;
    std::ofstream(folder + "/wind_spawn.3dm") << kWindSpawnModel;
    std::ofstream(folder + "/mutual.3dm") << kMutualModel;
    std::ofstream(folder + "/mutual_b.3dm") << kMutualChild;
    std::ofstream(folder + "/trainer_slip.3dm") << TrainerSlip();
    std::ofstream(folder + "/trainer_smoke.3dm") << TrainerSlip("Smoke", "spawn(0)+spawn(0)+spawn(0)+spawn(0)");
    std::ofstream(folder + "/column.3dm") << ColumnModel("0");
    std::ofstream(folder + "/column.sce") << kColumnScene;
    std::ofstream(folder + "/colliders.3dm") << kColliderModel;
    std::ofstream(folder + "/touching.3dm") << kTouchingColliderModel;
    return {{"tiny", false, "tiny.3dm"},         {"ten", false, "ten.3dm"},
            {"windexpr", false, "wind_spawn.3dm"}, {"mutual", false, "mutual.3dm"},
            {"trainer", false, "trainer_slip.3dm"}, {"smoke", false, "trainer_smoke.3dm"},
            {"column", true, "column.sce"},       {"colliders", false, "colliders.3dm"},
            {"touching", false, "touching.3dm"}};
}

// Lets every message pass but counts them.
class SwarmBenchMessages final : public MessageSink {
public:
    void Show(std::string_view, std::string_view) override { ++count; }
    size_t count = 0;
};

// The work of the last frame step a physics step (Scene::FrameStepWork); built against a
// scene without it, the tests of the frame step (to compare builds).
template <typename S>
double FrameWork(const S& scene) {
    if constexpr (requires { scene.FrameStepWork(); })
        return scene.FrameStepWork();
    else
        return static_cast<double>(scene.FrameQueryTests());
}

// The default field with the model flown (the trainer on the runway at half throttle, sticks
// centred), or the scene alone.
std::unique_ptr<Scene> OpenCase(const std::string& folder, const Case* c) {
    const std::string field = std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce";
    auto scene = std::make_unique<Scene>(c && c->scene ? folder + "/" + c->file : field);
    scene->Load();
    if (!c || !c->scene) scene->LoadMainModel(c ? folder + "/" + c->file : std::string("trainer.3dm"));
    TransmitterChannels[0].store(0.5f);
    for (int channel = 1; channel < 4; ++channel) TransmitterChannels[channel].store(0.5f);
    LaunchDeferred = 0;
    SimulationFrozen = CrashLatched = 0;
    return scene;
}

struct StepFigures {
    double seconds = 0.0;  // the first kFrames frames
    size_t instances = 0;
    uint64_t lastFrameZones = 0;
    uint64_t lastFrameSpheres = 0;
    double mostWork = 0.0;        // a physics step, in any frame
    double steadyMostSeconds = 0.0;  // the dearest of frames kFrames + 1 to kSteadyFrames
    double steadyMostWork = 0.0;     // their most work a physics step
};

StepFigures StepCase(const std::string& folder, const Case* c) {
    auto scene = OpenCase(folder, c);
    StepFigures figures;
    const double start = CpuSeconds();
    for (int i = 0; i < kSteadyFrames; ++i) {
        const uint64_t zones = scene->windZoneTests, spheres = scene->colliderSphereTests;
        const double frameStart = CpuSeconds();
        scene->FrameMove(kStep);
        const double frameSeconds = CpuSeconds() - frameStart;
        const double work = FrameWork(*scene);
        figures.mostWork = std::max(figures.mostWork, work);
        if (i < kFrames) {
            figures.lastFrameZones = scene->windZoneTests - zones;
            figures.lastFrameSpheres = scene->colliderSphereTests - spheres;
            if (i == kFrames - 1) {
                figures.seconds = CpuSeconds() - start;
                figures.instances = scene->instances.size();
            }
        } else {
            figures.steadyMostSeconds = std::max(figures.steadyMostSeconds, frameSeconds);
            figures.steadyMostWork = std::max(figures.steadyMostWork, work);
        }
    }
    scene.reset();
    CurrentModelInstance = nullptr;
    return figures;
}

// The frames of a simulator run before the one that opens the file, and that one.
constexpr long kOpeningFrames = 4;

// A copy of the program folder that also holds the cases' files, and the script that opens
// the case's model on the default field (the start scene), or its scene; without a case, the
// trainer.
struct SimulatorFolder {
    TempFolder root;
    std::string script;
};

std::unique_ptr<SimulatorFolder> PrepareSimulator(const Case* c) {
    auto prepared = std::make_unique<SimulatorFolder>();
    TempFolder& root = prepared->root;
    std::filesystem::copy(VL_DATA_FOLDER, root.Path(), std::filesystem::copy_options::recursive);
    // No port dialog, no orbit of the camera around the model at rest.
    root.Write("VL.INI", "[Main]\nInterfaceComm=none\n[Effects]\nVolantis=0\n[Physics]\nCollisions=0\n");
    root.MakeFolder("SCENES/swarm");
    const std::string folder = root.Path() + "/SCENES/swarm";
    WriteCases(folder);
    std::string script = "answer dialog \"Join Skyfair\" ok name=pilot password=pw lan=1\nanswer message * ok repeat\n";
    if (c && c->scene)
        script += "answer file Open ok path=\"" + folder + "/" + c->file + "\"\nframe 2: command 40029\n";
    else
        script += "answer file Open ok path=\"" + (c ? folder + "/" + c->file : std::string("trainer.3dm")) +
                  "\"\nframe 2: command 40030\n";
    prepared->script = root.Write("swarm.txt", script);
    return prepared;
}

// One volsim run (16 ms steps) of the opening frames and kSteadyFrames: its processor time
// over the first kFrames, and a frame over the rest.
struct SimulatorFigures {
    bool ok = false;
    std::string error;
    double firstSeconds = 0.0;
    double steadySecondsAFrame = 0.0;
    double steadyMostSeconds = 0.0;  // the dearest of those frames
};

SimulatorFigures RunSimulator(const Case* c) {
    const auto prepared = PrepareSimulator(c);
    // Marks at the opening frames and at every frame from the 12th on.
    std::vector<long> marks{kOpeningFrames};
    for (long frame = kFrames; frame <= kSteadyFrames; ++frame) marks.push_back(kOpeningFrames + frame);
    const MarkedSimulatorRun run = MarkTracedVolsim(prepared->root.Path(), prepared->script, marks, 16, 600);
    SimulatorFigures figures;
    figures.ok = run.ok;
    figures.error = run.error;
    if (run.ok) {
        const std::vector<double>& cpu = run.cpuSeconds;
        figures.firstSeconds = cpu[1] - cpu[0];
        figures.steadySecondsAFrame = (cpu.back() - cpu[1]) / (kSteadyFrames - kFrames);
        for (size_t i = 2; i < cpu.size(); ++i)
            figures.steadyMostSeconds = std::max(figures.steadyMostSeconds, cpu[i] - cpu[i - 1]);
    }
    return figures;
}

// A 60-s flight in volsim, on the wall clock; stopped after timeoutSeconds.
MarkedSimulatorRun FlySimulator(const Case* c, int timeoutSeconds) {
    const auto prepared = PrepareSimulator(c);
    return MarkTracedVolsim(prepared->root.Path(), prepared->script, {kOpeningFrames + kFlightFrames}, 16,
                            timeoutSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const bool flight = !(argc > 1 && std::string_view(argv[1]) == "--no-flight");

    static SwarmBenchMessages messages;
    SetMessageSink(&messages);
    ScratchFolder folder;
    SetProgramFolder(VL_DATA_FOLDER);
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    CollisionsEnabled = 0;
    const std::vector<Case> cases = WriteCases(folder.Path());

    bool good = true;
    const StepFigures field = StepCase(folder.Path(), nullptr);
    if (messages.count != 0) {
        std::printf("swarm_bench: the default field showed %zu messages\n", messages.count);
        good = false;
    }
    for (const Case& c : cases) {
        const StepFigures swarm = StepCase(folder.Path(), &c);
        std::printf("swarm: %s: frame steps %.3f s (field %.4f s), %zu instances, %llu zones and %llu collider spheres "
                    "tested in the last frame\n",
                    c.name, swarm.seconds, field.seconds, swarm.instances,
                    static_cast<unsigned long long>(swarm.lastFrameZones),
                    static_cast<unsigned long long>(swarm.lastFrameSpheres));
        std::printf("swarm: %s: after spawning stopped: frame steps of frames %d-%d %.1f ms a frame at most (field "
                    "%.2f ms), %.0f work a physics step at most\n",
                    c.name, kFrames + 1, kSteadyFrames, swarm.steadyMostSeconds * 1e3, field.steadyMostSeconds * 1e3,
                    swarm.steadyMostWork);
        std::fflush(stdout);
        if (swarm.mostWork > kMostWorkAFrame || swarm.steadyMostWork > kMostWorkAfterSpawning) {
            std::printf("swarm_bench: %s: %.0f work a physics step in one frame (%.0f after spawning stopped), more "
                        "than %.0f (%.0f)\n",
                        c.name, swarm.mostWork, swarm.steadyMostWork, kMostWorkAFrame, kMostWorkAfterSpawning);
            good = false;
        }
    }

    UseHeadlessSimulatorEnvironment();
    if (check) {
        const auto prepared = PrepareSimulator(&cases[0]);
        const SimulatorRun run = TimeTracedVolsim(prepared->root.Path(), prepared->script, kOpeningFrames, kFrames, 16);
        if (!run.ok) std::printf("swarm_bench: %s\n", run.error.c_str());
        good = good && run.ok;
    } else {
        std::vector<SimulatorFigures> runs;
        const SimulatorFigures fieldRun = RunSimulator(nullptr);
        if (!fieldRun.ok) std::printf("swarm_bench: %s\n", fieldRun.error.c_str());
        const double unit = std::max(fieldRun.firstSeconds, 1.0);
        std::printf("swarm: the simulator, %d frames: default field %.2f s", kFrames, fieldRun.firstSeconds);
        double most = 0.0;
        for (const Case& c : cases) {
            const SimulatorFigures run = RunSimulator(&c);
            if (!run.ok) std::printf("\nswarm_bench: %s: %s\n", c.name, run.error.c_str());
            std::printf(", %s %.2f s", c.name, run.firstSeconds);
            std::fflush(stdout);
            most = std::max(most, run.firstSeconds);
            runs.push_back(run);
        }
        std::printf("; the most / max(default field, 1 s) %.2f\n", most / unit);
        std::printf("swarm: the simulator, frames %d-%d: default field %.1f ms a frame, at most %.1f ms", kFrames + 1,
                    kSteadyFrames, fieldRun.steadySecondsAFrame * 1e3, fieldRun.steadyMostSeconds * 1e3);
        for (size_t i = 0; i < cases.size(); ++i)
            std::printf(", %s %.1f ms a frame (%.1f x the field), at most %.1f ms", cases[i].name,
                        runs[i].steadySecondsAFrame * 1e3,
                        runs[i].steadySecondsAFrame / std::max(fieldRun.steadySecondsAFrame, 1e-9),
                        runs[i].steadyMostSeconds * 1e3);
        std::printf("\n");
        std::fflush(stdout);
    }
    if (!check && flight) {
        const MarkedSimulatorRun fieldFlight = FlySimulator(nullptr, 600);
        if (!fieldFlight.ok) std::printf("swarm_bench: %s\n", fieldFlight.error.c_str());
        std::printf("swarm: the simulator, a 60-s flight: default field %.1f s", fieldFlight.seconds);
        std::fflush(stdout);
        const int limit = static_cast<int>(3.0 * fieldFlight.seconds) + 60;
        for (const Case& c : cases) {
            const MarkedSimulatorRun run = FlySimulator(&c, limit);
            if (run.timedOut)
                std::printf(", %s not done in %d s (frame %ld of %ld)", c.name, limit, run.frames,
                            kOpeningFrames + kFlightFrames);
            else
                std::printf(", %s %.1f s (%.2f x the field)%s", c.name, run.seconds,
                            run.seconds / std::max(fieldFlight.seconds, 1e-9), run.ok ? "" : " (failed)");
            std::fflush(stdout);
        }
        std::printf("\n");
    }

    CurrentModelInstance = nullptr;
    SystemCalcTable.Clear();
    return good || !check ? 0 : 1;
}
