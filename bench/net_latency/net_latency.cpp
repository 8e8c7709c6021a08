// Network latency on the loopback network: two connections to a server host that relays
// every packet to the other participants, as the session server does. For each send of a
// position-sized packet (not guaranteed, as positions are) the time from the send on one
// client to its arrival at the other client's receiver is measured. The main thread pumps
// the server and both clients in a tight loop, as a frame loop would, only faster.
//   net_latency [sends]     (default 1000; fewer than 10 become 10)
// Exit status 1 when a packet arrives changed, or fewer than 90 % arrive.

#include "net/dplay8_client.h"
#include "net/server_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

// Relays every packet to every other participant.
struct Relay : INetServer {
    CServerHost& host;
    std::vector<uint32_t> participants;
    explicit Relay(CServerHost& h) : host(h) {}
    int PacketReceived(uint32_t from, const uint8_t* data, size_t size) override {
        for (uint32_t to : participants) {
            if (to != from) host.SendTo(to, data, size, false, 0);
        }
        return 0;
    }
    void PlayerConnected(uint32_t id) override { participants.push_back(id); }
    void PlayerDisconnected(uint32_t id) override { std::erase(participants, id); }
    void SessionLost(uint32_t) override {}
};

struct Receiver : INetClient {
    std::vector<uint8_t> last;
    size_t count = 0;
    int PacketReceived(uint32_t, const uint8_t* data, size_t size) override {
        last.assign(data, data + size);
        ++count;
        return 0;
    }
    void SessionLost(uint32_t) override {}
};

struct Participant {
    PacketQueue queue;
    Receiver receiver;
    std::unique_ptr<CDPlay8Client> client;
};

bool Join(Participant& p, uint16_t port, CServerHost& server, Relay& relay) {
    ConnectionOptions options;
    options.sessionPort = port;
    p.client = std::make_unique<CDPlay8Client>(p.queue, nullptr, Seconds, options);
    p.client->SetOwner(&p.receiver);
    if (p.client->Init() != kNetOk || p.client->EnumerateHosts("127.0.0.1") != kNetOk) return false;
    const auto end = Clock::now() + std::chrono::seconds(5);
    const size_t before = relay.participants.size();
    bool connected = false;
    while (Clock::now() < end) {
        server.Pump(relay);
        if (!connected && p.client->FoundHostCount() > 0) connected = p.client->ConnectToFoundHost() == 1;
        if (connected && relay.participants.size() > before) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const int sends = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;

    CServerHost server;
    ServerHostOptions serverOptions;
    serverOptions.bind = NetAddress {LoopbackIpv4(), 0};
    std::string error;
    if (!server.Start(serverOptions, error)) {
        std::fprintf(stderr, "net latency: %s\n", error.c_str());
        return 1;
    }
    Relay relay(server);
    Participant alice, bob;
    if (!Join(alice, server.Address().port, server, relay) || !Join(bob, server.Address().port, server, relay)) {
        std::fprintf(stderr, "net latency: the clients could not join\n");
        return 1;
    }

    // A position message's size (type, sender, kind, centre of gravity, orientation,
    // position, sender time).
    std::vector<uint8_t> packet(56);
    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(sends));
    int lost = 0;
    int changed = 0;
    for (int i = 0; i < sends; ++i) {
        for (size_t b = 0; b < packet.size(); ++b) packet[b] = static_cast<uint8_t>(i * 31 + b);
        const size_t before = bob.receiver.count;
        const auto sent = Clock::now();
        alice.client->Send(packet.data(), packet.size(), false, 0);
        bool arrived = false;
        while (Clock::now() - sent < std::chrono::milliseconds(200)) {
            server.Pump(relay);
            bob.client->Pump();
            if (bob.receiver.count > before) {
                arrived = true;
                break;
            }
        }
        if (!arrived) {
            ++lost;
            continue;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (bob.receiver.last != packet) ++changed;
        alice.client->Pump();
    }
    alice.client->Shutdown();
    bob.client->Shutdown();
    server.Stop();

    if (latencies.empty()) {
        std::printf("net latency: nothing arrived (%d lost)\n", lost);
        return 1;
    }
    std::printf("net latency: median %.3f ms, p99 %.3f ms from a position send to the other client's slot over %zu sends",
                Percentile(latencies, 0.5), Percentile(latencies, 0.99), latencies.size());
    if (lost > 0) std::printf(" (%d lost)", lost);
    std::printf("\n");
    if (changed > 0) {
        std::printf("net latency: %d packets arrived changed\n", changed);
        return 1;
    }
    return lost * 10 > sends ? 1 : 0;
}
