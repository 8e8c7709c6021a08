#pragma once
// The connection to a session server program, as the network session uses it: made once,
// shut down and made again after a lost session, searching for hosts and connecting to a
// found one. Once connected, Outbound() is the client's way to the server; what the server
// sends goes into the received-packet queue the connection was made with, and Deliver
// hands it to the owner on the main thread.

#include "app/session/net_settings.h"
#include "net/net_interfaces.h"
#include "net/packet_queue.h"

#include <functional>
#include <string>

class NetConnection {
public:
    virtual ~NetConnection() = default;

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
    // The client's outbound side while connected (null before).
    virtual IOutboundClient* Outbound() = 0;
    virtual std::string StatsText() = 0;

    // Who receives what arrives (the multiplayer client), and what runs before each
    // connect attempt (the session clears its participants and wires the client to this
    // connection).
    virtual void Attach(INetClient* owner, std::function<void()> prepareConnect) = 0;
    // Main thread, once per idle pass: what the queue held on entry goes to the owner;
    // the end of a session is told after the last packets of that session.
    virtual void Deliver() = 0;
};

// No network at all: no session ever exists and a host search finds nothing. Deliver
// still hands the queue's packets (the in-process server's) to the owner.
class NoNetConnection final : public NetConnection {
public:
    explicit NoNetConnection(PacketQueue& queue) : queue_(queue) {}
    bool Init() override { return true; }
    void Shutdown() override {}
    bool SessionLost() const override { return true; }
    int LostReason() const override { return 0; }
    bool StartHostSearch(const NetSettings&) override { return true; }
    void CancelHostSearch() override {}
    bool ConnectToFoundHost() override { return false; }
    IOutboundClient* Outbound() override { return nullptr; }
    std::string StatsText() override { return {}; }
    void Attach(INetClient* owner, std::function<void()>) override { owner_ = owner; }
    void Deliver() override {
        ReceivedPacket packet;
        for (size_t waiting = queue_.Size(); waiting > 0 && queue_.Pop(packet); --waiting)
            if (owner_ != nullptr) owner_->PacketReceivedAt(packet.from, packet.bytes.data(), packet.bytes.size(), packet.receivedAt);
    }

private:
    PacketQueue& queue_;
    INetClient* owner_ = nullptr;
};
