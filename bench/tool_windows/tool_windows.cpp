// What the tool windows cost while open: volsim runs on the offscreen video driver in a
// program folder of its own (a copy of data/), answers the join dialog from a script, opens
// the trainer and flies (fixed steps of 16 ms) with no tool window, with the Hints window
// (as a first start shows it), with the control panel and with the stick display open.
// The processor time of the whole process (every thread, the OpenGL driver's included) is
// read from the kernel at the 60th frame and at the last; per frame, medians of the runs:
//   tool_windows: no tool window   X ms of processor time a frame
//   tool_windows: Hints window     Y ms of processor time a frame (+D ms)
//   ...
//   tool_windows [runs]     (default 5; the cases take turns, so a change of load hits all)
//   tool_windows --check    one short run of each: every frame drawn, a clean end

#include "bench/bench_support.h"
#include "bench/traced_volsim.h"
#include "platform/system/text.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kStepMs = 16;
constexpr long kFirstMeasuredFrame = 60;

struct Case {
    const char* name;
    const char* settings;  // the [Main] lines beside InterfaceComm=none
    const char* script;    // lines after those that join and open the trainer
};

const Case kCases[] = {
    {"no tool window", "ShowHintsOnStart=0\nShowControlPanelOnStart=0\n", ""},
    {"Hints window", "ShowHintsOnStart=1\nShowControlPanelOnStart=0\n", ""},
    {"control panel", "ShowHintsOnStart=0\nShowControlPanelOnStart=0\n",
     "answer dialog \"Control Panel\" cancel after=100000\nframe 3: command 40078\n"},
    {"stick display", "ShowHintsOnStart=0\nShowControlPanelOnStart=0\n", "frame 3: command 40049\n"},
};

// Milliseconds of processor time a frame between the 60th frame and the last, or -1 with
// the reason in error.
double RunOnce(const Case& c, long frames, std::string& error) {
    TempFolder folder;
    std::filesystem::copy(VL_DATA_FOLDER, folder.Path(), std::filesystem::copy_options::recursive);
    // No port dialog, no orbit of the camera around the model at rest.
    folder.Write("VL.INI", std::string("[Main]\nInterfaceComm=none\n") + c.settings + "[Effects]\nVolantis=0\n");
    const std::string script = folder.Write("windows.txt", std::string("answer dialog \"Join Skyfair\" ok name=pilot password=pw lan=1\n"
                                                                       "answer file Open ok path=trainer.3dm\n"
                                                                       "frame 2: command 40030\n") +
                                                               c.script);
    long rows = 0;
    double startCpu = -1.0, endCpu = -1.0;
    const ProcessResult run = RunTracedVolsim(folder.Path(), script, frames, kStepMs, [&](pid_t pid, std::string_view row) {
        if (!IsTraceRow(row)) return;
        ++rows;
        // The last frame is read as its row arrives, before the program ends.
        if (rows == kFirstMeasuredFrame) startCpu = ProcessCpuSeconds(pid);
        if (rows == frames - 1) endCpu = ProcessCpuSeconds(pid);
    });
    if (run.status != 0) {
        error = std::string(c.name) + ": volsim ended with status " + std::to_string(run.status) + ": " + run.err;
        return -1.0;
    }
    if (rows != frames) {
        error = std::string(c.name) + ": volsim drew " + std::to_string(rows) + " frames of " + std::to_string(frames);
        return -1.0;
    }
    if (startCpu < 0.0 || endCpu < startCpu) {
        error = std::string(c.name) + ": the processor time could not be read";
        return -1.0;
    }
    return (endCpu - startCpu) * 1000.0 / static_cast<double>(frames - 1 - kFirstMeasuredFrame);
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc > 1 && std::string_view(argv[1]) == "--check";
    const double asked = argc > 1 && !check ? ParseDouble(argv[1]) : 5.0;
    const int runs = check ? 1 : std::isfinite(asked) && asked >= 1.0 && asked <= 100.0 ? static_cast<int>(asked) : 5;
    UseHeadlessSimulatorEnvironment();

    const long frames = check ? kFirstMeasuredFrame + 20 : kFirstMeasuredFrame + 600;
    constexpr size_t kCount = sizeof(kCases) / sizeof(kCases[0]);
    std::vector<double> perFrame[kCount];
    for (int i = 0; i < runs; ++i)
        for (size_t c = 0; c < kCount; ++c) {
            std::string error;
            const double ms = RunOnce(kCases[c], frames, error);
            if (ms < 0.0) {
                std::fprintf(stderr, "tool_windows: %s\n", error.c_str());
                return 1;
            }
            perFrame[c].push_back(ms);
        }
    const double none = Median(perFrame[0]);
    for (size_t c = 0; c < kCount; ++c) {
        const double ms = Median(perFrame[c]);
        if (c == 0)
            std::printf("tool_windows: %-15s %.2f ms of processor time a frame\n", kCases[c].name, ms);
        else
            std::printf("tool_windows: %-15s %.2f ms of processor time a frame (%+.2f ms)\n", kCases[c].name, ms, ms - none);
    }
    return 0;
}
