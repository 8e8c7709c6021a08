// volserve as a process against hostile peers written from the protocol tables alone, seen
// from outside: an eavesdropper in a passworded session reads nothing, connections that
// never log in cannot lock pilots out, nor can machines that keep reconnecting (from one
// address or from many), and thousands of joins leave every participant addressable. Each
// waits on what it checks (a packet, a closed connection, a pilot's events), never on time.
// Peers on other loopback addresses (127.x.y.z) are other machines to the server.

#include "net/maze_server.h"
#include "net/pending_admissions.h"
#include "tests/tools/session_server/raw_peer.h"
#include "tests/tools/session_server/reconnecting_machine.h"
#include "tests/tools/session_server/volserve_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
    // More peers that never log in than the server has places, each from a machine of its
    // own: they take no place, so none of them is told that the server is full.
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < players + 4; ++i) idle.push_back(Connect(Address(("127.0.1." + std::to_string(i + 1)).c_str()).ipv4));
    for (auto& peer : idle) EXPECT_EQ(peer->ServerFull(), 0);
    // Pilots take every place meanwhile.
    for (int i = 0; i < players; ++i) {
        Pilot& pilot = AddPilot("pilot" + std::to_string(i));
        Join(pilot);
        EXPECT_EQ(pilot.events.logins[0].versionAccepted, 1u);
        EXPECT_EQ(pilot.events.full, 0);
    }
    // The next one is told that the server is full, and its connection is closed.
    std::unique_ptr<RawPeer> carol = Connect(Address("127.0.1.100").ipv4);
    EXPECT_EQ(carol->ServerFull(), 1);
    ASSERT_TRUE(WaitFor([] {}, [&] { return carol->Disconnected(); }, 30.0));
    EXPECT_EQ(carol->DisconnectData(), CMazeServer::kRejectServerFull);
    // The silent ones miss the login deadline.
    for (auto& peer : idle) {
        ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return peer->Disconnected(); }, kPastTheDeadline));
        EXPECT_EQ(peer->DisconnectData(), CMazeServer::kRejectNoLogin);
    }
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

// Places are for pilots: machines that keep reconnecting (as fast as their connections are
// ended) from addresses of their own hold connections that never log in, while pilots from
// 127.0.0.1 try again and again to take a free place, one at a time or two at once (two
// simulators behind one address). Each pilot of each try is admitted. The figures (pilots
// admitted) are printed.
TEST_F(HostileVolserve, MachinesThatKeepReconnectingNeverKeepAPilotOutOfAFreePlace) {
    const struct {
        const char* name;
        int places;
        int flying;
        int machines;  // on 127.0.3.1, 127.0.3.2, ...
        int pilotsAtOnce;
        int percentAdmitted;  // at least
    } cases[] = {
        {"2 of 4 places flying, one machine", 4, 2, 1, 1, 100},
        {"30 of 32 places flying, one machine", 32, 30, 1, 1, 100},
        {"an empty 32-place server, 16 machines", 32, 0, 16, 1, 100},
        // More machines than the server's connections beyond its players held before: each
        // holding a single waiting connection, none of them gave way.
        {"2 of 4 places flying, 16 machines", 4, 2, 16, 1, 90},
        {"an empty 32-place server, 48 machines", 32, 0, 48, 1, 90},
        // Two pilots behind one address hold two waiting connections for a moment, as many as
        // any machine holds.
        {"an empty 32-place server, 16 machines, two pilots at once", 32, 0, 16, 2, 100},
    };
    constexpr int kTries = 10;
    constexpr int kConnectionsPerMachine = 12;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pilots.clear();
        if (run) {
            run->Stop();
            EXPECT_EQ(run->Join().status, 0);
        }
        Start(c.places);
        std::vector<Pilot*> flying;
        for (int i = 0; i < c.flying; ++i) {
            flying.push_back(&AddPilot("flyer" + std::to_string(i)));
            Join(*flying.back());
            ASSERT_FALSE(flying.back()->events.logins.empty());
        }
        std::vector<std::unique_ptr<ReconnectingMachine>> machines;
        for (int m = 0; m < c.machines; ++m) {
            machines.push_back(std::make_unique<ReconnectingMachine>(
                Address(("127.0.3." + std::to_string(m + 1)).c_str()).ipv4, port, kConnectionsPerMachine, 600.0));
            ASSERT_TRUE(machines.back()->Running());
        }
        // The machines have run a whole login deadline: some of their connections waited it
        // out (where the server's connections run short, a machine may have none).
        ASSERT_TRUE(WaitFor([&] { Step(); },
                            [&] {
                                for (auto& machine : machines)
                                    if (machine->EndedWith(CMazeServer::kRejectNoLogin) > 0) return true;
                                return false;
                            },
                            kPastTheDeadline));
        int admitted = 0, toldFull = 0;
        for (int t = 0; t < kTries; ++t) {
            std::vector<Pilot*> trying;
            for (int p = 0; p < c.pilotsAtOnce; ++p) {
                trying.push_back(&AddPilot("dave" + std::to_string(t) + "_" + std::to_string(p)));
                ASSERT_EQ(trying.back()->connection->Init(), kNetOk);
                ASSERT_EQ(trying.back()->connection->StartHostSearch(false, true, "127.0.0.1"), kNetOk);
            }
            const double deadline = Seconds() + CMazeServer::kLoginDeadlineSeconds;
            auto left = [&] { return std::max(0.0, deadline - Seconds()); };
            std::vector<bool> connected(trying.size(), false);
            auto answered = [](Pilot* p) { return !p->events.logins.empty() || p->events.full > 0; };
            WaitFor([&] { Step(); },
                    [&] {
                        bool all = true;
                        for (size_t p = 0; p < trying.size(); ++p) {
                            if (!connected[p]) connected[p] = trying[p]->connection->ConnectToFoundHost() == 1;
                            all = all && connected[p] && answered(trying[p]);
                        }
                        return all;
                    },
                    left());
            int in = 0;
            for (Pilot* p : trying) {
                in += !p->events.logins.empty() && p->events.logins[0].versionAccepted == 1u ? 1 : 0;
                toldFull += p->events.full > 0 ? 1 : 0;
            }
            admitted += in;
            // The try ends; a flyer sees its pilots leave before the next begins.
            const size_t leftBefore = flying.empty() ? 0 : flying[0]->events.left.size();
            for (Pilot* p : trying)
                pilots.erase(std::find_if(pilots.begin(), pilots.end(), [&](auto& q) { return q.get() == p; }));
            if (in > 0 && !flying.empty()) {
                ASSERT_TRUE(WaitFor([&] { Step(); },
                                    [&] { return flying[0]->events.left.size() >= leftBefore + static_cast<size_t>(in); },
                                    30.0));
            }
        }
        const int pilotTries = kTries * c.pilotsAtOnce;
        std::printf("[ figures  ] %s: admitted %d of %d pilots (told the server is full: %d)\n", c.name, admitted,
                    pilotTries, toldFull);
        EXPECT_GE(admitted * 100, pilotTries * c.percentAdmitted);
    }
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
