#pragma once
// What every benchmark shares: the short run that CTest starts ("--check" as the first
// argument: few repetitions, its own results checked, the figures still printed; a failed
// check exits non-zero), and a fresh folder of its own for the files it reads, so that it
// gives the same result from any current folder.

#include "platform/system/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// True when the first argument is "--check"; it is then taken out of the arguments.
inline bool TakeCheckMode(int& argc, char**& argv) {
    if (argc < 2 || std::string_view(argv[1]) != "--check") return false;
    argv[1] = argv[0];
    ++argv;
    --argc;
    return true;
}

// Processor time of this process so far, in seconds.
inline double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The middle value (the mean of the two middle ones for an even count); -1 for none.
inline double Median(std::vector<double> values) {
    if (values.empty()) return -1.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// For benchmarks that start the simulator: an offscreen window, software OpenGL and a sound
// output that plays to nowhere, unless the caller's environment names others.
inline void UseHeadlessSimulatorEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
}

// An empty folder under the system's temporary folder, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        path_ = (std::filesystem::temp_directory_path(error) / "volantis-bench-XXXXXX").string();
        if (error || !mkdtemp(path_.data())) {
            std::fprintf(stderr, "no temporary folder\n");
            std::exit(2);
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Counts the messages a benchmark's run shows and prints the first one, under the
// benchmark's name (a check run fails on any).
class BenchMessageSink final : public MessageSink {
public:
    explicit BenchMessageSink(const char* program) : program_(program) {}
    void Show(std::string_view text, std::string_view title) override {
        if (count++ == 0)
            std::fprintf(stderr, "%s: %.*s: %.*s\n", program_, static_cast<int>(title.size()), title.data(),
                         static_cast<int>(text.size()), text.data());
    }
    size_t count = 0;

private:
    const char* program_;
};
