// The server host with the session server, over a network host without a network (the test
// plays its network thread): one address holds only a few connections that are not yet
// admitted, more from it are refused at once and never reach the server, and an admitted or
// ended connection makes room again, while other addresses are unaffected; where waiting
// connections hold the room a newcomer needs, one of them gives way.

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
    CServerHost host {net.Factory(), [this] { return now; }};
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

// Machines on sixteen addresses hold every record of the server (and every connection of the
// host) with connections that never log in: one of them gives way to a pilot from elsewhere,
// first to let the pilot's connection be made, then for the pilot's record.
TEST_F(ServerHostAdmissions, MachinesOnManyAddressesGiveWayToAPilotFromElsewhere) {
    auto machineAt = [](int i) { return NetAddress {0x0003007Fu | static_cast<uint32_t>(i + 1) << 24, 40000}; };
    uint32_t peer = 1;
    for (int i = 0; i < CMazeServer::kMaxParticipants / 2; ++i) {
        ASSERT_TRUE(Arrive(peer++, machineAt(i)));
        ASSERT_TRUE(Arrive(peer++, machineAt(i)));
    }
    host.Pump(server);
    ASSERT_EQ(server.ParticipantsConnected(), CMazeServer::kMaxParticipants);
    // The host finds no free connection for the pilot: a machine's longest-waiting one ends.
    uint32_t value = 0;
    EXPECT_EQ(net.events->HostNeedsRoom(elsewhere, value), 1u);
    EXPECT_EQ(value, PendingAdmissions::kRefusalReason);
    net.events->HostDisconnected(1, value);
    // A machine that holds one connection less makes no room for itself.
    EXPECT_EQ(net.events->HostNeedsRoom(machineAt(0), value), 0u);
    // The pilot's connection takes the record that the connection which gave way left.
    ASSERT_TRUE(Arrive(100, elsewhere));
    host.Pump(server);
    EXPECT_TRUE(server.ParticipantIdOf(100).has_value());
    EXPECT_TRUE(net.disconnects.empty());
    LogIn(100, "pilot");
    host.Pump(server);
    EXPECT_EQ(server.ParticipantsAdmitted(), 1);
    // Every record is held again. The next pilot waits for its login without one, and its
    // login takes the record of the longest-waiting connection, which waits on: nobody's
    // connection ends.
    ASSERT_TRUE(Arrive(101, NetAddress {0x6400007Fu, 40002}));  // 127.0.0.100
    host.Pump(server);
    EXPECT_FALSE(server.ParticipantIdOf(101).has_value());
    LogIn(101, "pilot2");
    host.Pump(server);
    EXPECT_EQ(server.ParticipantsAdmitted(), 2);
    EXPECT_TRUE(server.ParticipantIdOf(101).has_value());
    EXPECT_FALSE(server.ParticipantIdOf(2).has_value());
    EXPECT_TRUE(net.disconnects.empty());
}

// Machines spread over more addresses than the host holds connections hold one each, and
// none of them holds more than a pilot's address would: a connection gives way to the pilot
// once it has waited longer than a pilot takes to log in, but never to a newcomer of an
// address that already holds one, and a pilot who logged in never gives way.
TEST_F(ServerHostAdmissions, AConnectionThatOutlivedAPilotsLoginGivesWayWhateverItsAddressHolds) {
    auto machineAt = [](int i) { return NetAddress {0x0003007Fu | static_cast<uint32_t>(i + 1) << 24, 40000}; };
    ASSERT_TRUE(Arrive(1, elsewhere));
    LogIn(1, "pilot");
    host.Pump(server);
    ASSERT_EQ(server.ParticipantsAdmitted(), 1);
    for (int i = 0; i < 48; ++i) {
        ASSERT_TRUE(Arrive(static_cast<uint32_t>(10 + i), machineAt(i)));
        now += 0.01;
    }
    host.Pump(server);
    uint32_t value = 0;
    const NetAddress pilot2 {0x6400007Fu, 40002};  // 127.0.0.100
    EXPECT_EQ(net.events->HostNeedsRoom(pilot2, value), 0u) << "every connection is younger than a pilot's login";
    now += PendingAdmissions::kPilotLoginSeconds;
    EXPECT_EQ(net.events->HostNeedsRoom(pilot2, value), 10u);
    EXPECT_EQ(value, PendingAdmissions::kRefusalReason);
    EXPECT_EQ(net.events->HostNeedsRoom(machineAt(0), value), 0u) << "the machine's address holds one already";
    net.events->HostDisconnected(10, value);
    now += 60.0;
    ASSERT_TRUE(Arrive(100, pilot2));
    // Newcomers from ever new addresses, each let in where the one named gave way (as the
    // network host does): every machine's connection gives way, longest-waiting first, but
    // never the connection of the pilot on 127.0.0.1, who flies, however long it has been
    // there, nor that of the pilot just arrived, who has not outlived a pilot's login.
    std::vector<uint32_t> gaveWay;
    for (uint32_t i = 0; i < 100; ++i) {
        const uint32_t named = net.events->HostNeedsRoom(NetAddress {0x0004007Fu | (i + 1) << 24, 40003}, value);
        if (named == 0) break;
        gaveWay.push_back(named);
        net.events->HostDisconnected(named, value);
    }
    std::vector<uint32_t> machines;
    for (uint32_t peer = 11; peer < 58; ++peer) machines.push_back(peer);
    EXPECT_EQ(gaveWay, machines);
    host.Pump(server);
    EXPECT_EQ(server.ParticipantsAdmitted(), 1);
    EXPECT_TRUE(server.ParticipantIdOf(1).has_value());
    EXPECT_TRUE(server.ParticipantIdOf(100).has_value());
    // Once it has outlived a pilot's login without logging in, the newest gives way too.
    now += PendingAdmissions::kPilotLoginSeconds + 1.0;
    EXPECT_EQ(net.events->HostNeedsRoom(NetAddress {0x6600007Fu, 40004}, value), 100u);
}

TEST_F(ServerHostAdmissions, AStartCountsAfresh) {
    EXPECT_TRUE(Arrive(1, machine));
    EXPECT_TRUE(Arrive(2, machine));
    EXPECT_FALSE(Arrive(3, machine));
    std::string error;
    ASSERT_TRUE(host.Start(ServerHostOptions {}, error)) << error;
    EXPECT_TRUE(Arrive(4, machine));
}
