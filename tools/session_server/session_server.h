#pragma once
// A session server on the network: the in-process server's code (CMazeServer) driven by a
// network host (CServerHost) that takes participants' connections on the session port and
// answers the host search. The thread that owns it calls Pump, and Wait when nothing
// happened; the network thread only queues. The server's log lines go to a line sink (the terminal).

#include "net/client_log.h"
#include "net/maze_server.h"
#include "net/server_host.h"
#include "tools/session_server/session_config.h"

#include <functional>
#include <string>

class SessionServer {
public:
    using LineSink = std::function<void(const std::string& line)>;
    // factory makes the network host (nullptr: ENet's); clock gives seconds (nullptr: the
    // program clock).
    explicit SessionServer(LineSink sink, NetworkHostFactory factory = nullptr,
                           std::function<double()> clock = nullptr);
    ~SessionServer();
    SessionServer(const SessionServer&) = delete;
    SessionServer& operator=(const SessionServer&) = delete;

    // Sets the server up with the configuration and opens the port at bind (port 0: any
    // free one). False, with the reason in error, when the port cannot be had.
    bool Start(const SessionServerConfig& config, const NetAddress& bind, std::string& error);
    // Hands what the network queued to the server, closes connections past the login
    // deadline, and hands the log lines to the sink; returns how many network events were
    // handled. A pass that comes more than kStallSeconds after the one before tells the
    // server that it did not run meanwhile (the owner's loop passes at least twice as often).
    size_t Pump();
    static constexpr double kStallSeconds = 1.0;
    // The network host's connections beyond the players and those told that the server is
    // full: room for connections that wait for their login (and handshakes under way). They
    // cost little, and a pilot's login comes within moments, so this is far more than
    // pilots need: one address holds at most PendingAdmissions::kMaxPerAddress waiting
    // connections and ServerHostOptions::maxHandshakesPerAddress handshakes, and machines
    // must come from some 64 addresses to take it all (every connect request is looked
    // for through the whole table, so it is not larger). Past that, a waiting connection
    // that has outlived a pilot's login gives way (PendingAdmissions).
    static constexpr size_t kWaitingRoom = 256;
    // Sleeps until the network has something for Pump, Wake is called or seconds pass.
    void Wait(double seconds) { host_.WaitForEvents(seconds); }
    void Wake() { host_.Wake(); }
    // Closes the port (connected participants are told).
    void Stop();

    NetAddress Address() const { return host_.Address(); }
    CMazeServer& Server() { return server_; }
    CServerHost& Host() { return host_; }

private:
    void FlushLog();
    // One line for each connection the network host refused for its address, or that gave
    // way (the server never heard of the first kind); a flood of them is counted in one.
    void LogAddressRefusals();

    LineSink sink_;
    std::function<double()> clock_;
    double lastPump_ = -1.0;  // the clock at the last pass, -1 before the first
    ClientLog log_;
    CMazeServer server_;
    CServerHost host_;
};
