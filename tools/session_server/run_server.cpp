/*
 * Runs the session server from configuration to shutdown on the calling thread. The files are read
 * before the port is opened, so a bad configuration ends the run without a server being made. A
 * loop then alternates passes and sleeps until a shutdown is requested. Both early failures write
 * one unstamped line to err and return their own exit status.
 */
#include "tools/session_server/run_server.h"

#include "net/client_log.h"
#include "platform/system/files.h"
#include "platform/system/shutdown_signals.h"
#include "servercfg/server_config_paths.h"
#include "tools/session_server/session_server.h"

#include <ctime>
#include <filesystem>

namespace {

// The longest sleep when nothing happens: the login deadline is checked this often. A
// packet, a connection or a shutdown signal ends the sleep at once.
constexpr double kIdleWaitSeconds = 0.5;

std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return ClientLog::FormatTimestamp(local);
}

void Print(std::FILE* out, const std::string& line) {
    std::fprintf(out, "%s %s\n", Stamp().c_str(), line.c_str());
    // Flushed per line, because stdio holds back output to a pipe or file until its buffer fills.
    std::fflush(out);
}

// Works on the text of the path: run from /srv, "a/../b" becomes "/srv/b", and symbolic links are
// not resolved. If the current folder cannot be had, the folder comes back as given.
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.lexically_normal().string();
}

}  // namespace

int RunSessionServer(const ServerOptions& options, std::FILE* out, std::FILE* err) {
    const ServerConfigPaths paths = UseProgramFolder(options.root.empty() ? ExecutableFolder() : AbsoluteFolder(options.root));
    SessionServerConfig config;
    std::string error;
    if (!ReadSessionServerConfig(paths.settingsPath, paths.listPath, config, error)) {
        std::fprintf(err, "volserve: %s\n", error.c_str());
        return ServerExitBadConfig;
    }

    SessionServer server([out](const std::string& line) { Print(out, line); });
    if (!server.Start(config, NetAddress {0, options.port}, error)) {
        std::fprintf(err, "volserve: %s\n", error.c_str());
        return ServerExitNoPort;
    }
    // The port is asked of the server, not taken from options: with --port 0 the number is known
    // only once Start has succeeded.
    Print(out, "Volantis session server (volserve) listening on UDP port " + std::to_string(server.Address().port));
    Print(out, "Folder: " + paths.programFolder);
    Print(out, "Scenery: " + config.session.scenery);
    for (const std::string& aircraft : config.session.aircraft) Print(out, "Aircraft: " + aircraft);
    Print(out, "Players: " + std::to_string(config.maxParticipants) + ", update interval " +
                   std::to_string(config.updateIntervalMs) + " ms" +
                   (config.flyerPassword.empty() ? "" : ", flyers need a password") +
                   (config.spectatorPassword.empty() ? "" : ", spectators need a password"));

    SetShutdownWakeUp([&server] { server.Wake(); });
    while (!ShutdownRequested()) {
        // A pass that handled something is followed by another at once; only an empty one sleeps.
        // The sleep must stay well under SessionServer::kStallSeconds, or idle waits would be
        // reported as stalls.
        if (server.Pump() == 0) server.Wait(kIdleWaitSeconds);
    }
    // The callback refers to the local server, so it is taken away before that object stops and
    // goes out of scope.
    SetShutdownWakeUp(nullptr);
    server.Stop();
    Print(out, "Stopped.");
    return ServerExitNormal;
}
