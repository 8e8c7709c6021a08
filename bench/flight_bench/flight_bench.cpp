// Flight dynamics speed: steps the shipped trainer in the air and standing on its four
// contacts, and the same airframe with every expression replaced by the constant it has in
// level flight, and prints physics sub-steps per second of each:
//   flight: trainer N substeps/s airborne, G substeps/s on the ground, constant-model K
//   substeps/s, ratio R
// R is the time per airborne sub-step of the trainer over that of the constant model: the
// cost of evaluating the model's expressions. Whole frames are stepped as the scene steps
// them (1/60 s, two sub-steps at the default 120 calculations per second), so the
// per-frame work (user variables, masses, crash test) is included.
// The shipped data folder is the program folder (the engine sound is found there).
//   flight_bench [--check] [seconds per measurement]   (default 2, in five rounds)
// --check: 0.05 s; fails on a message or a figure that is not a positive number.

#include "bench/bench_support.h"
#include "expr/current_instance.h"
#include "expr/globals.h"
#include "expr/math_line.h"
#include "expr/symbol_table.h"
#include "input/channels.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "model/scene_services.h"
#include "platform/system/clock.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "platform/system/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class SlotTable final : public ModelScene {
public:
    Vector3 GetWind(const Vector3&) override { return {}; }
    bool FindCollision(const Vector3&, double, bool) override { return false; }
    Model* SetModel(std::unique_ptr<Model> model) override {
        auto& slot = slots[static_cast<size_t>(model->ModelNumber)];
        slot = std::move(model);
        return slot.get();
    }
    Model* AddModel(std::unique_ptr<Model> model) override {
        auto& slot = slots[nextFree++];
        slot = std::move(model);
        return slot.get();
    }
    size_t nextFree = 500;
    std::vector<std::unique_ptr<Model>> slots = std::vector<std::unique_ptr<Model>>(1024);
};

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFramesPerFlight = 60;  // back to the start state every simulated second

// Level flight at 12 m/s, 60 m up, half throttle, sticks centred.
void StartInFlight(ModelSpawn& spawn) {
    TransmitterChannels[0] = 0.5f;
    spawn.startPosition = {0.0f, 60.0f, 0.0f};
    spawn.startVelocity = {0.0f, 0.0f, 12.0f};
    spawn.startRotation = {0.0f, 0.0f, 0.0f};
    spawn.startAngularVelocity = {};
    spawn.Reset();
}

// At rest on the wheels, throttle closed.
void StartOnTheGround(ModelSpawn& spawn) {
    TransmitterChannels[0] = 0.0f;
    const Model& model = *spawn.model;
    spawn.startPosition = {0.0f, static_cast<float>(model.OffsetPositionY), 0.0f};
    spawn.startVelocity = {};
    spawn.startRotation = {static_cast<float>(model.OffsetRotationX), 0.0f, 0.0f};
    spawn.startAngularVelocity = {};
    spawn.Reset();
}

bool Frame(ModelSpawn& spawn) {
    FrameDeltaSeconds = kFrame;
    spawn.UpdateColliders();
    CurrentModelInstance = &spawn;
    return spawn.Update(kFrame);
}

// Sub-steps per second of frames stepped for about the given time; the instance restarts
// with start() every kFramesPerFlight frames (not timed).
template <class Start>
double Measure(ModelSpawn& spawn, Start start, bool onGround, double seconds) {
    const int perFrame = SubStepCount(kFrame, PhysicsStepLength, onGround, PhysicsAccuracy);
    long long subSteps = 0;
    double elapsed = 0.0;
    while (elapsed < seconds) {
        start(spawn);
        if (onGround)
            for (int i = 0; i < 120; ++i) Frame(spawn);  // settle onto the four contacts
        const double begin = ProgramClockSeconds();
        for (int i = 0; i < kFramesPerFlight; ++i) Frame(spawn);
        elapsed += ProgramClockSeconds() - begin;
        subSteps += static_cast<long long>(kFramesPerFlight) * perFrame;
        if (SimulationFrozen || (onGround && spawn.contactState != FourContacts) ||
            (!onGround && spawn.contactState != Airborne)) {
            std::fprintf(stderr, "flight_bench: the trainer left the measured state (%d, %s)\n", spawn.contactState,
                         StatusText.c_str());
            std::exit(1);
        }
    }
    return static_cast<double>(subSteps) / elapsed;
}

std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// The model file with every expression of its component sections replaced by its value
// for the instance as it is (the names of the model must be registered).
std::string ConstantModelText(const std::string& path, ModelSpawn& spawn) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    // Sections named by the component lists.
    const std::set<std::string> lists = {"Masses", "Forces", "WindForces", "ContactForces",
                                         "Colliders", "ScreenDisplays", "UserVariables"};
    const std::set<std::string> plainKeys = {"Format", "Message", "IgnoreGround"};
    std::set<std::string> components;
    std::string section;
    for (const std::string& raw : lines) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        if (lists.count(section) && line.find('=') == std::string::npos) components.insert(line);
    }

    std::ostringstream out;
    for (const std::string& raw : lines) {
        const std::string line = Trim(raw);
        if (!line.empty() && line[0] == '[') section = line.substr(1, line.find(']') - 1);
        const size_t equals = line.find('=');
        if (components.count(section) && equals != std::string::npos && line[0] != ';' &&
            !plainKeys.count(line.substr(0, equals))) {
            CurrentModelInstance = &spawn;
            MathLine expression(line.substr(equals + 1));
            char number[64];
            const auto end = std::to_chars(number, number + sizeof number, expression.Evaluate());
            out << line.substr(0, equals + 1) << std::string(number, end.ptr) << '\n';
            continue;
        }
        out << raw << '\n';
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const double seconds = check ? 0.05 : argc > 1 ? std::max(0.05, std::atof(argv[1])) : 2.0;
    CapturingMessageSink messages;
    SetMessageSink(&messages);
    SetProgramFolder(VL_DATA_FOLDER);
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    for (auto& channel : TransmitterChannels) channel = 0.5f;  // throttle half, sticks centred
    SlotTable scene;
    CurrentModelScene = &scene;
    PhysicsStepLength = 1.0 / 120.0;
    PhysicsAccuracy = 2;

    const std::string trainerPath = std::string(VL_DATA_FOLDER) + "/MODELS/trainer.3dm";
    Model* trainer = LoadModel(trainerPath, "MAINMODEL", false);
    auto flyingInstance = std::make_unique<ModelSpawn>(trainer);
    ModelSpawn& flying = *flyingInstance;
    StartInFlight(flying);
    for (int i = 0; i < 10; ++i) Frame(flying);  // publishes the level-flight values

    // The constant airframe, from the values of that moment.
    char folder[] = "/tmp/flight_bench_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string constantPath = std::string(folder) + "/constant.3dm";
    {
        std::ofstream(constantPath) << ConstantModelText(trainerPath, flying);
    }

    // The constant model goes into another slot; its names replace the trainer's only for
    // expressions built afterwards, so both models keep theirs.
    Model* constant = LoadModel(constantPath, "CONSTANT", true);
    auto standingInstance = std::make_unique<ModelSpawn>(trainer);
    auto constantInstance = std::make_unique<ModelSpawn>(constant);
    ModelSpawn& standing = *standingInstance;
    ModelSpawn& constantFlying = *constantInstance;

    // Rounds in turn, the best of each kept (the machine may be busy with other work).
    constexpr int kRounds = 5;
    double airborne = 0.0, ground = 0.0, constantAirborne = 0.0;
    for (int round = 0; round < kRounds; ++round) {
        airborne = std::max(airborne, Measure(flying, StartInFlight, false, seconds / kRounds));
        constantAirborne = std::max(constantAirborne, Measure(constantFlying, StartInFlight, false, seconds / kRounds));
        ground = std::max(ground, Measure(standing, StartOnTheGround, true, seconds / kRounds));
    }

    std::printf("flight: trainer %.0f substeps/s airborne, %.0f substeps/s on the ground, constant-model %.0f "
                "substeps/s, ratio %.2f\n",
                airborne, ground, constantAirborne, constantAirborne / airborne);
    for (const auto& shown : messages.Messages())
        std::fprintf(stderr, "message: %s: %s\n", shown.title.c_str(), shown.text.c_str());
    const bool figuresGood = airborne > 0.0 && ground > 0.0 && constantAirborne > 0.0 && std::isfinite(airborne) &&
                             std::isfinite(ground) && std::isfinite(constantAirborne);
    const bool failed = check && (!messages.Messages().empty() || !figuresGood);

    // The instances go before their models.
    flyingInstance.reset();
    standingInstance.reset();
    constantInstance.reset();
    scene.slots.clear();
    if (!std::getenv("FLIGHT_BENCH_KEEP")) std::remove(constantPath.c_str());
    if (!std::getenv("FLIGHT_BENCH_KEEP")) rmdir(folder);
    CurrentModelScene = nullptr;
    CurrentModelInstance = nullptr;
    SystemCalcTable.Clear();
    SetMessageSink(nullptr);
    return failed ? 1 : 0;
}
