// The server host with the session server, over a network host without a network (the test
// plays its network thread): one address holds only a few connections that are not yet
// admitted, more from it are refused at once and never reach the server, and an admitted or
// ended connection makes room again, while other addresses are unaffected.

#include "fake_network_host.h"
#include "net/maze_server.h"
#include "net/pending_admissions.h"
#include "net/server_host.h"

#include <gtest/gtest.h>

namespace {

class ServerHostAdmissions : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ServerHostOptions options;
        ASSERT_TRUE(host.Start(options, error)) << error;
        server.SetOutbound(&host);
    }
    void TearDown() override { server.SetOutbound(nullptr); }

    // A peer's connection is established from the address: true when the host takes it
    // (HostConnected follows, as the network host does).
    bool Arrive(uint32_t peer, const NetAddress& from) {
        const uint32_t refusal = net.events->HostIncoming(peer, from);
        if (refusal != 0) {
            EXPECT_EQ(refusal, PendingAdmissions::kRefusalReason);
            return false;
        }
        net.events->HostConnected(peer);
        return true;
    }
    void LogIn(uint32_t peer, const std::string& name) {
        ClientLoginData login;
        login.clientVersion = kClientVersion;
        login.name = name;
        const Packet packet = EncodeClientLogin(login);
        net.events->HostReceived(peer, packet.data(), packet.size(), true);
    }

    const NetAddress machine {0x0200007Fu, 40000};  // 127.0.0.2
    const NetAddress elsewhere {0x0100007Fu, 40001};  // 127.0.0.1
    FakeNetwork net;
    CServerHost host {net.Factory()};
    double now = 0.0;
    CMazeServer server {nullptr, [this] { return now; }};
};

}  // namespace

TEST_F(ServerHostAdmissions, OneAddressHoldsOnlyAFewConnectionsThatAreNotAdmitted) {
    EXPECT_EQ(net.options.maxHandshakesPerAddress, 2u);
    static_assert(PendingAdmissions::kMaxPerAddress == 2, "the peers below are written for 2");
    // The machine's first two are taken, the rest refused before the server hears of them.
    EXPECT_TRUE(Arrive(1, machine));
    EXPECT_TRUE(Arrive(2, machine));
    EXPECT_FALSE(Arrive(3, machine));
    EXPECT_FALSE(Arrive(4, machine));
    // Another address is unaffected.
    EXPECT_TRUE(Arrive(5, elsewhere));
    EXPECT_TRUE(Arrive(6, elsewhere));
    host.Pump(server);
    EXPECT_EQ(server.ParticipantsConnected(), 4);
    for (uint32_t peer : {1u, 2u, 5u, 6u}) EXPECT_TRUE(server.ParticipantIdOf(peer).has_value()) << peer;
    for (uint32_t peer : {3u, 4u}) EXPECT_FALSE(server.ParticipantIdOf(peer).has_value()) << peer;

    // Once the server admits one of the machine's connections, it counts no more.
    LogIn(1, "pilot");
    host.Pump(server);
    ASSERT_EQ(server.ParticipantsAdmitted(), 1);
    EXPECT_TRUE(Arrive(7, machine));
    EXPECT_FALSE(Arrive(8, machine));
    // A connection that ends makes room too.
    net.events->HostDisconnected(2, 0);
    host.Pump(server);
    EXPECT_TRUE(Arrive(9, machine));
    EXPECT_FALSE(Arrive(10, machine));
    // The login deadline closes the silent ones; they count until their connections end.
    now += CMazeServer::kLoginDeadlineSeconds;
    host.Pump(server);
    server.Upkeep();
    EXPECT_FALSE(Arrive(11, machine));
    net.events->HostDisconnected(7, CMazeServer::kRejectNoLogin);
    net.events->HostDisconnected(9, CMazeServer::kRejectNoLogin);
    EXPECT_TRUE(Arrive(12, machine));
    EXPECT_TRUE(Arrive(13, machine));
    EXPECT_FALSE(Arrive(14, machine));
}

TEST_F(ServerHostAdmissions, AStartCountsAfresh) {
    EXPECT_TRUE(Arrive(1, machine));
    EXPECT_TRUE(Arrive(2, machine));
    EXPECT_FALSE(Arrive(3, machine));
    std::string error;
    ASSERT_TRUE(host.Start(ServerHostOptions {}, error)) << error;
    EXPECT_TRUE(Arrive(4, machine));
}
