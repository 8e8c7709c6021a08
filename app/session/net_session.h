#pragma once
// The multiplayer connection as the main loop keeps it alive: the network client, its
// in-process stand-in server and its log, reached through one interface. The program runs
// ClientNetSession (client_net_session.h); OfflineNetSession below stands in for it in
// tests that need no client at all.

#include "app/session/net_settings.h"

#include <cstdint>
#include <functional>
#include <string>

class SessionEvents;
class VolantisClient;


class NetSession {
public:
    virtual ~NetSession() = default;

    // The client's log: writer thread, lines, time stamp, file.
    virtual void StartLog() = 0;
    virtual void StopLog() = 0;  // stops the writer and waits for it
    virtual void LogLine(int level, const std::string& text) = 0;
    // Renews the log's time stamp; returns the seconds until it must be renewed again.
    virtual float UpdateLogTimestamp() = 0;
    virtual void OpenLogFile() = 0;

    // The connection to a server.
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    // No session exists (also before the first connect).
    virtual bool SessionLost() const = 0;
    // Why the last session ended (1: the client is out of date).
    virtual int LostReason() const = 0;
    virtual bool StartHostSearch(const NetSettings& settings) = 0;
    virtual void CancelHostSearch() = 0;
    // True once a found host accepted the connection.
    virtual bool ConnectToFoundHost() = 0;
    // The reason a server gave as it ended a connect attempt before it became the session
    // (a refusal as the connection is accepted), once; 0 when none came.
    virtual uint32_t TakeAttemptRefusal() { return 0; }
    virtual std::string StatsText() = 0;
    // Set by the client when the server's configuration message is unusable: the main loop
    // then disconnects on purpose and clears it.
    virtual bool DisconnectRequested() const = 0;
    virtual void ClearDisconnectRequest() = 0;
    // The server has answered the client's login on the current connection (a session
    // without a client has nothing to wait for).
    virtual bool LoginAnswered() const { return true; }

    // The client's participant table.
    virtual void ResetClient() = 0;
    virtual void ClearThings() = 0;
    virtual void DropAllThings() = 0;

    // The in-process server that stands in while no server is reached: prepared, then
    // wired to the client as participant 2 (it answers the client as a server would).
    virtual void SetupLocalServer() = 0;
    virtual void ConnectLocalServer() = 0;

    // The own four stick positions, for the other participants (the client decides whether
    // they are sent); nothing without a client.
    virtual void SendInputState(int32_t leftX, int32_t leftY, int32_t rightX, int32_t rightY) {
        (void)leftX, (void)leftY, (void)rightX, (void)rightY;
    }
    // Where the client's session events go (null: nowhere).
    virtual void SetEvents(SessionEvents* events) { (void)events; }
    // Hands the received packets to the client (main thread, once per idle pass, before
    // the connection upkeep).
    virtual void DeliverReceived() {}
    // The multiplayer client (its participant slots, chat and aircraft choice); null without one.
    virtual VolantisClient* SessionClient() { return nullptr; }
};

// No network at all: Init succeeds, no session ever exists, a host search finds nothing,
// of the log lines only the last one and their count are kept.
class OfflineNetSession final : public NetSession {
public:
    void StartLog() override {}
    void StopLog() override {}
    void LogLine(int level, const std::string& text) override;
    float UpdateLogTimestamp() override { return 1.0f; }
    void OpenLogFile() override {}
    bool Init() override { return true; }
    void Shutdown() override {}
    bool SessionLost() const override { return true; }
    int LostReason() const override { return 0; }
    bool StartHostSearch(const NetSettings&) override { return true; }
    void CancelHostSearch() override {}
    bool ConnectToFoundHost() override { return false; }
    std::string StatsText() override { return {}; }
    bool DisconnectRequested() const override { return false; }
    void ClearDisconnectRequest() override {}
    void ResetClient() override {}
    void ClearThings() override {}
    void DropAllThings() override {}
    void SetupLocalServer() override {}
    void ConnectLocalServer() override {}

    const std::string& LastLine() const { return lastLine_; }
    size_t LineCount() const { return lineCount_; }

private:
    std::string lastLine_;
    size_t lineCount_ = 0;
};
