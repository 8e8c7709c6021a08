// Wind query speed: a scene whose one model spawns a copy of itself 1 m above itself every
// frame, so that the first frame fills the scene with a column of 4096 instances (the most
// a scene holds); each has a wind zone (5 m in radius, 10 m long) and a lifting surface, so
// in every sub-step each surface asks the scene for the wind at its point, where about
// eleven zones of the column reach. Against it the shipped default field with the trainer,
// whose breeze and thermal are the scene's own zones. Prints
//   wind: frame steps: spawning scene N instances, F frames S s (every zone asked: E s),
//   Z zones asked a frame (Ze); default field with the trainer D s
//   wind: the simulator, F frames: default field V s (whole run Vw s), spawning scene W s
//   (whole run Ww s); spawning / default R
// The frame steps are measured here, in processor time (every zone asked: on a tenth of the
// frames, scaled). The simulator is volsim on the offscreen driver with fixed 16 ms steps,
// each scene opened from a script as a pilot would (the spawning scene's one message
// answered); V and W are its processor time (every thread) over the scene's F frames, read
// from the kernel as the trace reaches them, and R their ratio; the whole runs (start-up
// and exit included) in wall-clock time.
//   wind_bench [--check] [frames per measurement]   (default 100)
// --check: 2 frames of each, and one simulator run of 5 frames of the spawning scene, which
// must reach its last frame and end cleanly; fails unless the wind at points of both scenes
// (every surface point of the column, a lattice over the default field) is, to the bit,
// that with every zone asked, or on a message other than the one that says the scene is
// full.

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
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Counts the messages, but lets the one about a full scene pass (the spawning scene gives it
// once).
class WindBenchMessages final : public MessageSink {
public:
    void Show(std::string_view text, std::string_view title) override {
        if (text.find("the most it can hold") != std::string_view::npos) return;
        fallback.Show(text, title);
    }
    BenchMessageSink fallback{"wind_bench"};
};

// The spawning scene's files, in the folder; returns the scene file's path.
std::string WriteSpawningScene(const std::string& folder) {
    std::ofstream(folder + "/column.3dm") << "[Main]\n[UserVariables]\nU\n[U]\nValue=spawn(500,0,1,0,0,0,0,0,0,0,0,0,0)\n"
                                             "[Winds]\nW\n[W]\nRadius=5\nLength=10\nWindVectorX=3\n"
                                             "[WindForces]\nF\n[F]\nArea=0.1\nCoeffOfLift=0.1\nVectorZ=1\nUpVectorY=1\n"
                                             "[Masses]\nK\nL\n[K]\nValue=1\nPositionX=0.1\n"
                                             "[L]\nValue=1\nPositionY=0.1\nPositionZ=0.2\n";
    std::ofstream(folder + "/column.sce") << "[Models]\nM\n[M]\nFileName=column.3dm\nStatic=0\nNoPhysics=0\n"
                                             "[SpawnList]\nA\n[A]\nModelName=M\nPositionY=10\n";
    return folder + "/column.sce";
}

std::unique_ptr<Scene> SpawningScene(const std::string& folder) {
    auto scene = std::make_unique<Scene>(WriteSpawningScene(folder));
    scene->Load();
    return scene;
}

// The default field with the trainer on the runway at half throttle, sticks centred.
std::unique_ptr<Scene> DefaultField() {
    auto scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
    scene->Load();
    scene->LoadMainModel("trainer.3dm");
    TransmitterChannels[0].store(0.5f);
    for (int channel = 1; channel < 4; ++channel) TransmitterChannels[channel].store(0.5f);
    LaunchDeferred = 0;
    return scene;
}

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether the scene's wind at each point is that with every zone asked; counts the points
// where some wind blows.
bool WindAsEveryZoneAdds(Scene& scene, const std::vector<Vector3>& points, int& windy) {
    bool same = true;
    for (const Vector3& point : points) {
        const Vector3 wind = scene.GetWind(point);
        scene.broadPhase = false;
        same = same && SameBits(wind, scene.GetWind(point));
        scene.broadPhase = true;
        windy += Vec3LengthSq(wind) > 0.0f ? 1 : 0;
    }
    return same;
}

double SecondsForFrames(Scene& scene, int frames) {
    const double start = CpuSeconds();
    for (int i = 0; i < frames; ++i) scene.FrameMove(kFrame);
    return CpuSeconds() - start;
}

// The frames of a simulator run before the one that opens the scene, and that one.
constexpr long kOpeningFrames = 4;

// One volsim run (16 ms steps) in a copy of the program folder that also holds the spawning
// scene: the script opens the trainer on the default field (the start scene) or the
// spawning scene, which then runs the given frames.
SimulatorRun RunSimulator(bool spawningScene, long frames) {
    TempFolder root;
    std::filesystem::copy(VL_DATA_FOLDER, root.Path(), std::filesystem::copy_options::recursive);
    // No port dialog, no orbit of the camera around the model at rest.
    root.Write("VL.INI", "[Main]\nInterfaceComm=none\n[Effects]\nVolantis=0\n");
    root.MakeFolder("SCENES/column");
    const std::string scenePath = WriteSpawningScene(root.Path() + "/SCENES/column");
    const std::string script =
        "answer dialog \"Join Skyfair\" ok name=pilot password=pw lan=1\n" +
        (spawningScene ? "answer file Open ok path=\"" + scenePath + "\"\nanswer message * ok repeat\nframe 2: command 40029\n"
                       : std::string("answer file Open ok path=trainer.3dm\nframe 2: command 40030\n"));
    return TimeTracedVolsim(root.Path(), root.Write("wind.txt", script), kOpeningFrames, frames, 16);
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const double asked = check ? 2.0 : argc > 1 ? ParseDouble(argv[1]) : 100.0;
    const int frames = std::isfinite(asked) && asked >= 1.0 && asked <= 1e6 ? static_cast<int>(asked) : 100;

    static WindBenchMessages messages;
    SetMessageSink(&messages);
    ScratchFolder folder;
    SetProgramFolder(VL_DATA_FOLDER);
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    CollisionsEnabled = 0;

    // The spawning scene: its frames, then the wind at every surface point both ways.
    auto column = SpawningScene(folder.Path());
    const uint64_t testsBefore = column->windZoneTests;
    const double columnSeconds = SecondsForFrames(*column, frames);
    const double zonesAFrame = static_cast<double>(column->windZoneTests - testsBefore) / frames;
    std::vector<Vector3> surfacePoints;
    for (ModelSpawn& instance : column->instances)
        for (const ForceWind& surface : instance.model->WindForces)
            surfacePoints.push_back(Vec3TransformCoord(surface.position, instance.WorldMatrix()));
    int windyColumn = 0;
    bool same = WindAsEveryZoneAdds(*column, surfacePoints, windyColumn);
    const size_t instances = column->instances.size();
    column.reset();

    // The same scene with every zone asked (fewer frames: each takes long).
    double everySeconds = -1.0, everyZonesAFrame = -1.0;
    if (!check) {
        auto every = SpawningScene(folder.Path());
        every->broadPhase = false;
        const int slowFrames = std::max(1, frames / 10);
        everySeconds = SecondsForFrames(*every, slowFrames) * frames / slowFrames;
        everyZonesAFrame = static_cast<double>(every->windZoneTests) / slowFrames;
    }

    // The default field: its frames, then the wind over a lattice across the field and up
    // to 500 m, around the thermal and through the edges of the breeze.
    auto field = DefaultField();
    const double fieldSeconds = SecondsForFrames(*field, frames);
    std::vector<Vector3> lattice;
    for (float x = -600.0f; x <= 600.0f; x += 25.0f)
        for (float y = 0.0f; y <= 500.0f; y += 50.0f)
            for (float z = -600.0f; z <= 600.0f; z += 25.0f) lattice.push_back({x, y, z});
    for (float r = 0.0f; r <= 31.0f; r += 0.5f) lattice.push_back({80.0f + r, 20.0f, 120.0f});
    int windyField = 0;
    same = WindAsEveryZoneAdds(*field, lattice, windyField) && same;
    field.reset();

    std::printf("wind: frame steps: spawning scene %zu instances, %d frames %.3f s (every zone asked: %.2f s), %.0f zones "
                "asked a frame (%.0f); default field with the trainer %.4f s\n",
                instances, frames, columnSeconds, everySeconds, zonesAFrame, everyZonesAFrame, fieldSeconds);
    std::printf("wind: %d of %zu surface points of the column and %d of %zu field points in some wind\n", windyColumn,
                surfacePoints.size(), windyField, lattice.size());
    std::fflush(stdout);
    if (!same) std::printf("wind_bench: the scene's wind differs from the sum of every zone\n");
    bool good = same && instances == kMaxSpawnedInstances && windyColumn > 0 && windyField > 0 &&
                windyField < static_cast<int>(lattice.size()) && messages.fallback.count == 0;

    // The simulator with each scene.
    UseHeadlessSimulatorEnvironment();
    if (check) {
        const SimulatorRun run = RunSimulator(true, 5);
        if (!run.ok) std::printf("wind_bench: %s\n", run.error.c_str());
        good = good && run.ok;
    } else {
        const SimulatorRun field = RunSimulator(false, frames), spawning = RunSimulator(true, frames);
        for (const SimulatorRun* run : {&field, &spawning})
            if (!run->ok) std::printf("wind_bench: %s\n", run->error.c_str());
        std::printf("wind: the simulator, %d frames: default field %.2f s (whole run %.2f s), spawning scene %.2f s "
                    "(whole run %.2f s); spawning / default %.2f\n",
                    frames, field.cpuSeconds, field.seconds, spawning.cpuSeconds, spawning.seconds,
                    spawning.cpuSeconds / field.cpuSeconds);
    }

    CurrentModelInstance = nullptr;
    SystemCalcTable.Clear();
    return good || !check ? 0 : 1;
}
