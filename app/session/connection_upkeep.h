#pragma once
// Keeps the multiplayer connection alive between frames: while no session exists the
// client is wired to the in-process server (the offline switch), a host search starts at
// once and again 120 s after the previous one stopped (10 s after a lost session), a
// search lasts at most 60 s, and a found host is tried every 0.5 s; connection statistics
// go to the log every 600 s. ConnectionStatus shows the state: 0 searching, 1 no server
// found, 2 connected (3, joined, is set by the join). A connection whose login the server
// has not answered within 10 s is ended, and the search starts again as after a lost
// session. The scene goes back to its start only when a joined session ends (the session
// had put its scenery, aircraft and pilots into it); a connection that ends before the
// join leaves the pilot's flight as it is.
//
// A server that refuses the connection (as it accepts it, at the login, or by a full
// server's configuration), or ends it with a reason, is logged with the reason each time;
// the pilot is told once per reason (until a server admits the client again), and the
// status line names the last one (ConnectionRefusal). After a server turned the pilot away
// (his password, name or version) the next search waits a whole round (the 60 s of a
// search and the 120 s between searches: the 3 minutes the status line names). A refusal
// that passes by itself (a full server, a crowded address), like a late login or a flood,
// is tried again 10 s later, as a lost session is; the log and the status line say so.

#include "app/session/net_session.h"
#include "app/session/refusal_notice.h"

#include <functional>
#include <set>

class ConnectionUpkeep {
public:
    using TellPilot = std::function<void(const RefusalNotice&)>;
    // resetScene returns the current scene to its start (when a joined session ends); tellPilot shows
    // a refusal's message (null: none is shown).
    ConnectionUpkeep(NetSession& net, std::function<void()> resetScene, TellPilot tellPilot = nullptr);

    // Before the loop: connection settings from the join choices, the log, the client and
    // the in-process server. False when the client cannot be made (the program ends).
    bool Start(bool lanGame, const std::string& serverAddress);
    // One idle pass at application time now (seconds of the frame clock).
    void Idle(float now);
    // After the loop: the log writer is stopped, the client shut down.
    void Stop();

    // The server refused the connection, or ended it, for reason (not 0): its configuration
    // said it is full, or the end of the connection carried the reason.
    void Refused(uint32_t reason);

    const NetSettings& Settings() const { return settings_; }
    bool Searching() const { return hostSearchActive_ != 0.0f; }
    bool OfflineActive() const { return offlineActive_; }

    static constexpr float kSearchSeconds = 60.0f;
    static constexpr float kConnectTrySeconds = 0.5f;
    static constexpr float kLostRetrySeconds = 10.0f;
    static constexpr float kStatsSeconds = 600.0f;
    // The longest wait from the connection to the server's answer to the login.
    static constexpr float kLoginReplySeconds = 10.0f;

private:
    void GoOffline(float now);
    // After a refusal: no search for a whole round from now when it turned the pilot away,
    // else for 10 s.
    void WaitAfterRefusal(float now);
    // Hands a refusal of a connect attempt to Refused; true (the search ended, the wait
    // begun) when one came.
    bool TakeAttemptRefusal(float now);
    void WireLocalServer();
    void LogStats();
    // Ends the connection on the client's side and flies on against the in-process server;
    // the next pass sees the session lost.
    void Disconnect();

    NetSession& net_;
    std::function<void()> resetScene_;
    TellPilot tellPilot_;
    std::set<uint32_t> told_;  // the reasons the pilot was told since the last admission
    NetSettings settings_;
    float hostSearchActive_ = 0.0f;
    float nextSearchBase_ = -2147483648.0f;
    float searchStartTime_ = -2147483648.0f;
    float lastConnectTry_ = -2147483648.0f;
    float connectedAt_ = 0.0f;
    float statsLogTime_ = 0.0f;
    float logTimestampCountdown_ = 0.0f;
    float lastNow_ = 0.0f;
    bool firstPass_ = true;
    bool offlineActive_ = false;
    bool sessionLostBefore_ = false;
    bool turnedAway_ = false;  // a refusal that waits a whole round came on this connection
    bool refusedForNow_ = false;  // a refusal tried again 10 s later came on this connection
};
