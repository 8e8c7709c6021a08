// Network latency on the loopback network, through the real parts: two simulators'
// multiplayer clients on their network connections and the session server (the
// in-process server's code on a network host). For each position the first client sends,
// the time from the send to its arrival in the other client's slot for the sender is
// measured. The main thread pumps the server and both clients in a tight loop, as a frame
// loop would, only faster.
//   net_latency [sends]     (default 1000; fewer than 10 become 10; "--check": 50)
// Exit status 1 when a position arrives changed, or fewer than 90 % arrive.

#include "bench/bench_support.h"
#include "net/client_log.h"
#include "net/dplay8_client.h"
#include "net/volantis_client.h"
#include "tools/session_server/session_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// Remembers who joined, to find the other pilot's slot.
struct Events final : SessionEvents {
    uint16_t joinedId = 0;
    bool loggedIn = false;
    void ParticipantChoseAircraft(uint16_t, uint32_t) override {}
    void ParticipantJoined(uint16_t id, const std::string&) override { joinedId = id; }
    void ParticipantLeft(uint16_t, const std::string&) override {}
    void ChatLine(const std::string&) override {}
    void ServerFull() override {}
    void LoginAnswered(const LoginReplyData&, bool) override { loggedIn = true; }
    void ParticipantsCleared() override {}
};

struct Pilot {
    double now = 1000.0;  // the client's clock: moved on by more than the interval per send
    PacketQueue queue;
    ClientLog log;
    VolantisClient client {&log, [this] { return now; }};
    Events events;
    std::unique_ptr<CDPlay8Client> connection;

    Pilot(const std::string& name, uint16_t port) {
        ConnectionOptions options;
        options.sessionPort = port;
        options.searchRepeatMs = 50;
        connection = std::make_unique<CDPlay8Client>(queue, nullptr, Seconds, options);
        connection->SetOwner(&client);
        connection->SetConnectPreparation([this] {
            client.ClearThings();
            queue.Clear();
            client.SetOutbound(connection.get());
        });
        client.SetEvents(&events);
        client.SetLogin(name, "");
    }
    ~Pilot() {
        client.SetOutbound(nullptr);
        connection.reset();
    }
    void Pump() {
        connection->Pump();
        log.TakeQueuedLines();
    }
};

bool Join(Pilot& pilot, SessionServer& server, Pilot* other) {
    if (pilot.connection->Init() != kNetOk || pilot.connection->StartHostSearch(false, true, "127.0.0.1") != kNetOk)
        return false;
    const auto end = Clock::now() + std::chrono::seconds(10);
    bool connected = false;
    while (Clock::now() < end) {
        server.Pump();
        pilot.Pump();
        if (other) other->Pump();
        // As the upkeep: tries only until a host accepted.
        if (!connected && pilot.connection->FoundHostCount() > 0) connected = pilot.connection->ConnectToFoundHost() == 1;
        if (pilot.events.loggedIn && (!other || (other->events.joinedId != 0 && pilot.events.joinedId != 0)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const int sends = check ? 50 : argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;

    SessionServerConfig config;
    config.session.scenery = "default.sce";
    config.session.aircraft = {"trainer.3dm"};
    config.sessionBlock = EncodeSessionBlock(config.session);
    SessionServer server(nullptr);
    std::string error;
    NetAddress loopback;
    loopback.ipv4 = LoopbackIpv4();
    if (!server.Start(config, loopback, error)) {
        std::fprintf(stderr, "net latency: %s\n", error.c_str());
        return 1;
    }
    const uint16_t port = server.Address().port;
    Pilot alice("alice", port), bob("bob", port);
    if (!Join(alice, server, nullptr) || !Join(bob, server, &alice)) {
        std::fprintf(stderr, "net latency: the clients could not join\n");
        return 1;
    }
    const uint16_t aliceId = bob.events.joinedId;
    alice.client.SelectModel(0);

    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(sends));
    int lost = 0;
    int changed = 0;
    const Quaternion orientation {0.5f, 0.5f, 0.5f, 0.5f};
    for (int i = 0; i < sends; ++i) {
        const Vector3 centre {0.01f * static_cast<float>(i), 0.5f, -0.25f};
        const Vector3 position {static_cast<float>(i) * 1.375f, 2.0f + static_cast<float>(i % 7), -static_cast<float>(i)};
        alice.now += 1.0;  // past the update interval: every call sends
        const double senderTime = alice.now;
        const auto sent = Clock::now();
        alice.client.SendPosition(centre, orientation, position);
        bool arrived = false;
        while (Clock::now() - sent < std::chrono::milliseconds(500)) {
            server.Pump();
            bob.Pump();
            const ClientThing* thing = bob.client.GetThing(aliceId);
            if (thing != nullptr && thing->updated != 0 && thing->senderTime == senderTime) {
                arrived = true;
                latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                if (std::memcmp(&thing->position, &position, sizeof position) != 0 ||
                    std::memcmp(&thing->centreOfGravity, &centre, sizeof centre) != 0 ||
                    std::memcmp(&thing->orientation, &orientation, sizeof orientation) != 0)
                    ++changed;
                break;
            }
        }
        if (!arrived) ++lost;
        alice.Pump();
    }
    alice.connection->Shutdown();
    bob.connection->Shutdown();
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
        std::printf("net latency: %d positions arrived changed\n", changed);
        return 1;
    }
    return lost * 10 > sends ? 1 : 0;
}
