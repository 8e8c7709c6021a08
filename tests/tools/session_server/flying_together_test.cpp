// Two pilots and the session server in one process over ENet on the loopback network:
// search, connect, login with the session description, join lines, aircraft choice,
// positions arriving bit-exact, chat, the full state on request, leaving, and a client the
// server refuses as out of date (lost session, reason 1).

#include "tests/tools/session_server/pilot.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pilot_test;

namespace {

class FlyingTogether : public ::testing::Test {
protected:
    void SetUp() override {
        config.updateIntervalMs = 120;
        config.maxParticipants = 4;
        config.session.scenery = "default.sce";
        config.session.aircraft = {"trainer.3dm", "glider.3dm"};
        config.sessionBlock = EncodeSessionBlock(config.session);
        std::string error;
        // Every interface (so that the loopback broadcast arrives), any free port.
        ASSERT_TRUE(server.Start(config, NetAddress {0, 0}, error)) << error;
        port = server.Address().port;
        alice = std::make_unique<Pilot>("alice", "", port);
        bob = std::make_unique<Pilot>("bob", "", port);
    }

    void Step() {
        server.Pump();
        for (Pilot* p : {alice.get(), bob.get()})
            if (p) p->Pump();
    }

    // Searches on the local network, connects and waits for the login's answer.
    void Join(Pilot& pilot) {
        ASSERT_EQ(pilot.connection->Init(), kNetOk);
        ASSERT_EQ(pilot.connection->StartHostSearch(true, false, ""), kNetOk);
        ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return pilot.connection->FoundHostCount() > 0; }));
        ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return pilot.connection->ConnectToFoundHost() == 1; }));
        ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !pilot.events.logins.empty(); }));
    }

    uint16_t IdOf(Pilot& pilot, const std::string& name) {
        for (const auto& [id, joined] : pilot.events.joined)
            if (joined == name) return id;
        return 0;
    }

    SessionServerConfig config;
    std::vector<std::string> serverLines;
    SessionServer server {[this](const std::string& line) { serverLines.push_back(line); }};
    uint16_t port = 0;
    std::unique_ptr<Pilot> alice, bob;
};

bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(FlyingTogether, TwoPilotsSeeEachOtherChatAndLeave) {
    Join(*alice);
    ASSERT_FALSE(HasFailure());
    // The login: the server's configuration, the session description, flyer rights.
    EXPECT_EQ(alice->client.Config().updateIntervalMs, 120);
    EXPECT_TRUE(alice->Logged("Connecting to local server (searches the local subnet)"));
    EXPECT_TRUE(alice->Logged("Got MazeServer config settings"));
    EXPECT_TRUE(alice->Logged("UpdateRate=120ms Timeout=150"));
    ASSERT_EQ(alice->events.logins.size(), 1u);
    EXPECT_TRUE(alice->events.mayFly[0]);
    EXPECT_EQ(alice->events.logins[0].sessionBlock, config.sessionBlock);
    EXPECT_TRUE(Has(serverLines, "alice has been admitted as a Flyer."));

    Join(*bob);
    ASSERT_FALSE(HasFailure());
    // Join lines both ways.
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !alice->events.chat.empty() && !bob->events.chat.empty(); }));
    EXPECT_EQ(alice->events.chat.front(), "Player bob has Joined.");
    EXPECT_EQ(bob->events.chat.front(), "Player alice has Joined.");
    const uint16_t aliceId = IdOf(*bob, "alice");
    const uint16_t bobId = IdOf(*alice, "bob");
    ASSERT_NE(aliceId, 0);
    ASSERT_NE(bobId, 0);
    EXPECT_NE(aliceId, bobId);

    // Alice picks the second aircraft and flies: bob's slot gets her position bit-exact.
    alice->client.SelectModel(1);
    const Vector3 centre {0.125f, -0.0625f, 0.3f};
    const Quaternion orientation {0.5f, 0.5f, 0.5f, 0.5f};
    const Vector3 position {12.345678f, 0.2f, -98.7654321f};
    alice->now = 200.0;
    alice->client.SendPosition(centre, orientation, position);
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] {
        const ClientThing* thing = bob->client.GetThing(aliceId);
        return thing != nullptr && thing->updated != 0;
    }));
    ASSERT_EQ(bob->events.choices.size(), 1u);
    EXPECT_EQ(bob->events.choices[0], std::make_pair(aliceId, 1u));
    const ClientThing& seen = *bob->client.GetThing(aliceId);
    EXPECT_EQ(std::memcmp(&seen.centreOfGravity, &centre, sizeof centre), 0);
    EXPECT_EQ(std::memcmp(&seen.orientation, &orientation, sizeof orientation), 0);
    EXPECT_EQ(std::memcmp(&seen.position, &position, sizeof position), 0);
    EXPECT_EQ(seen.senderTime, 200.0);
    ASSERT_NE(bob->client.FindSlot(aliceId), nullptr);
    EXPECT_EQ(bob->client.FindSlot(aliceId)->active, 1);

    // Chat.
    alice->client.SendChat("hello bob");
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return bob->events.chat.back() == "alice:hello bob"; }));

    // Bob asks for alice's full state: her choice and position come again.
    bob->client.RequestFullState(aliceId);
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return bob->events.choices.size() == 2; }));
    EXPECT_EQ(bob->events.choices[1], std::make_pair(aliceId, 1u));
    // The choice restarts the slot's count; the position of the full state follows it.
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return bob->client.GetThing(aliceId)->updated != 0; }));
    EXPECT_EQ(bob->client.GetThing(aliceId)->updateCount, 1);
    EXPECT_EQ(std::memcmp(&bob->client.GetThing(aliceId)->position, &position, sizeof position), 0);
    // Bob has chosen nothing: alice never gets a choice of his.
    EXPECT_TRUE(alice->events.choices.empty());

    // Alice leaves: bob hears it and her slot is free.
    alice->connection->Shutdown();
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !bob->events.left.empty(); }));
    EXPECT_EQ(bob->events.left[0], std::make_pair(aliceId, std::string("alice")));
    EXPECT_EQ(bob->events.chat.back(), "Player alice has Left.");
    EXPECT_EQ(bob->client.GetThing(aliceId), nullptr);
    EXPECT_TRUE(Has(serverLines, "Players connected = 1"));
    EXPECT_FALSE(bob->connection->IsSessionLost());
}

TEST_F(FlyingTogether, AnOutOfDateClientLosesItsSessionWithReasonOne) {
    // A client that logs in with another version.
    struct Recorder : INetClient {
        std::vector<uint32_t> lost;
        int PacketReceived(uint32_t, const uint8_t*, size_t) override { return 0; }
        void SessionLost(uint32_t reason) override { lost.push_back(reason); }
    } recorder;
    PacketQueue queue;
    ConnectionOptions options;
    options.sessionPort = port;
    CDPlay8Client old(queue, nullptr, Seconds, options);
    old.SetOwner(&recorder);
    ASSERT_EQ(old.Init(), kNetOk);
    ASSERT_EQ(old.StartHostSearch(false, true, "127.0.0.1"), kNetOk);
    ASSERT_TRUE(WaitFor([&] { Step(); old.Pump(); }, [&] { return old.ConnectToFoundHost() == 1; }));
    ClientLoginData login;
    login.clientVersion = 199;
    login.name = "oldie";
    const Packet packet = EncodeClientLogin(login);
    old.Send(packet.data(), packet.size(), true, 0);
    ASSERT_TRUE(WaitFor([&] { Step(); old.Pump(); }, [&] { return !recorder.lost.empty(); }));
    EXPECT_EQ(recorder.lost[0], kLostReasonOutOfDate);
    EXPECT_TRUE(old.IsSessionLost());
    EXPECT_EQ(old.LostReason(), 1u);
    EXPECT_TRUE(Has(serverLines, "Client version=199 (Rejected)"));
    EXPECT_TRUE(Has(serverLines, "Rejecting client"));
}

TEST_F(FlyingTogether, PasswordsAndTheNumberOfPlayersAreTheServers) {
    server.Stop();
    config.maxParticipants = 1;
    config.flyerPassword = "fly";
    config.spectatorPassword = "look";
    std::string error;
    ASSERT_TRUE(server.Start(config, NetAddress {Address("127.0.0.1").ipv4, 0}, error)) << error;
    port = server.Address().port;

    // A spectator's password admits a spectator.
    alice = std::make_unique<Pilot>("alice", "look", port);
    ASSERT_EQ(alice->connection->Init(), kNetOk);
    ASSERT_EQ(alice->connection->StartHostSearch(false, true, "127.0.0.1"), kNetOk);
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return alice->connection->ConnectToFoundHost() == 1; }));
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !alice->events.logins.empty(); }));
    EXPECT_FALSE(alice->events.mayFly[0]);
    EXPECT_TRUE(Has(serverLines, "alice has been admitted as a Spectator."));

    // One player only: the next one hears that the server is full.
    bob = std::make_unique<Pilot>("bob", "fly", port);
    ASSERT_EQ(bob->connection->Init(), kNetOk);
    ASSERT_EQ(bob->connection->StartHostSearch(false, true, "127.0.0.1"), kNetOk);
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return bob->connection->ConnectToFoundHost() == 1; }));
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return bob->events.full == 1; }));
    EXPECT_TRUE(Has(serverLines, "ERROR! Maximum Players Exceeded!"));

    // A wrong password admits to nothing: refused with its own reason.
    alice.reset();
    bob.reset();
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return server.Server().ParticipantsConnected() == 0; }));
    Pilot carol("carol", "guess", port);
    ASSERT_EQ(carol.connection->Init(), kNetOk);
    ASSERT_EQ(carol.connection->StartHostSearch(false, true, "127.0.0.1"), kNetOk);
    ASSERT_TRUE(WaitFor([&] { Step(); carol.Pump(); }, [&] { return carol.connection->ConnectToFoundHost() == 1; }));
    ASSERT_TRUE(WaitFor([&] { Step(); carol.Pump(); }, [&] { return carol.connection->IsSessionLost(); }));
    EXPECT_EQ(carol.connection->LostReason(), CMazeServer::kRejectNotAdmitted);
    EXPECT_TRUE(carol.events.logins.empty());
    EXPECT_TRUE(Has(serverLines, "carol gave a wrong password.  Rejecting client"));
}
