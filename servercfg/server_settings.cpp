/*
 * Moves the four server settings between a ServerSettings value and one INI section; reading and
 * writing use the same key names, so what the writer stores is what the reader finds.
 */
#include "servercfg/server_settings.h"

#include "platform/system/ini.h"

namespace {

constexpr const char* kSection = "Main";

}  // namespace

ServerSettings ReadServerSettings(const std::string& path) {
    // A second, untouched object supplies the fallback for each key, so the default values stay in
    // the struct's initialisers: without an UpdateFrequency key the result is 150.
    ServerSettings defaults;
    ServerSettings settings;
    settings.updateFrequency = ReadProfileInt(path, kSection, "UpdateFrequency", defaults.updateFrequency);
    settings.numberPlayers = ReadProfileInt(path, kSection, "NumberPlayers", defaults.numberPlayers);
    settings.playerPassword = ReadProfileString(path, kSection, "PlayerPassword", defaults.playerPassword);
    settings.spectatorPassword = ReadProfileString(path, kSection, "SpectatorPassword", defaults.spectatorPassword);
    return settings;
}

bool WriteServerSettings(const std::string& path, const ServerSettings& settings) {
    std::vector<ProfileWrite> writes = {
        {kSection, "UpdateFrequency", std::to_string(settings.updateFrequency)},
        {kSection, "NumberPlayers", std::to_string(settings.numberPlayers)},
        {kSection, "PlayerPassword", settings.playerPassword},
        {kSection, "SpectatorPassword", settings.spectatorPassword},
    };
    return WriteProfileStrings(path, writes, kServerSettingsFileMode);
}
