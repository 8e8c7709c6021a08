/*
 * Builds the server's configuration from the settings file and the server list, checking as it
 * goes. The numbers are checked first, then the list, and last the encoded session block, which
 * needs the scenery and aircraft already in place. The first fault ends the work with one message,
 * so config may be partly filled when the result is false.
 */
#include "tools/session_server/session_config.h"

#include "net/maze_server.h"
#include "servercfg/server_list_file.h"
#include "servercfg/server_settings.h"

bool ReadSessionServerConfig(const std::string& settingsPath, const std::string& listPath,
                             SessionServerConfig& config, std::string& error) {
    config = SessionServerConfig {};
    const ServerSettings settings = ReadServerSettings(settingsPath);
    // A refusal names the file and the key, so that the value can be mended there.
    if (settings.updateFrequency < kServedUpdateFrequencyMin || settings.updateFrequency > kServedUpdateFrequencyMax) {
        error = settingsPath + ": [Main] UpdateFrequency " + std::to_string(settings.updateFrequency) +
                " is not an interval of " + std::to_string(kServedUpdateFrequencyMin) + " to " +
                std::to_string(kServedUpdateFrequencyMax) + " milliseconds";
        return false;
    }
    if (settings.numberPlayers < 1 || settings.numberPlayers > CMazeServer::kMaxParticipants) {
        error = settingsPath + ": [Main] NumberPlayers " + std::to_string(settings.numberPlayers) + " is not 1 to " +
                std::to_string(CMazeServer::kMaxParticipants);
        return false;
    }
    // Narrowed only after the range check: without it, 65686 would wrap to 150 and look like a
    // sensible interval.
    config.updateIntervalMs = static_cast<uint16_t>(settings.updateFrequency);
    config.maxParticipants = settings.numberPlayers;
    config.flyerPassword = settings.playerPassword;
    config.spectatorPassword = settings.spectatorPassword;

    ServerList list;
    if (!ReadServerList(listPath, list)) {
        error = listPath + " cannot be read: choose the session's scenery and aircraft with skyfaircfg";
        return false;
    }
    config.session.scenery = list.scenery;
    // Empty entries are dropped here, before the count is tested below, so a list with nothing but
    // blank aircraft lines is refused as naming none.
    for (const std::string& aircraft : list.aircraft)
        if (!aircraft.empty()) config.session.aircraft.push_back(aircraft);
    if (config.session.scenery.empty()) {
        error = "server.ctl names no scenery (its first line is empty)";
        return false;
    }
    if (config.session.aircraft.empty()) {
        error = "server.ctl names no aircraft";
        return false;
    }
    config.sessionBlock = EncodeSessionBlock(config.session);
    SessionBlock check;
    std::string why;
    // The block just encoded is parsed again, so that a name or length the parser refuses stops
    // the start here and not at a login. Only the verdict and the reason in why are used; the
    // parsed copy is dropped.
    if (!ParseSessionBlock(config.sessionBlock.data(), config.sessionBlock.size(), check, why)) {
        error = "server.ctl: " + why;
        return false;
    }
    return true;
}
