/*
 * Lets a test drive code that needs a network host and then look at what that code asked for. The
 * test owns a FakeNetwork and passes on its Factory(); each host made there writes its calls into
 * that shared record, so they can still be read after the host is gone. Events flow the other way
 * through the pointer the factory stores, so Datagram() needs a successful factory call first.
 */
#pragma once
// A network host without a network: it records what it is asked to do, and the test
// plays the network thread by calling the events it was given.

#include "platform/network/network_host.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct FakeNetwork {
    struct Sent {
        uint32_t peer = 0;
        std::vector<uint8_t> bytes;
        bool reliable = false;
    };

    // Null until the factory has made a host; then it points at the receiver the caller passed in,
    // which is not owned here.
    NetworkHostEvents* events = nullptr;
    NetworkHostOptions options;
    int hostsMade = 0;
    // Makes the factory return null with an error, before hostsMade, options or events change.
    bool failToMake = false;
    bool hostAlive = false;

    std::vector<NetAddress> connects;  // in order
    std::vector<uint32_t> dropped;
    std::vector<Sent> sent;
    std::vector<std::pair<uint32_t, uint32_t>> disconnects;
    bool repeating = false;
    NetAddress repeatedTo;
    std::vector<uint8_t> repeatedBytes;
    uint32_t repeatedIntervalMs = 0;
    std::map<uint32_t, NetworkPeerStats> stats;
    // Belongs to the record, not the host, so ids go on as 1, 2, 3 even when a second host is
    // made.
    uint32_t nextPeer = 1;

    NetworkHostFactory Factory();

    // The network thread's side.
    std::vector<uint8_t> Datagram(const NetAddress& from, const std::vector<uint8_t>& bytes, bool* taken = nullptr) {
        std::vector<uint8_t> reply;
        const bool was = events->HostDatagram(from, bytes.data(), bytes.size(), reply);
        if (taken) *taken = was;
        return reply;
    }
};

class FakeNetworkHost final : public NetworkHost {
public:
    explicit FakeNetworkHost(FakeNetwork& net) : net_(net) { net_.hostAlive = true; }
    ~FakeNetworkHost() override { net_.hostAlive = false; }

    NetAddress Address() const override { return NetAddress {LoopbackIpv4(), 5555}; }
    uint32_t Connect(const NetAddress& to) override {
        net_.connects.push_back(to);
        return net_.nextPeer++;
    }
    bool Send(uint32_t peer, const uint8_t* data, size_t size, bool reliable) override {
        // A refused size leaves no entry in sent, so the list holds just what was accepted.
        if (size == 0 || size > kMaxNetworkPacketBytes) return false;
        net_.sent.push_back({peer, std::vector<uint8_t>(data, data + size), reliable});
        return true;
    }
    void Disconnect(uint32_t peer, uint32_t data) override { net_.disconnects.emplace_back(peer, data); }
    void Drop(uint32_t peer) override { net_.dropped.push_back(peer); }
    bool PeerStats(uint32_t peer, NetworkPeerStats& stats) override {
        auto it = net_.stats.find(peer);
        if (it == net_.stats.end()) return false;
        stats = it->second;
        return true;
    }
    bool PeerAddress(uint32_t, NetAddress&) override { return false; }
    bool SendDatagram(const NetAddress&, const uint8_t*, size_t) override { return true; }
    void StartRepeatedDatagram(const NetAddress& to, std::vector<uint8_t> bytes, uint32_t intervalMs) override {
        net_.repeating = true;
        net_.repeatedTo = to;
        net_.repeatedBytes = std::move(bytes);
        net_.repeatedIntervalMs = intervalMs;
    }
    // The target, bytes and interval stay, so a test can still check what was last repeated.
    void StopRepeatedDatagram() override { net_.repeating = false; }
    uint64_t DroppedDatagrams() const override { return 0; }

private:
    FakeNetwork& net_;
};

inline NetworkHostFactory FakeNetwork::Factory() {
    // The lambda keeps a plain pointer to this FakeNetwork, and each host a reference, which even
    // its destructor writes through. The FakeNetwork must therefore stay in place and outlive
    // both.
    return [this](const NetworkHostOptions& hostOptions, NetworkHostEvents& hostEvents,
                  std::string& error) -> std::unique_ptr<NetworkHost> {
        if (failToMake) {
            error = "no socket";
            return nullptr;
        }
        ++hostsMade;
        options = hostOptions;
        events = &hostEvents;
        return std::make_unique<FakeNetworkHost>(*this);
    };
}
