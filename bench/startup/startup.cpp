// Start-up time and memory of the simulator: volsim runs on the offscreen video driver in a
// program folder of its own (a copy of data/), answers the join dialog from a script, opens
// the trainer and flies 10 s (fixed steps of 16 ms). From the start of the process to the
// first line of its frame trace is the time to the first drawn frame; the resident set is
// read when the trace reaches 10 s of flight. Five runs, the medians printed:
//   startup: X ms to the first drawn frame, Y MiB resident after 10 s of flight
//   startup [runs]     (default 5)
//   startup --check    one short run: it must draw, reach its last frame and end cleanly
// With VL_STARTUP_MEMORY set in the environment, the resident set is also split by where it
// lies (read from the process's smaps at the same moment): the pages of the OpenGL driver's
// libraries (Mesa's and LLVM's), of the other libraries, of the program itself, the heap,
// and the other anonymous memory (large blocks, thread stacks, the driver's compiled code).

#include "bench/bench_support.h"
#include "bench/traced_volsim.h"
#include "platform/system/text.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kStepMs = 16;
constexpr double kFlightSeconds = 10.0;

constexpr const char* kScript =
    "answer dialog \"Join Skyfair\" ok name=pilot password=pw lan=1\n"
    "answer file Open ok path=trainer.3dm\n"
    "frame 2: command 40030\n";

// Where the resident set lies, in MiB.
struct MemoryShares {
    double driverLibraries = 0.0;  // Mesa's and LLVM's libraries
    double llvm = 0.0;             // of which LLVM's library
    double otherLibraries = 0.0;
    double program = 0.0;
    double heap = 0.0;
    double otherAnonymous = 0.0;
};

struct RunFigures {
    bool ok = false;
    double firstFrameMs = -1.0;
    double residentMiB = -1.0;
    MemoryShares shares;
    long rows = 0;
    std::string error;
};

bool DriverLibrary(std::string_view name) {
    for (std::string_view part : {"/dri/", "libLLVM", "libgallium", "libGL", "libEGL", "libglapi", "libOpenGL", "libz3"})
        if (name.find(part) != std::string_view::npos) return true;
    return false;
}

// The resident set of a process split by mapping (from /proc/PID/smaps).
MemoryShares ReadMemoryShares(pid_t pid, const std::string& program) {
    MemoryShares shares;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line, name;
    while (std::getline(smaps, line)) {
        if (line.empty()) continue;
        const size_t colon = line.find(':');
        const size_t space = line.find(' ');
        // A mapping's first line: "start-end perms offset device inode [name]".
        if (space != std::string::npos && (colon == std::string::npos || colon > space) &&
            line.find('-') < space) {
            size_t at = space;
            for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find(' ', line.find_first_not_of(' ', at));
            name = at == std::string::npos ? std::string() : std::string(TrimBlanks(std::string_view(line).substr(at)));
            continue;
        }
        if (line.rfind("Rss:", 0) != 0) continue;
        const double kib = ParseDouble(TrimBlanks(std::string_view(line).substr(4, line.find("kB") - 4)));
        if (!std::isfinite(kib)) continue;
        const double mib = kib / 1024.0;
        if (name == "[heap]")
            shares.heap += mib;
        else if (name.empty() || name[0] == '[')
            shares.otherAnonymous += mib;
        else if (name == program)
            shares.program += mib;
        else if (DriverLibrary(name)) {
            shares.driverLibraries += mib;
            if (name.find("libLLVM") != std::string::npos) shares.llvm += mib;
        } else
            shares.otherLibraries += mib;
    }
    return shares;
}

// The resident set of a process in MiB (VmRSS), or -1.
double ResidentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) != 0) continue;
        const double kib = ParseDouble(TrimBlanks(std::string_view(line).substr(6, line.find("kB") - 6)));
        return std::isfinite(kib) ? kib / 1024.0 : -1.0;
    }
    return -1.0;
}

// The simulated seconds of a trace row ("frame,time,..."); nothing for the header.
std::optional<double> RowTime(std::string_view row) {
    const size_t first = row.find(',');
    if (first == std::string_view::npos || first == 0 || row[0] < '0' || row[0] > '9') return std::nullopt;
    const size_t second = row.find(',', first + 1);
    const double time = ParseDouble(std::string(row.substr(first + 1, second - first - 1)));
    if (!std::isfinite(time)) return std::nullopt;
    return time;
}

RunFigures RunOnce(long frames) {
    RunFigures figures;
    TempFolder folder;
    std::filesystem::copy(VL_DATA_FOLDER, folder.Path(), std::filesystem::copy_options::recursive);
    // No port dialog, no orbit of the camera around the model at rest.
    folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n[Effects]\nVolantis=0\n");
    const std::string script = folder.Write("startup.txt", kScript);

    bool memoryRead = false;
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult run = RunTracedVolsim(folder.Path(), script, frames, kStepMs, [&](pid_t pid, std::string_view row) {
        const std::optional<double> time = RowTime(row);
        if (!time) return;
        ++figures.rows;
        if (figures.firstFrameMs < 0.0)
            figures.firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!memoryRead && *time >= kFlightSeconds) {
            figures.residentMiB = ResidentMiB(pid);
            if (std::getenv("VL_STARTUP_MEMORY")) figures.shares = ReadMemoryShares(pid, VOLSIM_PATH);
            memoryRead = true;
        }
    });
    if (run.status != 0) {
        figures.error = "volsim ended with status " + std::to_string(run.status) + ": " + run.err;
        return figures;
    }
    if (figures.rows != frames) {
        figures.error = "volsim drew " + std::to_string(figures.rows) + " frames of " + std::to_string(frames);
        return figures;
    }
    figures.ok = figures.firstFrameMs >= 0.0;
    if (!figures.ok) figures.error = "no frame drawn";
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc > 1 && std::string_view(argv[1]) == "--check";
    const double asked = argc > 1 && !check ? ParseDouble(argv[1]) : 5.0;
    const int runs = check ? 1 : std::isfinite(asked) && asked >= 1.0 && asked <= 100.0 ? static_cast<int>(asked) : 5;
    UseHeadlessSimulatorEnvironment();

    // 10 s of flight and a few frames more; the check flies 1 s.
    const double flight = check ? 1.0 : kFlightSeconds;
    const long frames = static_cast<long>(std::ceil(flight * 1000.0 / kStepMs)) + 5;
    std::vector<double> firstFrame, resident;
    std::vector<MemoryShares> shares;
    for (int i = 0; i < runs; ++i) {
        const RunFigures figures = RunOnce(frames);
        if (!figures.ok) {
            std::fprintf(stderr, "startup: %s\n", figures.error.c_str());
            return 1;
        }
        firstFrame.push_back(figures.firstFrameMs);
        if (figures.residentMiB >= 0.0) resident.push_back(figures.residentMiB);
        shares.push_back(figures.shares);
    }
    if (check) {
        std::printf("startup: %.0f ms to the first drawn frame (one short run)\n", Median(firstFrame));
        return 0;
    }
    if (resident.size() != firstFrame.size()) {
        std::fprintf(stderr, "startup: the resident set could not be read\n");
        return 1;
    }
    std::printf("startup: %.0f ms to the first drawn frame, %.1f MiB resident after 10 s of flight\n",
                Median(firstFrame), Median(resident));
    if (std::getenv("VL_STARTUP_MEMORY")) {
        auto median = [&shares](double MemoryShares::*share) {
            std::vector<double> values;
            for (const MemoryShares& s : shares) values.push_back(s.*share);
            return Median(values);
        };
        std::printf("startup: resident by place (MiB, medians): OpenGL driver's libraries %.1f (LLVM %.1f), "
                    "other libraries %.1f, the program %.1f, heap %.1f, other anonymous memory %.1f\n",
                    median(&MemoryShares::driverLibraries), median(&MemoryShares::llvm),
                    median(&MemoryShares::otherLibraries), median(&MemoryShares::program), median(&MemoryShares::heap),
                    median(&MemoryShares::otherAnonymous));
    }
    return 0;
}
