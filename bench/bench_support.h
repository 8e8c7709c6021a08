#pragma once
// What every benchmark shares: the short run that CTest starts ("--check" as the first
// argument: few repetitions, its own results checked, the figures still printed; a failed
// check exits non-zero), and a fresh folder of its own for the files it reads, so that it
// gives the same result from any current folder.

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
