#pragma once
// For benchmarks that start the simulator: one scripted, traced run on a fixed step, each
// line of its output handed over as it arrives (while the program still runs, so that its
// process can be looked at).

#include "tests/support/process.h"

#include <dirent.h>

#include <fstream>
#include <string>
#include <string_view>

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
                              OnLine onLine) {
    size_t scanned = 0;
    return RunProcess(VOLSIM_PATH,
                      {"--root", root, "--script", script, "--frames", std::to_string(frames), "--fixed-step-ms",
                       std::to_string(stepMs), "--trace"},
                      [&](pid_t pid, const std::string& out) {
                          size_t end;
                          while ((end = out.find('\n', scanned)) != std::string::npos) {
                              const std::string_view line(out.data() + scanned, end - scanned);
                              scanned = end + 1;
                              onLine(pid, line);
                          }
                      });
}
