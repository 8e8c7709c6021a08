// Model load time: reads a model file (by default the shipped trainer) into a scene slot
// table again and again and prints the time per load, with the INI files parsed afresh
// ("cold") and with their parse kept ("warm"), and the messages the loads showed.
// The shipped data folder is the program folder (the engine sound is found there).
//   model_load [--check] [model file] [loads]     (defaults: data/MODELS/trainer.3dm, 200)
// --check: 3 loads each; fails when a load shows a message or gives another model.

#include "bench/bench_support.h"
#include "expr/current_instance.h"
#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/control_channels.h"
#include "model/model.h"
#include "model/scene_services.h"
#include "platform/system/clock.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
    Model* AddModel(std::unique_ptr<Model> model) override { return SetModel(std::move(model)); }
    std::vector<std::unique_ptr<Model>> slots = std::vector<std::unique_ptr<Model>>(1024);
};

class Instance final : public ExpressionInstance {
public:
    double* UserValues() override { return values; }
    InstancePlacement Placement() const override { return {}; }
    double values[kUserValueSlotCount] = {};
};

struct Figures {
    double median = 0, mean = 0, fastest = 0, slowest = 0;
};

// What a load gave, to compare the loads.
std::string Summary(const Model* model) {
    if (!model) return "no model";
    return model->ShortTitle + " " + std::to_string(model->Masses.size()) + " masses " +
           std::to_string(model->WindForces.size()) + " surfaces " + std::to_string(model->ContactForces.size()) +
           " contacts " + std::to_string(model->Sounds.size()) + " sounds";
}

std::vector<std::string> summaries;

Figures Measure(const std::string& path, int loads, bool cold) {
    std::vector<double> times;
    for (int i = 0; i < loads; ++i) {
        SystemCalcTable.RegisterSystemObjects();
        RegisterControlChannels();
        SlotTable scene;
        CurrentModelScene = &scene;
        if (cold) FlushProfileCache();
        const double start = ProgramClockSeconds();
        const Model* model = LoadModel(path, "MAINMODEL", false);
        times.push_back(ProgramClockSeconds() - start);
        summaries.push_back(Summary(model));
        CurrentModelScene = nullptr;
    }
    std::sort(times.begin(), times.end());
    Figures f;
    for (double t : times) f.mean += t;
    f.mean /= static_cast<double>(times.size());
    f.median = times[times.size() / 2];
    f.fastest = times.front();
    f.slowest = times.back();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    SetProgramFolder(VL_DATA_FOLDER);
    const std::string path = argc > 1 ? argv[1] : std::string(VL_DATA_FOLDER) + "/MODELS/trainer.3dm";
    const int loads = check ? 3 : argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    CapturingMessageSink messages;
    SetMessageSink(&messages);
    Instance instance;
    CurrentModelInstance = &instance;

    Measure(path, 3, true);  // warm-up
    messages.Clear();
    const Figures cold = Measure(path, loads, true);
    const Figures warm = Measure(path, loads, false);

    std::printf("model load: %s, %d loads each\n", path.c_str(), loads);
    for (const auto& [name, f] : {std::pair{"cold (file parsed)", cold}, std::pair{"warm (parse cached)", warm}})
        std::printf("  %-20s median %8.1f us   mean %8.1f us   fastest %8.1f us   slowest %8.1f us\n", name,
                    f.median * 1e6, f.mean * 1e6, f.fastest * 1e6, f.slowest * 1e6);
    std::printf("  messages shown: %zu\n", messages.Count());
    const auto shown = messages.Messages();
    for (size_t i = 0; i < shown.size() && i < 10; ++i)
        std::printf("    %s: %s\n", shown[i].title.c_str(), shown[i].text.c_str());
    SetMessageSink(nullptr);
    const bool same = std::all_of(summaries.begin(), summaries.end(), [](const std::string& s) { return s == summaries[0]; });
    std::printf("  model: %s%s\n", summaries.empty() ? "none" : summaries[0].c_str(), same ? "" : " (the loads differ)");
    if (check && (!shown.empty() || !same || summaries.empty() || summaries[0] == "no model")) return 1;
    return 0;
}
