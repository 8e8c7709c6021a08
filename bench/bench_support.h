#pragma once
// What every benchmark shares: the short run that CTest starts ("--check" as the first
// argument: few repetitions, its own results checked, the figures still printed; a failed
// check exits non-zero), and a fresh folder of its own for the files it reads, so that it
// gives the same result from any current folder.

#include "platform/system/messages.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

// True when the first argument is "--check"; it is then taken out of the arguments.
inline bool TakeCheckMode(int& argc, char**& argv) {
    if (argc < 2 || std::string_view(argv[1]) != "--check") return false;
    argv[1] = argv[0];
    ++argv;
    --argc;
    return true;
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
