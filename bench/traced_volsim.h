#pragma once
// For benchmarks that start the simulator: one scripted, traced run on a fixed step, each
// line of its output handed over as it arrives (while the program still runs, so that its
// process can be looked at).

#include "tests/support/process.h"

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// The simulator the benchmarks run: this build's, or the one that VOLANTIS_VOLSIM names (to
// compare builds).
inline std::string VolsimProgram() {
    const char* other = std::getenv("VOLANTIS_VOLSIM");
    return other && *other ? std::string(other) : std::string(VOLSIM_PATH);
}

// Whether a line of the trace is a frame's row (not the header).
inline bool IsTraceRow(std::string_view row) { return !row.empty() && row[0] >= '0' && row[0] <= '9'; }

// Processor time of every thread of a process so far, in seconds (from the scheduler's
// figures, in nanoseconds); -1 when it cannot be read.
inline double ProcessCpuSeconds(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(folder.c_str());
    if (!tasks) return -1.0;
    double seconds = 0.0;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream stat(folder + "/" + entry->d_name + "/schedstat");
        double ns = 0.0;
        if (stat >> ns) seconds += ns * 1e-9;
    }
    closedir(tasks);
    return seconds;
}

template <typename OnLine>
ProcessResult RunTracedVolsim(const std::string& root, const std::string& script, long frames, int stepMs,
                              OnLine onLine, int timeoutSeconds = 240) {
    size_t scanned = 0;
    return RunProcess(VolsimProgram(),
                      {"--root", root, "--script", script, "--frames", std::to_string(frames), "--fixed-step-ms",
                       std::to_string(stepMs), "--trace"},
                      [&](pid_t pid, const std::string& out) {
                          size_t end;
                          while ((end = out.find('\n', scanned)) != std::string::npos) {
                              const std::string_view line(out.data() + scanned, end - scanned);
                              scanned = end + 1;
                              onLine(pid, line);
                          }
                      },
                      timeoutSeconds);
}

// A traced run timed over its frames after the first `openingFrames` (those that start the
// program and open what is measured).
struct SimulatorRun {
    bool ok = false;
    double seconds = 0.0;     // the whole run, wall clock
    double cpuSeconds = 0.0;  // the process's processor time over the measured frames
    std::string error;
};

inline SimulatorRun TimeTracedVolsim(const std::string& root, const std::string& script, long openingFrames,
                                     long frames, int stepMs) {
    SimulatorRun result;
    const long total = openingFrames + frames;
    long rows = 0;
    double startCpu = -1.0, endCpu = -1.0;
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult run = RunTracedVolsim(root, script, total, stepMs, [&](pid_t pid, std::string_view row) {
        if (!IsTraceRow(row)) return;
        ++rows;
        // The last frame is read as its row arrives, before the program ends.
        if (rows == openingFrames) startCpu = ProcessCpuSeconds(pid);
        if (rows == total) endCpu = ProcessCpuSeconds(pid);
    });
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = endCpu - startCpu;
    if (run.status != 0)
        result.error = "volsim ended with status " + std::to_string(run.status) + ": " + run.err;
    else if (rows != total)
        result.error = "volsim drew " + std::to_string(rows) + " frames of " + std::to_string(total);
    else if (startCpu < 0.0 || endCpu < startCpu)
        result.error = "the processor time of volsim could not be read";
    result.ok = result.error.empty();
    return result;
}

// A traced run with the process's processor time read as the trace reaches given frames.
struct MarkedSimulatorRun {
    bool ok = false;
    bool timedOut = false;
    long frames = 0;                // the frames drawn
    double seconds = 0.0;           // the whole run, wall clock
    std::vector<double> cpuSeconds; // at each mark, or -1 where the run did not reach it
    std::string error;
};

inline MarkedSimulatorRun MarkTracedVolsim(const std::string& root, const std::string& script,
                                           const std::vector<long>& marks, int stepMs, int timeoutSeconds) {
    MarkedSimulatorRun result;
    result.cpuSeconds.assign(marks.size(), -1.0);
    const long total = marks.empty() ? 0 : marks.back();
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult run = RunTracedVolsim(
        root, script, total, stepMs,
        [&](pid_t pid, std::string_view row) {
            if (!IsTraceRow(row)) return;
            ++result.frames;
            for (size_t i = 0; i < marks.size(); ++i)
                if (marks[i] == result.frames) result.cpuSeconds[i] = ProcessCpuSeconds(pid);
        },
        timeoutSeconds);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.timedOut = run.timedOut;
    if (run.timedOut)
        result.error = "volsim did not end within " + std::to_string(timeoutSeconds) + " s (frame " +
                       std::to_string(result.frames) + " of " + std::to_string(total) + ")";
    else if (run.status != 0)
        result.error = "volsim ended with status " + std::to_string(run.status) + ": " + run.err;
    else if (result.frames != total)
        result.error = "volsim drew " + std::to_string(result.frames) + " frames of " + std::to_string(total);
    result.ok = result.error.empty();
    return result;
}
