// skyfaircfg: edits the configuration of a Skyfair multiplayer server.

#include "servercfg/config_tool.h"
#include "servercfg/tool_options.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The program's own name in argv[0] is left out of the arguments.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ToolOptions options;
    std::string error;
    if (!ParseToolOptions(arguments, options, error)) {
        // A usage error goes to stderr with its own status, while requested help goes to stdout
        // and counts as a normal end.
        std::fprintf(stderr, "skyfaircfg: %s\n\n%s", error.c_str(), ToolUsage().c_str());
        return ToolExitBadOptions;
    }
    if (options.help) {
        std::fputs(ToolUsage().c_str(), stdout);
        return ToolExitNormal;
    }
    return RunConfigTool(options);
}
