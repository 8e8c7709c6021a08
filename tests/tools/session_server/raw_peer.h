#pragma once
// A peer that speaks the connection protocol but none of the game's rules, written from the
// protocol tables alone: it connects, sends what the test gives it and keeps what arrives.

#include "net/protocol.h"
#include "platform/enet/enet_host.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pilot_test {

class RawPeer final : public NetworkHostEvents {
public:
    // Connects to the server's port on 127.0.0.1 from the loopback address from (another
    // 127.x.y.z address is another machine to the server).
    bool Open(uint16_t port, uint32_t from = LoopbackIpv4()) {
        NetworkHostOptions options;
        options.bind = NetAddress {from, 0};
        options.maxPeers = 1;
        options.acceptIncoming = false;
        std::string error;
        host_ = CreateEnetHost(options, *this, error);
        if (!host_) return false;
        port_ = port;
        return Reconnect();
    }
    // A new connection from the same host (the last one ended).
    bool Reconnect() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.clear();
            connected_.store(false);
            disconnected_.store(false);
            data_.store(0xFFFFFFFFu);
            peer_.store(0);
        }
        const uint32_t peer = host_->Connect(NetAddress {LoopbackIpv4(), port_});
        peer_.store(peer);
        return peer != 0;
    }
    void Send(const Packet& packet, bool reliable = true) {
        host_->Send(peer_.load(), packet.data(), packet.size(), reliable);
    }
    void Disconnect() { host_->Disconnect(peer_.load(), 0); }
    // Packets of this connection still waiting to be sent (the transport holds them back
    // while too many of those sent before are not acknowledged).
    uint64_t QueuedPackets() {
        NetworkPeerStats stats;
        return host_->PeerStats(peer_.load(), stats) ? stats.queuedPackets : 0;
    }
    bool Connected() const { return connected_.load(); }
    bool Disconnected() const { return disconnected_.load(); }
    uint32_t DisconnectData() const { return data_.load(); }
    size_t ReceivedCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_.size();
    }
    std::vector<Packet> Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // How many of the received packets match.
    template <class Match>
    size_t CountReceived(const Match& match) {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t count = 0;
        for (const Packet& packet : received_) count += match(packet) ? 1 : 0;
        return count;
    }
    // The ServerFull word of the first packet, when it is a configuration; -1 otherwise.
    int ServerFull() {
        std::lock_guard<std::mutex> lock(mutex_);
        ServerConfigData config;
        if (received_.empty() || !DecodeServerConfig(received_[0].data(), received_[0].size(), config)) return -1;
        return static_cast<int>(config.serverFull);
    }

    // Events of the current connection (its id may be stored just after the first one).
    bool Current(uint32_t peer) const {
        const uint32_t current = peer_.load();
        return current == 0 || current == peer;
    }
    void HostConnected(uint32_t peer) override {
        if (Current(peer)) connected_.store(true);
    }
    void HostReceived(uint32_t peer, const uint8_t* data, size_t size, bool) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Current(peer)) received_.emplace_back(data, data + size);
    }
    void HostDisconnected(uint32_t peer, uint32_t data) override {
        if (!Current(peer)) return;
        data_.store(data);
        disconnected_.store(true);
    }
    bool HostDatagram(const NetAddress&, const uint8_t*, size_t, std::vector<uint8_t>&) override { return false; }

private:
    std::mutex mutex_;
    std::vector<Packet> received_;
    std::atomic<bool> connected_ {false};
    std::atomic<bool> disconnected_ {false};
    std::atomic<uint32_t> data_ {0xFFFFFFFFu};
    std::atomic<uint32_t> peer_ {0};
    uint16_t port_ = 0;
    std::unique_ptr<NetworkHost> host_;  // last: its network thread ends first
};

}  // namespace pilot_test
