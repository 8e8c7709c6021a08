#pragma once
// The command line of volserve.

#include <cstdint>
#include <string>
#include <vector>

struct ServerOptions {
    std::string root;       // the folder of VLMP.INI, server.ctl and servers.pos; "" for the program's
    uint16_t port = 2309;   // 0: any free port (the one taken is printed)
    bool help = false;
};

enum ServerExit : int {
    ServerExitNormal = 0,      // stopped by SIGINT or SIGTERM
    ServerExitBadConfig = 1,   // VLMP.INI or server.ctl unusable
    ServerExitBadOptions = 2,
    ServerExitNoPort = 3,      // the port cannot be had
};

// False with the reason for an unknown option, a missing value or a port that is no number
// from 0 to 65535.
bool ParseServerOptions(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error);

std::string ServerUsage();
