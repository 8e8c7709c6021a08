#include "tools/session_server/session_server.h"

#include "platform/system/clock.h"

SessionServer::SessionServer(LineSink sink, NetworkHostFactory factory, std::function<double()> clock)
    : sink_(std::move(sink)),
      clock_(clock ? clock : ProgramClockSeconds),
      log_(clock),
      server_(&log_, clock),
      host_(std::move(factory), clock) {}

SessionServer::~SessionServer() { Stop(); }

bool SessionServer::Start(const SessionServerConfig& config, const NetAddress& bind, std::string& error) {
    Stop();
    server_.SetAcceptAnyVersion(false);
    server_.SetUpdateInterval(config.updateIntervalMs);
    server_.SetMaxParticipants(config.maxParticipants);
    server_.SetFlyerPassword(config.flyerPassword);
    server_.SetSpectatorPassword(config.spectatorPassword);
    if (!server_.SetSessionBlock(config.sessionBlock)) {
        error = "the session description is too long";
        return false;
    }
    server_.Setup();
    lastPump_ = -1.0;
    server_.SetOutbound(&host_);
    ServerHostOptions options;
    options.bind = bind;
    // A few connections more than players: the next one still hears that the server is full
    // (such a connection is closed once it was told); and far more room for connections that
    // wait for their login (kWaitingRoom). When machines on many addresses take them all, one
    // of their connections gives way to the next that asks (CServerHost).
    options.maxParticipants = static_cast<size_t>(config.maxParticipants) + 4 + kWaitingRoom;
    if (!host_.Start(options, error)) {
        server_.SetOutbound(nullptr);
        return false;
    }
    return true;
}

size_t SessionServer::Pump() {
    const double now = clock_();
    if (lastPump_ >= 0.0 && now - lastPump_ > kStallSeconds) server_.ServerStalled(now - lastPump_);
    lastPump_ = now;
    const size_t handled = host_.Running() ? host_.Pump(server_) : 0;
    LogAddressRefusals();
    server_.Upkeep();
    FlushLog();
    return handled;
}

void SessionServer::LogAddressRefusals() {
    uint64_t unlisted = 0;
    for (const AddressRefusal& refusal : host_.TakeAddressRefusals(unlisted)) {
        if (refusal.gaveWay) {
            log_.LogLine(2, "DPNID %.8x: Gives way to a connection from %s: %d connections from %s wait for their login.  "
                            "Closing the connection",
                         refusal.connection, Ipv4Text(refusal.newcomer).c_str(), refusal.waiting,
                         Ipv4Text(refusal.from).c_str());
        } else {
            log_.LogLine(2, "DPNID %.8x from %s: %d connections from its address wait for their login.  Rejecting client",
                         refusal.connection, AddressText(refusal.from).c_str(), refusal.waiting);
        }
    }
    if (unlisted > 0)
        log_.LogLine(2, "%llu more connections were refused for their address or gave way",
                     static_cast<unsigned long long>(unlisted));
}

void SessionServer::Stop() {
    host_.Stop();
    server_.SetOutbound(nullptr);
    FlushLog();
}

void SessionServer::FlushLog() {
    for (const std::string& line : log_.TakeQueuedLines())
        if (sink_) sink_(line);
}
