// volsim: the simulator program.

#include "app/program_options.h"
#include "app/startup.h"
#include "platform/system/memory_policy.h"
#include "platform/system/shutdown_signals.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Before any thread exists, so that only the watcher receives the shutdown signals.
    BlockShutdownSignals();
    ReturnLargeBlocksToTheSystem();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ProgramOptions options;
    std::string error;
    if (!ParseProgramOptions(arguments, options, error)) {
        std::fprintf(stderr, "volsim: %s\n\n%s", error.c_str(), ProgramUsage().c_str());
        return ExitBadOptions;
    }
    if (options.help) {
        std::fputs(ProgramUsage().c_str(), stdout);
        return ExitNormal;
    }
    ShutdownSignalWatch signals;
    return RunSimulator(options);
}
