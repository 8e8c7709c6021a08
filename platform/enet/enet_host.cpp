#include "platform/enet/enet_host.h"

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

// The smallest datagram that can hold one ENet command: the peer field of the header and
// one command header. Anything shorter is refused before ENet reads it.
constexpr size_t kMinProtocolDatagram = 2 + 4;
// The most a peer's packets may hold while they wait for delivery (unfinished, out of order,
// or waiting behind a reliable packet that has not arrived). ENet refuses any further packet
// of that peer, without acknowledging it, while this much waits.
constexpr size_t kMaxWaitingBytes = 256 * 1024;
// Once this much waits, the unreliable packets that cannot be delivered yet are given up
// before the peer's next datagram is read, so that a reliable packet always finds room.
// Otherwise a reliable packet lost in a flood would be refused each time it is sent again
// (the unreliable packets sequenced behind it fill the room and wait for it), and the
// connection would hear nothing more until it timed out.
constexpr size_t kGiveUpUnreliableBytes = kMaxWaitingBytes / 2;
// Events handled per service pass before the lock is let go.
constexpr int kEventsPerPass = 1024;
// How long the network thread, between two passes, lets other threads' sends take the lock.
constexpr int kYieldsToCallers = 1000;
// ENet's shortest time-out of a peer that stopped answering: with a short round trip a
// silent peer ends after this, with a long one only at the maximum.
constexpr enet_uint32 kEnetTimeoutMinimumMs = ENET_PEER_TIMEOUT_MINIMUM;

void InitializeEnetOnce() {
    static std::once_flag once;
    std::call_once(once, [] { enet_initialize(); });
}

ENetAddress ToEnet(const NetAddress& address) {
    ENetAddress result {};
    result.host = address.ipv4;
    result.port = address.port;
    return result;
}

NetAddress FromEnet(const ENetAddress& address) {
    NetAddress result;
    result.ipv4 = address.host;
    result.port = address.port;
    return result;
}

uint64_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class EnetNetworkHost;
// The host whose service call is running on this thread (ENet's intercept hook carries no
// context of its own).
thread_local EnetNetworkHost* tServicingHost = nullptr;

class EnetNetworkHost final : public NetworkHost {
public:
    EnetNetworkHost(ENetHost* host, const NetworkHostOptions& options, NetworkHostEvents& events)
        : host_(host),
          events_(events),
          waitMs_(options.serviceWaitMs),
          acceptIncoming_(options.acceptIncoming),
          peerTimeoutMs_(options.peerTimeoutMs),
          maxHandshakesPerAddress_(options.maxHandshakesPerAddress) {
        host_->maximumPacketSize = kMaxNetworkPacketBytes;
        host_->maximumWaitingData = kMaxWaitingBytes;
        host_->intercept = &EnetNetworkHost::Intercept;
        enet_socket_set_option(host_->socket, ENET_SOCKOPT_BROADCAST, options.allowBroadcast ? 1 : 0);
        ENetAddress bound {};
        if (enet_socket_get_address(host_->socket, &bound) == 0) {
            address_ = FromEnet(bound);
        } else {
            address_ = FromEnet(host_->address);
        }
        thread_ = std::thread([this] { Run(); });
    }

    ~EnetNetworkHost() override {
        stop_.store(true);
        thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, entry] : peers_) {
            if (entry.peer->state == ENET_PEER_STATE_CONNECTED || entry.peer->state == ENET_PEER_STATE_DISCONNECT_LATER) {
                enet_peer_disconnect_now(entry.peer, 0);
            }
            entry.peer->data = nullptr;
        }
        peers_.clear();
        enet_host_destroy(host_);
    }

    NetAddress Address() const override { return address_; }

    uint32_t Connect(const NetAddress& to) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ENetAddress address = ToEnet(to);
        ENetPeer* peer = enet_host_connect(host_, &address, 1, 0);
        if (peer == nullptr) return 0;
        LimitTimeout(peer);
        Entry& entry = AddEntry(peer);
        enet_host_flush(host_);
        return entry.id;
    }

    bool Send(uint32_t peerId, const uint8_t* data, size_t size, bool reliable) override {
        if (data == nullptr || size == 0 || size > kMaxNetworkPacketBytes) return false;
        CallerLock lock(*this);
        Entry* entry = Find(peerId);
        if (entry == nullptr || entry->peer->state != ENET_PEER_STATE_CONNECTED) return false;
        ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
        if (packet == nullptr) return false;
        if (enet_peer_send(entry->peer, 0, packet) < 0) {
            if (packet->referenceCount == 0) enet_packet_destroy(packet);
            return false;
        }
        if (reliable) {
            entry->stats.reliableBytesSent += size;
            ++entry->stats.reliablePacketsSent;
        } else {
            entry->stats.unreliableBytesSent += size;
            ++entry->stats.unreliablePacketsSent;
        }
        enet_host_flush(host_);
        return true;
    }

    void Disconnect(uint32_t peerId, uint32_t data) override {
        CallerLock lock(*this);
        Entry* entry = Find(peerId);
        if (entry == nullptr) return;
        ENetPeer* peer = entry->peer;
        // A connected peer first gets what was sent to it (a refusal, say): ENet's plain
        // disconnect would throw the unacknowledged packets away.
        if (peer->state == ENET_PEER_STATE_CONNECTED) {
            enet_peer_disconnect_later(peer, data);
        } else {
            enet_peer_disconnect(peer, data);
        }
        enet_host_flush(host_);
        // A connection that was never established is reset by ENet at once, without an event.
        if (peer->state == ENET_PEER_STATE_DISCONNECTED) Forget(peer);
    }

    void Drop(uint32_t peerId) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Entry* entry = Find(peerId);
        if (entry == nullptr) return;
        ENetPeer* peer = entry->peer;
        Forget(peer);
        enet_peer_reset(peer);
    }

    bool PeerStats(uint32_t peerId, NetworkPeerStats& stats) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Entry* entry = Find(peerId);
        if (entry == nullptr) return false;
        ENetPeer* peer = entry->peer;
        TrackResent(*entry);
        stats = entry->stats;
        stats.roundTripMs = peer->roundTripTime;
        stats.packetsResent = entry->resentBefore + peer->packetsLost;
        stats.queuedPackets = 0;
        stats.queuedBytes = 0;
        for (ENetListIterator it = enet_list_begin(&peer->outgoingCommands); it != enet_list_end(&peer->outgoingCommands);
             it = enet_list_next(it)) {
            const auto* command = reinterpret_cast<const ENetOutgoingCommand*>(it);
            ++stats.queuedPackets;
            stats.queuedBytes += command->fragmentLength;
        }
        CountHeld(*peer, stats);
        return true;
    }

    bool PeerAddress(uint32_t peerId, NetAddress& address) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Entry* entry = Find(peerId);
        if (entry == nullptr) return false;
        address = FromEnet(entry->peer->address);
        return true;
    }

    bool SendDatagram(const NetAddress& to, const uint8_t* data, size_t size) override {
        if (data == nullptr || size == 0 || size > kMaxNetworkPacketBytes) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        return SendRaw(ToEnet(to), data, size);
    }

    void StartRepeatedDatagram(const NetAddress& to, std::vector<uint8_t> bytes, uint32_t intervalMs) override {
        std::lock_guard<std::mutex> lock(mutex_);
        repeated_.active = !bytes.empty() && bytes.size() <= kMaxNetworkPacketBytes;
        repeated_.to = ToEnet(to);
        repeated_.bytes = std::move(bytes);
        repeated_.intervalMs = intervalMs == 0 ? 1 : intervalMs;
        repeated_.nextMs = 0;
        SendRepeatedIfDue();
    }

    void StopRepeatedDatagram() override {
        std::lock_guard<std::mutex> lock(mutex_);
        repeated_.active = false;
        repeated_.bytes.clear();
    }

    uint64_t DroppedDatagrams() const override { return dropped_.load(); }

private:
    struct Entry {
        uint32_t id = 0;
        ENetPeer* peer = nullptr;
        NetworkPeerStats stats;
        // ENet counts resent packets in a window that it clears now and then.
        uint64_t resentBefore = 0;
        uint32_t lastLost = 0;
    };

    struct Repeated {
        bool active = false;
        ENetAddress to {};
        std::vector<uint8_t> bytes;
        uint32_t intervalMs = 1000;
        uint64_t nextMs = 0;
    };

    Entry& AddEntry(ENetPeer* peer) {
        uint32_t id = nextId_++;
        if (nextId_ == 0) nextId_ = 1;
        Entry& entry = peers_[id];
        entry.id = id;
        entry.peer = peer;
        peer->data = &entry;
        return entry;
    }

    // A peer that acknowledges nothing for peerTimeoutMs_ is given up, whatever its round
    // trip (ENet would wait up to its maximum of 30 s for a peer that carried little).
    void LimitTimeout(ENetPeer* peer) const {
        if (peerTimeoutMs_ == 0) return;
        enet_peer_timeout(peer, 0, std::min(kEnetTimeoutMinimumMs, peerTimeoutMs_), peerTimeoutMs_);
    }

    Entry* Find(uint32_t peerId) {
        auto it = peers_.find(peerId);
        return it == peers_.end() ? nullptr : &it->second;
    }

    void Forget(ENetPeer* peer) {
        auto* entry = static_cast<Entry*>(peer->data);
        peer->data = nullptr;
        if (entry != nullptr) peers_.erase(entry->id);
    }

    void TrackResent(Entry& entry) {
        const uint32_t lost = entry.peer->packetsLost;
        if (lost < entry.lastLost) entry.resentBefore += entry.lastLost;
        entry.lastLost = lost;
    }

    bool SendRaw(const ENetAddress& to, const uint8_t* data, size_t size) {
        ENetBuffer buffer;
        buffer.data = const_cast<uint8_t*>(data);
        buffer.dataLength = size;
        return enet_socket_send(host_->socket, &to, &buffer, 1) == static_cast<int>(size);
    }

    void SendRepeatedIfDue() {
        if (!repeated_.active) return;
        const uint64_t now = SteadyMs();
        if (now < repeated_.nextMs) return;
        SendRaw(repeated_.to, repeated_.bytes.data(), repeated_.bytes.size());
        repeated_.nextMs = now + repeated_.intervalMs;
    }

    static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
        EnetNetworkHost* self = tServicingHost;
        if (self == nullptr || self->host_ != host) return 0;
        return self->OnDatagram() ? 1 : 0;
    }

    // A received datagram, before ENet reads it: true when it is not ENet's to read.
    bool OnDatagram() {
        const uint8_t* data = host_->receivedData;
        const size_t size = host_->receivedDataLength;
        if (data == nullptr || size < kMinProtocolDatagram) {
            dropped_.fetch_add(1);
            return true;
        }
        reply_.clear();
        if (!events_.HostDatagram(FromEnet(host_->receivedAddress), data, size, reply_)) {
            if (OverHandshakeLimit(data, size)) {
                dropped_.fetch_add(1);
                return true;
            }
            KeepRoomForReliable(data, size);
            MakeRoom(data, size);
            return false;
        }
        if (!reply_.empty() && reply_.size() <= kMaxNetworkPacketBytes) {
            SendRaw(host_->receivedAddress, reply_.data(), reply_.size());
        }
        return true;
    }

    // A request for a new connection from an address that already has its limit of
    // unfinished handshakes.
    bool OverHandshakeLimit(const uint8_t* data, size_t size) const {
        if (maxHandshakesPerAddress_ == 0 || !acceptIncoming_ || !IsEnetConnectRequest(data, size)) return false;
        // Peers that ENet took on for a handshake have no entry until they are established.
        const enet_uint32 from = host_->receivedAddress.host;
        size_t handshakes = 0;
        for (size_t i = 0; i < host_->peerCount; ++i) {
            const ENetPeer& peer = host_->peers[i];
            if (peer.data == nullptr && peer.state >= ENET_PEER_STATE_ACKNOWLEDGING_CONNECT &&
                peer.state <= ENET_PEER_STATE_CONNECTED && peer.address.host == from)
                ++handshakes;
        }
        return handshakes >= maxHandshakesPerAddress_;
    }

    // Before ENet reads a datagram of a peer whose waiting packets hold kGiveUpUnreliableBytes
    // or more. Its header names the peer, but anybody can write a peer's number there: only
    // a datagram that ENet will take for that peer's may cost the peer anything.
    void KeepRoomForReliable(const uint8_t* data, size_t size) {
        ENetPeer* peer = PeerThatSent(data, size);
        if (peer != nullptr && peer->totalWaitingData >= kGiveUpUnreliableBytes) GiveUpWaitingUnreliable(*peer);
    }

    // The peer that ENet takes the received datagram for, or nullptr when ENet drops it
    // unread: the peer that the header names is in use, is at the sender's address and port
    // (or still at the broadcast address it was asked at: ENet takes an answer from anybody
    // there and keeps its sender's address), and, once it has a number at its other end, is
    // in the header's session.
    ENetPeer* PeerThatSent(const uint8_t* data, size_t size) const {
        EnetPeerHeader header;
        if (!ReadEnetPeerHeader(data, size, header) || header.peer >= host_->peerCount) return nullptr;
        ENetPeer& peer = host_->peers[header.peer];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE) return nullptr;
        const ENetAddress& from = host_->receivedAddress;
        const bool fromItsAddress = peer.address.host == from.host && peer.address.port == from.port;
        if (!fromItsAddress && peer.address.host != ENET_HOST_BROADCAST) return nullptr;
        if (peer.outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && header.session != peer.incomingSessionID) return nullptr;
        return &peer;
    }

    // Frees the unreliable packets that wait on a channel: between datagrams these are only
    // ones that wait for a reliable packet sent before them, or for a missing piece. Reliable
    // packets (already acknowledged) and those ready for delivery stay.
    static void GiveUpWaitingUnreliable(ENetPeer& peer) {
        size_t freed = 0;
        for (size_t c = 0; c < peer.channelCount; ++c) {
            ENetList& waiting = peer.channels[c].incomingUnreliableCommands;
            while (!enet_list_empty(&waiting)) {
                auto* command = reinterpret_cast<ENetIncomingCommand*>(enet_list_remove(enet_list_begin(&waiting)));
                if (command->packet != nullptr) {
                    freed += command->packet->dataLength;
                    if (--command->packet->referenceCount == 0) enet_packet_destroy(command->packet);
                }
                if (command->fragments != nullptr) enet_free(command->fragments);
                enet_free(command);
            }
        }
        if (!enet_list_empty(&peer.dispatchedCommands)) {
            peer.totalWaitingData -= std::min(freed, peer.totalWaitingData);
            return;
        }
        // Nothing is ready for delivery: what waits is what the reliable queues hold. ENet
        // does not count off the unfinished packets it gives up itself, so its own count
        // would only grow.
        size_t waiting = 0;
        for (size_t c = 0; c < peer.channelCount; ++c) {
            ENetList& reliable = peer.channels[c].incomingReliableCommands;
            for (ENetListIterator it = enet_list_begin(&reliable); it != enet_list_end(&reliable); it = enet_list_next(it)) {
                const auto* command = reinterpret_cast<const ENetIncomingCommand*>(it);
                if (command->packet != nullptr) waiting += command->packet->dataLength;
            }
        }
        peer.totalWaitingData = waiting;
    }

    // The packets received from a peer that wait on its channels: ones ready for delivery
    // are on the peer's dispatch list instead.
    static void CountHeld(ENetPeer& peer, NetworkPeerStats& stats) {
        stats.heldPackets = 0;
        stats.heldBytes = 0;
        for (size_t c = 0; c < peer.channelCount; ++c) {
            for (ENetList* waiting : {&peer.channels[c].incomingReliableCommands, &peer.channels[c].incomingUnreliableCommands}) {
                for (ENetListIterator it = enet_list_begin(waiting); it != enet_list_end(waiting); it = enet_list_next(it)) {
                    const auto* command = reinterpret_cast<const ENetIncomingCommand*>(it);
                    if (command->packet == nullptr) continue;
                    ++stats.heldPackets;
                    stats.heldBytes += command->packet->dataLength;
                }
            }
        }
    }

    // A request for a new connection that finds every place taken (ENet would leave it
    // unanswered): the owner may name a connection that gives way to it.
    void MakeRoom(const uint8_t* data, size_t size) {
        enet_uint32 connectId = 0;
        if (!acceptIncoming_ || !ReadEnetConnectRequest(data, size, connectId)) return;
        const ENetAddress& from = host_->receivedAddress;
        for (size_t i = 0; i < host_->peerCount; ++i) {
            const ENetPeer& peer = host_->peers[i];
            if (peer.state == ENET_PEER_STATE_DISCONNECTED) return;
            // A request repeated while its handshake is under way already has its place.
            if (peer.address.host == from.host && peer.address.port == from.port && peer.connectID == connectId) return;
        }
        uint32_t value = 0;
        Entry* entry = Find(events_.HostNeedsRoom(FromEnet(from), value));
        if (entry == nullptr) return;
        const uint32_t id = entry->id;
        ENetPeer* peer = entry->peer;
        Forget(peer);
        enet_peer_disconnect_now(peer, value);
        events_.HostDisconnected(id, value);
    }

    void Handle(ENetEvent& event) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                Entry* entry = static_cast<Entry*>(event.peer->data);
                if (entry == nullptr) {
                    if (!acceptIncoming_) {
                        enet_peer_disconnect_now(event.peer, 0);
                        break;
                    }
                    entry = &AddEntry(event.peer);
                    const uint32_t refusal = events_.HostIncoming(entry->id, FromEnet(event.peer->address));
                    if (refusal != 0) {
                        Forget(event.peer);
                        enet_peer_disconnect_now(event.peer, refusal);
                        break;
                    }
                    LimitTimeout(event.peer);
                }
                events_.HostConnected(entry->id);
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                Entry* entry = static_cast<Entry*>(event.peer->data);
                ENetPacket* packet = event.packet;
                if (entry != nullptr && packet->dataLength > 0 && packet->dataLength <= kMaxNetworkPacketBytes) {
                    const bool reliable = (packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0;
                    if (reliable) {
                        entry->stats.reliableBytesReceived += packet->dataLength;
                        ++entry->stats.reliablePacketsReceived;
                    } else {
                        entry->stats.unreliableBytesReceived += packet->dataLength;
                        ++entry->stats.unreliablePacketsReceived;
                    }
                    events_.HostReceived(entry->id, packet->data, packet->dataLength, reliable);
                }
                enet_packet_destroy(packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                Entry* entry = static_cast<Entry*>(event.peer->data);
                if (entry != nullptr) {
                    const uint32_t id = entry->id;
                    Forget(event.peer);
                    events_.HostDisconnected(id, event.data);
                }
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    void Run() {
        while (!stop_.load()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                tServicingHost = this;
                ENetEvent event;
                // A pass ends early for a sender waiting on another thread: under a flood
                // the passes follow each other at once, and the sender would wait for many.
                for (int i = 0; i < kEventsPerPass && callersWaiting_.load() == 0; ++i) {
                    if (enet_host_service(host_, &event, 0) <= 0) break;
                    Handle(event);
                }
                tServicingHost = nullptr;
                SendRepeatedIfDue();
                for (auto& [id, entry] : peers_) TrackResent(entry);
            }
            // The waiting senders take the lock before the next pass does.
            for (int i = 0; i < kYieldsToCallers && callersWaiting_.load() > 0; ++i) std::this_thread::yield();
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
            enet_socket_wait(host_->socket, &condition, waitMs_);
        }
    }

    // The lock of a call from another thread that sends or ends a connection: counted while
    // it waits, so that the network thread lets it in between two passes.
    class CallerLock {
    public:
        explicit CallerLock(EnetNetworkHost& host) : host_(host) {
            host_.callersWaiting_.fetch_add(1);
            host_.mutex_.lock();
            host_.callersWaiting_.fetch_sub(1);
        }
        ~CallerLock() { host_.mutex_.unlock(); }
        CallerLock(const CallerLock&) = delete;
        CallerLock& operator=(const CallerLock&) = delete;

    private:
        EnetNetworkHost& host_;
    };

    ENetHost* host_;
    NetworkHostEvents& events_;
    const uint32_t waitMs_;
    const bool acceptIncoming_;
    const enet_uint32 peerTimeoutMs_;
    const size_t maxHandshakesPerAddress_;
    NetAddress address_;
    std::mutex mutex_;  // every ENet call on host_ and its peers, and the fields below
    std::unordered_map<uint32_t, Entry> peers_;
    uint32_t nextId_ = 1;
    Repeated repeated_;
    std::vector<uint8_t> reply_;
    std::atomic<uint64_t> dropped_ {0};
    std::atomic<bool> stop_ {false};
    std::atomic<int> callersWaiting_ {0};
    std::thread thread_;
};

}  // namespace

namespace {

// Where the first command of a datagram that asks for a new connection starts; 0 when it
// asks for none.
size_t ConnectCommandAt(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 2) return 0;
    const uint16_t peerField = static_cast<uint16_t>(data[0] << 8 | data[1]);
    if ((peerField & ENET_PROTOCOL_MAXIMUM_PEER_ID) != ENET_PROTOCOL_MAXIMUM_PEER_ID) return 0;
    const size_t headerBytes = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
    if (size <= headerBytes || (data[headerBytes] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return 0;
    return headerBytes;
}

}  // namespace

bool IsEnetConnectRequest(const uint8_t* data, size_t size) { return ConnectCommandAt(data, size) != 0; }

bool ReadEnetPeerHeader(const uint8_t* data, size_t size, EnetPeerHeader& header) {
    if (data == nullptr || size < 2) return false;
    const uint16_t peerField = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const uint16_t peer = peerField & ENET_PROTOCOL_MAXIMUM_PEER_ID;
    if (peer == ENET_PROTOCOL_MAXIMUM_PEER_ID) return false;
    header.peer = peer;
    header.session = static_cast<uint8_t>((peerField & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    return true;
}

bool ReadEnetConnectRequest(const uint8_t* data, size_t size, uint32_t& connectId) {
    const size_t at = ConnectCommandAt(data, size);
    if (at == 0 || size - at < sizeof(ENetProtocolConnect)) return false;
    ENetProtocolConnect connect;
    std::memcpy(&connect, data + at, sizeof connect);
    const enet_uint32 channels = ENET_NET_TO_HOST_32(connect.channelCount);
    if (channels < ENET_PROTOCOL_MINIMUM_CHANNEL_COUNT || channels > ENET_PROTOCOL_MAXIMUM_CHANNEL_COUNT) return false;
    connectId = connect.connectID;
    return true;
}

std::unique_ptr<NetworkHost> CreateEnetHost(const NetworkHostOptions& options, NetworkHostEvents& events, std::string& error) {
    InitializeEnetOnce();
    ENetAddress address = ToEnet(options.bind);
    if (address.host == 0) address.host = ENET_HOST_ANY;
    const size_t peers = options.maxPeers == 0 ? 1 : options.maxPeers;
    ENetHost* host = enet_host_create(&address, peers, 1, 0, 0);
    if (host == nullptr) {
        error = "cannot open UDP port " + std::to_string(options.bind.port);
        return nullptr;
    }
    return std::make_unique<EnetNetworkHost>(host, options, events);
}
