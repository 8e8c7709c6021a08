#pragma once
// The four settings of the multiplayer server in the section "Main" of "VLMP.INI".

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// The passwords are written with at most this many characters.
constexpr size_t kServerPasswordLimit = 8;
// The file holds passwords: a new one is readable by its owner only.
constexpr mode_t kServerSettingsFileMode = 0600;

// The update intervals the session server (volserve) runs with, in milliseconds; it does
// not start with any other. The tool saves any number all the same and says so before Save.
constexpr int32_t kServedUpdateFrequencyMin = 1;
constexpr int32_t kServedUpdateFrequencyMax = 65535;

struct ServerSettings {
    int32_t updateFrequency = 150;  // milliseconds between the server's updates
    int32_t numberPlayers = 4;
    std::string playerPassword;     // flyers
    std::string spectatorPassword;

    bool operator==(const ServerSettings&) const = default;
};

// Every key that is missing keeps its default.
ServerSettings ReadServerSettings(const std::string& path);

// Writes the four keys in their order in one step (numbers as decimal integers, the
// passwords as given). False, and the file as it was, when it cannot be written.
bool WriteServerSettings(const std::string& path, const ServerSettings& settings);
