#pragma once
// For benchmarks that start the simulator: one scripted, traced run on a fixed step, each
// line of its output handed over as it arrives (while the program still runs, so that its
// process can be looked at).

#include "tests/support/process.h"

#include <string>
#include <string_view>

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
