// volserve as a process against hostile peers written from the protocol tables alone, seen
// from outside: an eavesdropper in a passworded session reads nothing, connections that
// never log in cannot lock pilots out, nor can one machine that keeps reconnecting, and
// thousands of joins leave every participant addressable. Each waits on what it checks (a
// packet, a closed connection, a pilot's events), never on time. Peers on other loopback
// addresses (127.x.y.z) are other machines to the server.

#include "net/maze_server.h"
#include "net/pending_admissions.h"
#include "tests/tools/session_server/raw_peer.h"
#include "tests/tools/session_server/reconnecting_machine.h"
#include "tests/tools/session_server/volserve_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace pilot_test;

namespace {

// volserve's own login deadline, with room for a busy machine.
constexpr double kPastTheDeadline = 40.0;

class HostileVolserve : public VolserveSession {
protected:
    void Start(int players, const std::string& flyerPassword = "") {
        StartWith("[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=" + std::to_string(players) +
                  "\r\nPlayerPassword=" + flyerPassword + "\r\n");
    }
    std::unique_ptr<RawPeer> Connect(uint32_t from = LoopbackIpv4()) {
        auto peer = std::make_unique<RawPeer>();
        EXPECT_TRUE(peer->Open(port, from));
        EXPECT_TRUE(WaitFor([] {}, [&] { return peer->ReceivedCount() >= 1; }, 30.0));
        return peer;
    }
};

}  // namespace

TEST_F(HostileVolserve, AnEavesdropperThatNeverLogsInReadsNothingOfAPasswordedSession) {
    Start(4, "club");
    std::unique_ptr<RawPeer> eve = Connect();
    Pilot& alice = AddPilot("alice", "club");
    Pilot& bob = AddPilot("bob", "club");
    Join(alice);
    Join(bob);
    alice.client.SelectModel(0);
    alice.client.SendPosition({0, 0, 0}, {0, 0, 0, 1}, {1, 2, 3});
    alice.client.SendChat("meet at the field");
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !bob.events.chat.empty() && bob.events.chat.back() == "alice:meet at the field"; }, 30.0));
    // Everything sent to the eavesdropper arrives before its connection ends, and it ends at
    // the login deadline: by then it has had the configuration and nothing else.
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return eve->Disconnected(); }, kPastTheDeadline));
    EXPECT_EQ(eve->DisconnectData(), CMazeServer::kRejectNoLogin);
    const std::vector<Packet> got = eve->Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), kServerConfigSize);
    EXPECT_EQ(eve->ServerFull(), 0);
}

TEST_F(HostileVolserve, ConnectionsThatNeverLogInCannotLockPilotsOut) {
    const int players = 4;
    Start(players);
    // Every record taken by peers that never log in, each from a machine of its own, and
    // more of them told that the server is full.
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < players + 4; ++i) idle.push_back(Connect(Address(("127.0.1." + std::to_string(i + 1)).c_str()).ipv4));
    int full = 0;
    for (auto& peer : idle) full += peer->ServerFull() == 1 ? 1 : 0;
    EXPECT_EQ(full, 4);
    // The ones told that the server is full are closed.
    for (auto& peer : idle)
        if (peer->ServerFull() == 1) {
            ASSERT_TRUE(WaitFor([] {}, [&] { return peer->Disconnected(); }, 30.0));
            EXPECT_EQ(peer->DisconnectData(), CMazeServer::kRejectServerFull);
        }
    // A pilot who tries now is told that the server is full.
    std::unique_ptr<RawPeer> carol = Connect(Address("127.0.1.100").ipv4);
    EXPECT_EQ(carol->ServerFull(), 1);
    ASSERT_TRUE(WaitFor([] {}, [&] { return carol->Disconnected(); }, 30.0));
    // The silent ones miss the login deadline, and the next pilot flies.
    for (auto& peer : idle) ASSERT_TRUE(WaitFor([] {}, [&] { return peer->Disconnected(); }, kPastTheDeadline));
    Pilot& dave = AddPilot("dave");
    Join(dave);
    EXPECT_EQ(dave.events.logins[0].versionAccepted, 1u);
}

TEST_F(HostileVolserve, AfterThousandsOfJoinsAPilotWhoJoinsSeesTheAircraftAlreadyFlying) {
    Start(32);
    Pilot& alice = AddPilot("alice");
    Join(alice);
    alice.client.SelectModel(0);
    // Peers that reconnect over and over, many connections at a time (from as many
    // machines: one machine holds only a few connections that are not admitted).
    constexpr int kJoins = 2100;
    constexpr int kAtATime = 30;
    std::vector<std::unique_ptr<RawPeer>> peers(kAtATime);
    for (int i = 0; i < kAtATime; ++i) {
        peers[i] = std::make_unique<RawPeer>();
        ASSERT_TRUE(peers[i]->Open(port, Address(("127.0.2." + std::to_string(i + 1)).c_str()).ipv4));
    }
    for (int joined = 0; joined < kJoins; joined += kAtATime) {
        if (joined > 0) {
            for (auto& peer : peers) ASSERT_TRUE(peer->Reconnect());
        }
        for (auto& peer : peers) ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return peer->ReceivedCount() >= 1; }, 30.0));
        for (auto& peer : peers) peer->Disconnect();
        for (auto& peer : peers) ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return peer->Disconnected(); }, 30.0));
    }
    // Bob joins: Alice answers his join with her full state, addressed to him alone.
    Pilot& bob = AddPilot("bob");
    Join(bob);
    ASSERT_FALSE(bob.events.logins.empty());
    EXPECT_GT(bob.events.logins[0].participantId, 0u);
    EXPECT_LE(bob.events.logins[0].participantId, 0xFFFFu);
    EXPECT_NE(bob.events.logins[0].participantId, kAllParticipants);
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !bob.events.choices.empty(); }, 30.0));
    EXPECT_EQ(bob.events.choices[0].second, 0u);
}

TEST_F(HostileVolserve, AMachineThatKeepsReconnectingLeavesAPilotFromElsewhereRoomToFly) {
    const int players = 4;
    Start(players);
    // One machine with many more connections than the server has places, each reopened as
    // soon as the server ends it.
    constexpr int kConnections = 36;
    ReconnectingMachine machine(Address("127.0.0.2").ipv4, port, kConnections, 120.0);
    ASSERT_TRUE(machine.Running());
    ASSERT_TRUE(WaitFor([] {}, [&] { return machine.Established() > static_cast<uint64_t>(players + 4); }, 30.0));
    // A pilot on another machine is admitted within one login deadline.
    Pilot& pilot = AddPilot("dave");
    ASSERT_EQ(pilot.connection->Init(), kNetOk);
    ASSERT_EQ(pilot.connection->StartHostSearch(false, true, "127.0.0.1"), kNetOk);
    const double start = Seconds();
    const double deadline = start + CMazeServer::kLoginDeadlineSeconds;
    auto left = [&] { return std::max(0.0, deadline - Seconds()); };
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return pilot.connection->ConnectToFoundHost() == 1; }, left()))
        << "no connection within the login deadline";
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !pilot.events.logins.empty() || pilot.events.full > 0; }, left()))
        << "no login answer within the login deadline";
    EXPECT_EQ(pilot.events.full, 0);
    ASSERT_FALSE(pilot.events.logins.empty());
    EXPECT_EQ(pilot.events.logins[0].versionAccepted, 1u);
    EXPECT_NE(pilot.events.logins[0].participantId, 0u);
    // The machine's connections beyond its few were refused at once, and it kept trying.
    EXPECT_GT(machine.EndedWith(PendingAdmissions::kRefusalReason), 0u);
    EXPECT_GT(machine.Opened(), static_cast<uint64_t>(kConnections));
}

// A login name with a line end in it would show to every pilot as a line of its own: the
// peer is refused with no reply and a reason of its own (not "out of date"), and the pilots
// hear only of the next pilot who joins.
TEST_F(HostileVolserve, ALoginNameWithALineEndIsRefused) {
    Start(4);
    Pilot& alice = AddPilot("alice");
    Join(alice);
    std::unique_ptr<RawPeer> mallory = Connect();
    ClientLoginData login;
    login.name = "bo\nb";
    mallory->Send(EncodeClientLogin(login));
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return mallory->Disconnected(); }, 30.0));
    EXPECT_EQ(mallory->DisconnectData(), CMazeServer::kRejectBadName);
    EXPECT_EQ(mallory->Received().size(), 1u);  // the configuration alone
    Pilot& carol = AddPilot("carol");
    Join(carol);
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !alice.events.joined.empty(); }, 30.0));
    ASSERT_EQ(alice.events.joined.size(), 1u);
    EXPECT_EQ(alice.events.joined[0].second, "carol");
}
