// volserve: a session server for Volantis pilots who fly together on one network.

#include "platform/system/shutdown_signals.h"
#include "tools/session_server/run_server.h"
#include "tools/session_server/server_options.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Before any thread exists, so that only the watcher receives the shutdown signals.
    BlockShutdownSignals();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ServerOptions options;
    std::string error;
    if (!ParseServerOptions(arguments, options, error)) {
        std::fprintf(stderr, "volserve: %s\n\n%s", error.c_str(), ServerUsage().c_str());
        return ServerExitBadOptions;
    }
    if (options.help) {
        std::fputs(ServerUsage().c_str(), stdout);
        return ServerExitNormal;
    }
    ShutdownSignalWatch signals;
    return RunSessionServer(options, stdout, stderr);
}
