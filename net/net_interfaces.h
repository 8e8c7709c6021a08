#pragma once
// The seams between the multiplayer client, the session server and the transports under
// them. The client and the server are written against these only, so either runs over the
// network connection or over the in-process connectors.
//
// Delivery rule: a transport never calls PacketReceived or SessionLost from its own
// thread or from inside a Send. Received packets go into a PacketQueue
// (net/packet_queue.h) and are handed to the receiver when the main thread drains it.

#include <cstddef>
#include <cstdint>
#include <string>

// The client side of a session: what a transport hands to the multiplayer client.
class INetClient {
public:
    virtual ~INetClient() = default;
    virtual int PacketReceived(uint32_t senderId, const uint8_t* data, size_t size) = 0;
    // The same, for a packet drained from a PacketQueue: receivedAt is when it arrived.
    virtual int PacketReceivedAt(uint32_t senderId, const uint8_t* data, size_t size, double receivedAt) {
        (void)receivedAt;
        return PacketReceived(senderId, data, size);
    }
    virtual void SessionLost(uint32_t reason) = 0;
};

// The server side of a session: what a transport hands to a session server.
class INetServer {
public:
    virtual ~INetServer() = default;
    virtual int PacketReceived(uint32_t participantId, const uint8_t* data, size_t size) = 0;
    virtual void PlayerConnected(uint32_t participantId) = 0;
    virtual void PlayerDisconnected(uint32_t participantId) = 0;
    virtual void SessionLost(uint32_t reason) = 0;
};

// How the client sends to its server.
class IOutboundClient {
public:
    virtual ~IOutboundClient() = default;
    virtual int Send(const uint8_t* data, size_t size, bool guaranteed, uint32_t timeoutMs) = 0;
    virtual int Throughput() = 0;  // bytes per second
    virtual int LatencyMs() = 0;   // round trip
    virtual bool IsSessionLost() const = 0;
    virtual uint32_t LostReason() const = 0;
    virtual std::string StatsText() = 0;
};

// How a session server sends to its participants.
class IOutboundServer {
public:
    virtual ~IOutboundServer() = default;
    virtual int SendTo(uint32_t participantId, const uint8_t* data, size_t size, bool guaranteed,
                       uint32_t timeoutMs) = 0;
    virtual std::string ConnectionInfo(uint32_t participantId) = 0;
    virtual void Reject(uint32_t participantId, uint32_t flags) = 0;
    // The participant has been admitted (a transport that limits connections waiting for
    // admission stops counting it).
    virtual void Admitted(uint32_t participantId) { (void)participantId; }
};
