#pragma once
// One UDP endpoint carrying connections to peers, as the multiplayer connection and the
// session server use it. A host runs its own network thread: it services the socket,
// delivers events to a NetworkHostEvents on that thread, and offers every received
// datagram to HostDatagram first (the host search travels outside the connection
// protocol). Every other operation may be called from any thread.
//
// Packets travel on one channel: reliable ones arrive once and in order, unreliable ones
// are sequenced (late ones are dropped; a big one is lost whole when a piece is lost).
// Packets over kMaxNetworkPacketBytes are refused both ways.

#include "platform/network/net_address.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr size_t kMaxNetworkPacketBytes = 4096;

// Called on the host's network thread. Nothing here may call back into the host.
class NetworkHostEvents {
public:
    virtual ~NetworkHostEvents() = default;
    // A connection (started by Connect or by a peer) is established.
    virtual void HostConnected(uint32_t peer) = 0;
    // A connection that a peer started is established, just before HostConnected. Non-zero
    // refuses it: the connection ends at once and its place is free, the peer is told the
    // answer as the disconnect value, and no other event of it follows.
    virtual uint32_t HostIncoming(uint32_t peer, const NetAddress& from) {
        (void)peer;
        (void)from;
        return 0;
    }
    // A peer at from asks for a new connection while the host has no free place for one.
    // Non-zero names a connection that gives way: it ends at once, its peer is told data as
    // the disconnect value, HostDisconnected(peer, data) follows, and the newcomer takes its
    // place. 0 leaves the request unanswered (its sender tries again later).
    virtual uint32_t HostNeedsRoom(const NetAddress& from, uint32_t& data) {
        (void)from;
        (void)data;
        return 0;
    }
    virtual void HostReceived(uint32_t peer, const uint8_t* data, size_t size, bool reliable) = 0;
    // A connection ended, or a connect attempt failed; data is the peer's disconnect value
    // (0 when it timed out).
    virtual void HostDisconnected(uint32_t peer, uint32_t data) = 0;
    // A datagram arrived. True when it is the receiver's (it is then not read as the
    // connection protocol); a non-empty reply is sent back to its sender.
    virtual bool HostDatagram(const NetAddress& from, const uint8_t* data, size_t size, std::vector<uint8_t>& reply) = 0;
};

// Counters of one connection.
struct NetworkPeerStats {
    uint32_t roundTripMs = 0;
    uint64_t reliableBytesSent = 0;
    uint64_t reliablePacketsSent = 0;
    uint64_t unreliableBytesSent = 0;
    uint64_t unreliablePacketsSent = 0;
    uint64_t reliableBytesReceived = 0;
    uint64_t reliablePacketsReceived = 0;
    uint64_t unreliableBytesReceived = 0;
    uint64_t unreliablePacketsReceived = 0;
    uint64_t packetsResent = 0;    // reliable packets sent again after a lost acknowledgement
    uint64_t queuedPackets = 0;    // waiting to be sent
    uint64_t queuedBytes = 0;
    // Received from the peer and held back from delivery: out of order, unfinished, or
    // waiting for a reliable packet sent before them.
    uint64_t heldPackets = 0;
    uint64_t heldBytes = 0;
};

struct NetworkHostOptions {
    NetAddress bind;              // ipv4 0 = every interface; port 0 = any free port
    size_t maxPeers = 4;
    bool allowBroadcast = false;  // datagrams to a broadcast address
    bool acceptIncoming = true;   // false: connections that peers start are refused
    uint32_t serviceWaitMs = 10;  // longest wait of the network thread for a datagram
    // A connection whose peer has acknowledged nothing for this long ends (HostDisconnected
    // with data 0), however quiet it was before; 0 keeps the transport's own limits (up to
    // 30 s for a connection that carried little).
    uint32_t peerTimeoutMs = 0;
    // Connections that peers started and that are not yet established, per IPv4 address;
    // a further request from that address is ignored (its sender tries again later). 0: no
    // limit.
    size_t maxHandshakesPerAddress = 0;
};

class NetworkHost {
public:
    virtual ~NetworkHost() = default;  // the network thread is stopped and joined

    // The bound address (its port is the actual one when options asked for any).
    virtual NetAddress Address() const = 0;
    // Starts a connection and returns at once with its peer id (0 when none could start).
    // HostConnected or HostDisconnected follows on the network thread.
    virtual uint32_t Connect(const NetAddress& to) = 0;
    // False when the peer is unknown or not connected, or the packet is empty or too big.
    virtual bool Send(uint32_t peer, const uint8_t* data, size_t size, bool reliable) = 0;
    // Ends a connection after what is queued; the peer sees data. HostDisconnected follows.
    virtual void Disconnect(uint32_t peer, uint32_t data) = 0;
    // Forgets a connection or connect attempt at once (no event follows).
    virtual void Drop(uint32_t peer) = 0;
    virtual bool PeerStats(uint32_t peer, NetworkPeerStats& stats) = 0;
    virtual bool PeerAddress(uint32_t peer, NetAddress& address) = 0;
    // One datagram now, outside the connection protocol.
    virtual bool SendDatagram(const NetAddress& to, const uint8_t* data, size_t size) = 0;
    // The same datagram now and every intervalMs until stopped or replaced.
    virtual void StartRepeatedDatagram(const NetAddress& to, std::vector<uint8_t> bytes, uint32_t intervalMs) = 0;
    virtual void StopRepeatedDatagram() = 0;
    // Datagrams refused before the connection protocol read them (too short to hold
    // any of its messages, or a connection request over its address's handshake limit).
    virtual uint64_t DroppedDatagrams() const = 0;
};

// Makes a host; nullptr (and a reason in error) when the socket cannot be had.
using NetworkHostFactory = std::function<std::unique_ptr<NetworkHost>(const NetworkHostOptions&, NetworkHostEvents&, std::string& error)>;
