#pragma once
// The session server's configuration, from the two files that skyfaircfg writes into the
// program folder: "VLMP.INI" (section Main: UpdateFrequency, NumberPlayers,
// PlayerPassword, SpectatorPassword) and "server.ctl" (the scenery file on the first
// line, one aircraft model file on each further line). Empty aircraft lines are skipped.

#include "net/session_block.h"

#include <cstdint>
#include <string>
#include <vector>

struct SessionServerConfig {
    uint16_t updateIntervalMs = 150;
    int maxParticipants = 4;
    std::string flyerPassword;
    std::string spectatorPassword;
    SessionBlock session;
    std::vector<uint8_t> sessionBlock;  // as it follows every login reply
};

// False, with a message for the pilot in error, when server.ctl cannot be read, names no
// scenery or no aircraft, names a file that clients refuse (absolute, or with ".."), or
// is longer than a login reply carries, and when a number in VLMP.INI is out of range.
bool ReadSessionServerConfig(const std::string& settingsPath, const std::string& listPath,
                             SessionServerConfig& config, std::string& error);
