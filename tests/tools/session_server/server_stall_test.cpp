// The session server's loop on a fake network and a fake clock: when its process stops for
// a while and runs again, what a busy pilot sent meanwhile arrives at once, and is relayed
// whole, without the pilot being taken for a flooder.

#include "tests/net/fake_network_host.h"
#include "tools/session_server/session_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SessionServerStall, ABusyPilotsBacklogAfterAStallIsRelayedWhole) {
    FakeNetwork net;
    double now = 100.0;
    std::vector<std::string> lines;
    SessionServer server([&](const std::string& line) { lines.push_back(line); }, net.Factory(), [&] { return now; });
    SessionServerConfig config;
    config.updateIntervalMs = 150;
    config.maxParticipants = 4;
    std::string error;
    ASSERT_TRUE(server.Start(config, NetAddress {LoopbackIpv4(), 0}, error)) << error;
    for (uint32_t peer : {1u, 2u}) {
        net.events->HostConnected(peer);
        ClientLoginData login;
        login.name = peer == 1 ? "alice" : "bob";
        const Packet packet = EncodeClientLogin(login);
        net.events->HostReceived(peer, packet.data(), packet.size(), true);
    }
    server.Pump();
    ASSERT_EQ(server.Server().ParticipantsAdmitted(), 2);

    const float scale[3] = {1.0f, 2.0f, 3.0f};
    const Packet part = EncodePartVector(NetPacketType::GameMessage, kAllParticipants, GameMessageKind::PartVectorFirst,
                                         0, scale, 1);
    auto arrive = [&](int count) {
        for (int i = 0; i < count; ++i) net.events->HostReceived(1, part.data(), part.size(), true);
    };
    // Alice sends the most a pilot sends, 140 messages an interval, the loop passing each
    // interval.
    constexpr int kBusy = 140;
    constexpr int kIntervals = 14;
    for (int k = 0; k < kIntervals; ++k) {
        now += 0.15;
        arrive(kBusy);
        server.Pump();
    }
    // The server's process is stopped for 5 s; then her messages of those 5 s arrive at once.
    now += 5.0;
    constexpr int kBacklog = static_cast<int>(5.0 / 0.15) * kBusy;
    for (int handed = 0; handed < kBacklog; handed += 420) {
        arrive(std::min(420, kBacklog - handed));
        server.Pump();
    }
    size_t relayed = 0;
    for (const FakeNetwork::Sent& sent : net.sent)
        if (sent.peer == 2 && sent.bytes.size() == part.size() && sent.bytes[0] == 4) ++relayed;
    EXPECT_EQ(relayed, static_cast<size_t>(kIntervals * kBusy + kBacklog));
    EXPECT_TRUE(net.disconnects.empty());
    EXPECT_EQ(server.Server().ParticipantsAdmitted(), 2);
    for (const std::string& line : lines) EXPECT_EQ(line.find("budget"), std::string::npos) << line;
}
