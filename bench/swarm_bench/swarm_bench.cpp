// Spawned swarms: four model files whose copies spawn copies of themselves on one point (or
// within a few metres of it), against the shipped default field with the trainer:
//   tiny      a 62-byte flown model: a user variable that spawns the model itself, one wind
//             zone and one lifting surface with every key left out
//   trainer   the shipped trainer, flown, with a propeller-wash zone and a user variable that
//             spawns slot 0 (the trainer itself) where a child model was meant
//   column    a scene whose spawn list places one model that spawns itself at offset 0 (the
//             wind benchmark's column model, its 1-m offset set to 0)
//   colliders a flown model with a collider at its origin and one 50 m ahead (both of no
//             size) that spawns copies of itself up to 1 m to either side (and 1 cm higher,
//             so that no two touch)
// Each runs its first 12 frames at fixed 16-ms steps, with collisions off (as the Physics
// menu turns them off: heaped trainers touch, and the first touch would freeze them all).
// Prints, for each,
//   swarm: NAME: frame steps S s (field F s), I instances, Z zones and C collider spheres
//   tested in the last frame
//   swarm: the simulator, 12 frames: default field V s, tiny T s, trainer R s, column L s,
//   colliders K s; the most / max(default field, 1 s) M
// The frame steps are measured here, in processor time; the simulator is volsim on the
// offscreen driver, each file opened from a script as a pilot would (its messages
// answered), its processor time (every thread) over the 12 frames read from the kernel as
// the trace reaches them.
//   swarm_bench [--check]
// --check: the frame steps, and one simulator run of the tiny model, which must reach its
// last frame and end cleanly; fails when a swarm's frame tests more than three times the
// scene's spawn budget of zones and collider spheres, or when the default field shows a
// message.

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

constexpr int kFrames = 12;
constexpr double kStep = 0.016;
// The most zones and spheres a swarm's frame may test in the check: copies that each spawn
// one copy a frame stop at about twice the spawn budget.
constexpr uint64_t kMostTestsAFrame = 3 * kSpawnQueryBudget;

// The four files, by the names the cases use.
const char* const kTinyModel =
    "[UserVariables]\nU\n[U]\nValue=spawn(0)\n[Winds]\nW\n[WindForces]\nF\n";
const char* const kColumnModel =
    "[Main]\n[UserVariables]\nU\n[U]\nValue=spawn(500,0,0,0,0,0,0,0,0,0,0,0,0)\n"
    "[Winds]\nW\n[W]\nRadius=5\nLength=10\nWindVectorX=3\n"
    "[WindForces]\nF\n[F]\nArea=0.1\nCoeffOfLift=0.1\nVectorZ=1\nUpVectorY=1\n"
    "[Masses]\nK\nL\n[K]\nValue=1\nPositionX=0.1\n[L]\nValue=1\nPositionY=0.1\nPositionZ=0.2\n";
const char* const kColumnScene =
    "[Models]\nM\n[M]\nFileName=column.3dm\nStatic=0\nNoPhysics=0\n[SpawnList]\nA\n[A]\nModelName=M\nPositionY=10\n";
const char* const kColliderModel =
    "[Main]\nShortTitle=Colliders\n[Colliders]\nNear\nFar\n[Near]\nIgnoreGround=1\n[Far]\nPositionZ=50\nIgnoreGround=1\n"
    "[UserVariables]\nU\n[U]\nValue=spawn(0,rnd(2)-1,0.01,0,0,0,0,0,0,0,0,0,0)\n";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shipped trainer with a propeller-wash zone behind its propeller, and a user variable
// that spawns slot 0, its own, every frame.
std::string TrainerSlip() {
    std::string text = ReadFile(std::string(VL_DATA_FOLDER) + "/MODELS/trainer.3dm");
    const std::string list = "[UserVariables]\nSmoothThrottle\n";
    const size_t at = text.find(list);
    if (at == std::string::npos) return {};
    text.insert(at + list.size(), "Child\n");
    text += "\n[Child]\nValue=spawn(0,0,0,0,0,0,0,0,0,0,0,0,0)\n"
            "[Winds]\nPropWash\n[PropWash]\nPositionZ=0.4\nOrientationZ=-1\nRadius=0.2\nLength=1.5\n"
            "WindVectorX=0-(10*_Throttle)\n";
    return text;
}

struct Case {
    const char* name;
    bool scene;        // the file is a scene (opened alone), not a model flown on the default field
    std::string file;  // its name in the folder it is written to
};

// Writes the cases' files into the folder (models and scene side by side).
std::vector<Case> WriteCases(const std::string& folder) {
    std::ofstream(folder + "/tiny.3dm") << kTinyModel;
    std::ofstream(folder + "/trainer_slip.3dm") << TrainerSlip();
    std::ofstream(folder + "/column.3dm") << kColumnModel;
    std::ofstream(folder + "/column.sce") << kColumnScene;
    std::ofstream(folder + "/colliders.3dm") << kColliderModel;
    return {{"tiny", false, "tiny.3dm"},
            {"trainer", false, "trainer_slip.3dm"},
            {"column", true, "column.sce"},
            {"colliders", false, "colliders.3dm"}};
}

// Lets every message pass but counts them.
class SwarmBenchMessages final : public MessageSink {
public:
    void Show(std::string_view, std::string_view) override { ++count; }
    size_t count = 0;
};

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
    double seconds = 0.0;
    size_t instances = 0;
    uint64_t lastFrameZones = 0;
    uint64_t lastFrameSpheres = 0;
    uint64_t mostInAFrame = 0;  // zones and spheres
};

StepFigures StepCase(const std::string& folder, const Case* c) {
    auto scene = OpenCase(folder, c);
    StepFigures figures;
    const double start = CpuSeconds();
    for (int i = 0; i < kFrames; ++i) {
        const uint64_t zones = scene->windZoneTests, spheres = scene->colliderSphereTests;
        scene->FrameMove(kStep);
        figures.lastFrameZones = scene->windZoneTests - zones;
        figures.lastFrameSpheres = scene->colliderSphereTests - spheres;
        figures.mostInAFrame = std::max(figures.mostInAFrame, scene->FrameQueryTests());
    }
    figures.seconds = CpuSeconds() - start;
    figures.instances = scene->instances.size();
    scene.reset();
    CurrentModelInstance = nullptr;
    return figures;
}

// The frames of a simulator run before the one that opens the file, and that one.
constexpr long kOpeningFrames = 4;

// One volsim run (16 ms steps) in a copy of the program folder that also holds the cases'
// files: the script opens the case's model on the default field (the start scene), or its
// scene; without a case, the trainer.
SimulatorRun RunSimulator(const Case* c) {
    TempFolder root;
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
    return TimeTracedVolsim(root.Path(), root.Write("swarm.txt", script), kOpeningFrames, kFrames, 16);
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);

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
        std::fflush(stdout);
        if (swarm.mostInAFrame > kMostTestsAFrame) {
            std::printf("swarm_bench: %s: %llu zones and spheres tested in one frame, more than %llu\n", c.name,
                        static_cast<unsigned long long>(swarm.mostInAFrame),
                        static_cast<unsigned long long>(kMostTestsAFrame));
            good = false;
        }
    }

    UseHeadlessSimulatorEnvironment();
    if (check) {
        const SimulatorRun run = RunSimulator(&cases[0]);
        if (!run.ok) std::printf("swarm_bench: %s\n", run.error.c_str());
        good = good && run.ok;
    } else {
        const SimulatorRun fieldRun = RunSimulator(nullptr);
        if (!fieldRun.ok) std::printf("swarm_bench: %s\n", fieldRun.error.c_str());
        const double unit = std::max(fieldRun.cpuSeconds, 1.0);
        std::printf("swarm: the simulator, %d frames: default field %.2f s", kFrames, fieldRun.cpuSeconds);
        double most = 0.0;
        for (const Case& c : cases) {
            const SimulatorRun run = RunSimulator(&c);
            if (!run.ok) std::printf("\nswarm_bench: %s: %s\n", c.name, run.error.c_str());
            std::printf(", %s %.2f s", c.name, run.cpuSeconds);
            std::fflush(stdout);
            most = std::max(most, run.cpuSeconds);
        }
        std::printf("; the most / max(default field, 1 s) %.2f\n", most / unit);
    }

    CurrentModelInstance = nullptr;
    SystemCalcTable.Clear();
    return good || !check ? 0 : 1;
}
