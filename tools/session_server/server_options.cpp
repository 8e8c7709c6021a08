/*
 * Turns the command line into ServerOptions in one pass from left to right, stopping at the first
 * fault with a message in error. Holds the help text as well, whose default port is typed by hand
 * and must follow the one in ServerOptions.
 */
#include "tools/session_server/server_options.h"

#include <charconv>

bool ParseServerOptions(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error) {
    // Starts from the defaults, so nothing remains from an earlier call. After a failure, options
    // keeps what was read before the fault.
    options = ServerOptions {};
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            // Parsing goes on after the flag, so a bad argument behind --help still fails.
            options.help = true;
            continue;
        }
        if (argument != "--root" && argument != "--port") {
            error = "unknown option " + argument;
            return false;
        }
        if (i + 1 >= arguments.size()) {
            error = argument + " needs a value";
            return false;
        }
        // Steps past the value so that the loop does not take it for an option. When an option is
        // repeated, the last one wins.
        const std::string& value = arguments[++i];
        if (argument == "--root") {
            options.root = value;
            continue;
        }
        unsigned port = 0;
        const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), port);
        // from_chars stops at the first character that is no digit, so the end test refuses "80x".
        // It takes no minus sign for an unsigned number, which refuses "-1"; 65536 parses but
        // fails the last test, which keeps the cast below from wrapping.
        if (value.empty() || failure != std::errc() || end != value.data() + value.size() || port > 65535) {
            error = "--port " + value + " is not a port number (0 to 65535)";
            return false;
        }
        options.port = static_cast<uint16_t>(port);
    }
    return true;
}

std::string ServerUsage() {
    return "Usage: volserve [--root DIR] [--port N]\n"
           "A session server for Volantis pilots who fly together on one network (it is not\n"
           "the Skyfair server). It reads VLMP.INI and server.ctl, as skyfaircfg writes them,\n"
           "from its program folder, answers the simulators' search and relays their flights\n"
           "until it gets SIGINT (Ctrl+C) or SIGTERM.\n"
           "  --root DIR   read the files from DIR (and servers.pos, the start positions)\n"
           "  --port N     take connections on UDP port N (default 2309; 0: any free port)\n"
           "  --help       show this text\n";
}
