#include "app/session/connection_upkeep.h"

#include "app/globals.h"
#include "scene/globals.h"

ConnectionUpkeep::ConnectionUpkeep(NetSession& net, std::function<void()> resetScene, TellPilot tellPilot)
    : net_(net), resetScene_(std::move(resetScene)), tellPilot_(std::move(tellPilot)) {}

void ConnectionUpkeep::Refused(uint32_t reason) {
    if (reason == 0) return;
    RefusalNotice notice = DescribeRefusal(reason);
    net_.LogLine(2, "The server refused the connection: " + notice.cause + " (reason " + std::to_string(reason) + ").");
    ConnectionRefusal = notice.cause;
    if (notice.sameOnRetry) turnedAway_ = true;
    else refusedForNow_ = true;
    // Each retry meets the same refusal: the pilot hears of it once.
    if (told_.insert(reason).second && tellPilot_) tellPilot_(notice);
}

void ConnectionUpkeep::WaitAfterRefusal(float now) {
    const float retrySeconds = static_cast<float>(settings_.retryMinutes * 60);
    if (turnedAway_) {
        const int minutes = settings_.retryMinutes + static_cast<int>(kSearchSeconds / 60.0f);
        net_.LogLine(2, "Will try again in " + std::to_string(minutes) + " minutes.");
        // The search starts once now - nextSearchBase_ exceeds the retry interval.
        nextSearchBase_ = now + kSearchSeconds;
        ConnectionRetrySeconds = 0;
    } else {
        net_.LogLine(2, "Will try again in " + std::to_string(static_cast<int>(kLostRetrySeconds)) + " seconds.");
        nextSearchBase_ = now - retrySeconds + kLostRetrySeconds;
        ConnectionRetrySeconds = static_cast<int32_t>(kLostRetrySeconds);
    }
    turnedAway_ = false;
    refusedForNow_ = false;
    ConnectionStatus = 1;
}

bool ConnectionUpkeep::TakeAttemptRefusal(float now) {
    if (const uint32_t refusal = net_.TakeAttemptRefusal(); refusal != 0) Refused(refusal);
    if (!turnedAway_ && !refusedForNow_) return false;
    // The client starts no attempt after a refusal it has not handed over, so nothing of
    // this search is left open at the server.
    net_.CancelHostSearch();
    hostSearchActive_ = 0.0f;
    WaitAfterRefusal(now);
    return true;
}

bool ConnectionUpkeep::Start(bool lanGame, const std::string& serverAddress) {
    settings_ = NetSettings {};
    settings_.retryMinutes = 2;
    settings_.fileLogging = 1;
    if (lanGame) {
        settings_.searchLocalSubnet = 1;
        settings_.useRemoteAddress = 0;
    } else {
        settings_.searchLocalSubnet = 0;
        settings_.useRemoteAddress = 1;
        settings_.remoteAddress = serverAddress.substr(0, 64);
    }
    ConnectionRefusal.clear();
    ConnectionRetrySeconds = 0;
    told_.clear();
    net_.StartLog();
    net_.LogLine(3, "Volantis Client started.");
    logTimestampCountdown_ = net_.UpdateLogTimestamp();
    if (!net_.Init()) {
        net_.Shutdown();
        return false;
    }
    net_.SetupLocalServer();
    if (settings_.fileLogging == 1) net_.OpenLogFile();
    net_.ResetClient();
    return true;
}

void ConnectionUpkeep::Stop() {
    net_.StopLog();
    net_.Shutdown();
}

void ConnectionUpkeep::WireLocalServer() {
    OfflineMode = 1;
    net_.SetupLocalServer();
    net_.ConnectLocalServer();
}

void ConnectionUpkeep::GoOffline(float now) {
    const float retrySeconds = static_cast<float>(settings_.retryMinutes * 60);
    // Read before the state changes below.
    const bool joined = ConnectionStatus == 3;
    int reason = 0;
    if (sessionLostBefore_) {
        net_.LogLine(2, "Disconnected from server");
        reason = net_.LostReason();
        if (reason == 1) {
            net_.LogLine(2, "Disconnected because MazeClient is out of date.");
            net_.LogLine(2, "Please get updated version");
            net_.LogLine(2, kUpdateAddress);
        }
        nextSearchBase_ = now - retrySeconds + kLostRetrySeconds;
        ConnectionRetrySeconds = static_cast<int32_t>(kLostRetrySeconds);
        // No longer connected: the status line says so until the next search starts.
        if (ConnectionStatus >= 2) ConnectionStatus = 1;
    } else {
        sessionLostBefore_ = true;
    }
    net_.ClearThings();
    // Only a joined session put its things into the scene; a refused pilot flies on.
    if (joined && resetScene_) resetScene_();
    net_.Shutdown();
    net_.Init();
    WireLocalServer();
    offlineActive_ = true;
    // Told once the switch is made: a message box holds the loop until the pilot answers it.
    if (reason > 0) Refused(static_cast<uint32_t>(reason));
    if (turnedAway_ || refusedForNow_) WaitAfterRefusal(now);
}

void ConnectionUpkeep::Disconnect() {
    net_.LogLine(2, "Intentional disconnect.");
    net_.DropAllThings();
    net_.ClearThings();
    // Only a joined session put its things into the scene.
    if (ConnectionStatus == 3 && resetScene_) resetScene_();
    net_.Shutdown();
    net_.Init();
    WireLocalServer();
}

void ConnectionUpkeep::LogStats() {
    std::string text = net_.StatsText();
    net_.LogLine(2, "(Key: G=Guaranteed NG=Non-Guaranteed B=Bytes P=Packets)");
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        net_.LogLine(2, text.substr(start, end - start));
        start = end + 1;
    }
}

void ConnectionUpkeep::Idle(float now) {
    const float elapsed = firstPass_ ? 0.0f : now - lastNow_;
    lastNow_ = now;
    logTimestampCountdown_ -= elapsed;
    if (logTimestampCountdown_ < 0.0f) logTimestampCountdown_ = net_.UpdateLogTimestamp();

    const float retrySeconds = static_cast<float>(settings_.retryMinutes * 60);
    const std::string retryLine = "Will try again in " + std::to_string(settings_.retryMinutes) + " minutes.";
    if (net_.SessionLost()) {
        if (!offlineActive_) GoOffline(now);
        if (hostSearchActive_ == 0.0f && now - nextSearchBase_ > retrySeconds) {
            ConnectionStatus = 0;
            ConnectionRetrySeconds = 0;
            if (net_.StartHostSearch(settings_)) {
                net_.LogLine(2, "Starting DirectPlaying host enumeration");
                searchStartTime_ = now;
                hostSearchActive_ = 1.0f;
            } else {
                net_.LogLine(2, "DirectPlaying host enumeration failed to start.");
                net_.LogLine(2, retryLine);
                nextSearchBase_ = now;
                hostSearchActive_ = 0.0f;
            }
        }
        if (hostSearchActive_ != 0.0f && now - searchStartTime_ > kSearchSeconds) {
            net_.LogLine(2, "No host found. Stopping DirectPlaying host enumeration");
            net_.LogLine(2, retryLine);
            net_.CancelHostSearch();
            nextSearchBase_ = now;
            hostSearchActive_ = 0.0f;
            ConnectionStatus = 1;
            ConnectionRetrySeconds = 0;
        }
        if (hostSearchActive_ != 0.0f && now - lastConnectTry_ > kConnectTrySeconds) {
            // A server that refused the last attempt as it accepted it: the pilot hears of it
            // as of a refusal after the login, and the search ends. Taken again after the try:
            // a refusal that came meanwhile (the network thread does not wait for this pass)
            // ends the search in this pass, and the client has started no attempt after it.
            if (!TakeAttemptRefusal(now)) {
                if (net_.ConnectToFoundHost()) {
                    net_.LogLine(2, "Connected to server.  Host enumeration stopped.");
                    // The offline switch was the previous loss's: a session lost before any
                    // pass saw it falls back to the in-process server again.
                    offlineActive_ = false;
                    OfflineMode = 0;
                    hostSearchActive_ = 0.0f;
                    ConnectionStatus = 2;
                    connectedAt_ = now;
                } else {
                    TakeAttemptRefusal(now);
                }
            }
            lastConnectTry_ = now;
        }
        net_.ClearDisconnectRequest();
    } else {
        offlineActive_ = false;
        if (net_.LoginAnswered() && (!told_.empty() || !ConnectionRefusal.empty())) {
            // Admitted: a later refusal is news again.
            told_.clear();
            ConnectionRefusal.clear();
        }
        if (net_.LoginAnswered()) turnedAway_ = refusedForNow_ = false;
        if (net_.DisconnectRequested()) {
            net_.ClearDisconnectRequest();
            Disconnect();
        } else if (!net_.LoginAnswered() && now - connectedAt_ > kLoginReplySeconds) {
            // A server that never answers (or answers with nothing readable) would leave the
            // pilot "Connected - Initializing..." for good.
            net_.LogLine(2, "The server did not answer the login within " +
                                std::to_string(static_cast<int>(kLoginReplySeconds)) + " seconds.");
            Disconnect();
        }
    }

    if (firstPass_) statsLogTime_ = now;
    firstPass_ = false;
    if (now - statsLogTime_ > kStatsSeconds) {
        LogStats();
        statsLogTime_ = now;
    }
}
