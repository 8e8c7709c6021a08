#pragma once

#include <string>

// How the client looks for its server (from the join dialog's choices).
struct NetSettings {
    int searchLocalSubnet = 0;
    int useRemoteAddress = 0;
    int retryMinutes = 2;
    int fileLogging = 1;
    std::string remoteAddress;  // at most 64 characters
};
