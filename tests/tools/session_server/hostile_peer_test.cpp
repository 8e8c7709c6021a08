// Hostile peers over ENet on the loopback network: a raw peer against the session server
// and a hostile server against the client. Short packets, a part index past the table,
// names and chat without their NUL, an aircraft index of 0xFFFFFFFF, an oversized login
// reply and a flood of 100,000 packets are dropped and logged, the queues stay bounded and
// the session goes on (a flooding participant is removed).

#include "tests/support/flood_until.h"
#include "tests/tools/session_server/pilot.h"
#include "tests/tools/session_server/raw_peer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pilot_test;

namespace {

constexpr int kFloodPackets = 100000;

bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

Packet Login(const std::string& name) {
    ClientLoginData login;
    login.name = name;
    return EncodeClientLogin(login);
}

// A part message for part 40 (past the 32 part records).
Packet PartForty(NetPacketType type, uint16_t participant) {
    Packet packet = EncodePartFull(type, participant, 0, PartState {});
    const uint32_t index = 40;
    std::memcpy(packet.data() + 8, &index, 4);
    return packet;
}

// A chat message whose text fills its field without a NUL.
Packet ChatWithoutNul(NetPacketType type, uint16_t participant) {
    Packet packet = EncodeChat(type, participant, "x");
    std::memset(packet.data() + 8, 'C', packet.size() - 8);
    return packet;
}

Packet JoinWithoutNul(NetPacketType type, uint16_t participant) {
    Packet packet = EncodeJoin(type, participant, "x");
    std::memset(packet.data() + 8, 'N', packet.size() - 8);
    return packet;
}

class HostileServerPeer : public ::testing::Test {
protected:
    void SetUp() override {
        config.session.scenery = "default.sce";
        config.session.aircraft = {"trainer.3dm"};
        config.sessionBlock = EncodeSessionBlock(config.session);
        std::string error;
        ASSERT_TRUE(server.Start(config, NetAddress {LoopbackIpv4(), 0}, error)) << error;
        port = server.Address().port;
    }
    void Step() {
        server.Pump();
        if (bob) bob->Pump();
    }
    // A raw peer connected to the server (it has received the configuration).
    std::unique_ptr<RawPeer> Connect() {
        auto peer = std::make_unique<RawPeer>();
        EXPECT_TRUE(peer->Open(port));
        EXPECT_TRUE(WaitFor([&] { Step(); }, [&] { return peer->ReceivedCount() >= 1; }));
        return peer;
    }

    SessionServerConfig config;
    std::vector<std::string> serverLines;
    SessionServer server {[this](const std::string& line) { serverLines.push_back(line); }};
    uint16_t port = 0;
    std::unique_ptr<Pilot> bob;
};

}  // namespace

TEST_F(HostileServerPeer, MalformedPacketsBeforeTheLoginGetThePeerRejected) {
    Packet nameWithoutNul = Login("m");
    std::memset(nameWithoutNul.data() + 6, 'M', 9);
    const struct {
        Packet packet;
        const char* line;
    } cases[] = {
        {{3, 0, 0}, "Got position packet from bad client.  Rejecting client"},
        {{1, 0, 0, 0, 0}, "Login of 5 bytes.  Rejecting client"},
        {nameWithoutNul, "Unreadable login.  Rejecting client"},
        {{9, 0, 1, 2, 3}, "ERROR! Unknown 5 byte packet from player"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<RawPeer> peer = Connect();
        peer->Send(c.packet);
        ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return peer->Disconnected(); })) << c.line;
        EXPECT_EQ(peer->DisconnectData(), 1u) << c.line;
        EXPECT_TRUE(Has(serverLines, c.line)) << c.line;
        ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return server.Server().ParticipantsConnected() == 0; }));
    }
}

TEST_F(HostileServerPeer, AHostileParticipantsMessagesAreDroppedByTheOthersAndItsFloodIsBounded) {
    bob = std::make_unique<Pilot>("bob", "", port);
    ASSERT_EQ(bob->connection->Init(), kNetOk);
    ASSERT_EQ(bob->connection->StartHostSearch(false, true, "127.0.0.1"), kNetOk);
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return bob->connection->ConnectToFoundHost() == 1; }));
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !bob->events.logins.empty(); }));

    std::unique_ptr<RawPeer> mallory = Connect();
    mallory->Send(Login("mallory"));
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return bob->events.joined.size() == 1; }));
    const uint16_t malloryId = bob->events.joined[0].first;

    const size_t droppedBefore = bob->client.DroppedPackets();
    mallory->Send(PartForty(NetPacketType::GameMessage, kAllParticipants));
    // A drop after a quiet interval has a line of its own (one in the same interval would be
    // counted into the interval's line).
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return bob->client.DroppedPackets() == droppedBefore + 1; }));
    bob->now += 1.0;
    mallory->Send(ChatWithoutNul(NetPacketType::GameMessage, kAllParticipants));
    mallory->Send(JoinWithoutNul(NetPacketType::GameMessage, kAllParticipants));
    // Announcing itself as another pilot, or hiding its aircraft: the server drops both.
    mallory->Send(EncodeJoin(NetPacketType::GameMessage, kAllParticipants, "bob"));
    mallory->Send(EncodeLeave(NetPacketType::GameMessage, kAllParticipants));
    mallory->Send(EncodeModelChoice(NetPacketType::GameMessage, kAllParticipants, 0xFFFFFFFFu));
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !bob->events.choices.empty(); }));
    EXPECT_EQ(bob->client.DroppedPackets(), droppedBefore + 2);
    EXPECT_TRUE(bob->Logged("Dropped a malformed 70 byte relayed message (kind 11)"));
    EXPECT_TRUE(bob->Logged("Dropped a malformed 89 byte relayed message (kind 16)"));
    // A Join comes only from the server: the server drops it.
    EXPECT_TRUE(Has(serverLines, "Dropped a Join message from a participant"));
    EXPECT_TRUE(Has(serverLines, "Dropped a Leave message from a participant"));
    EXPECT_TRUE(bob->events.left.empty());
    // Chat and join lines: only bob's own join line, nothing of the dropped ones.
    EXPECT_EQ(bob->events.chat, (std::vector<std::string> {"Player mallory has Joined."}));
    EXPECT_EQ(bob->events.joined.size(), 1u);
    // The aircraft index travels as sent: which aircraft exist is the session's to check.
    EXPECT_EQ(bob->events.choices[0], std::make_pair(malloryId, 0xFFFFFFFFu));

    // A flood while the server's thread is busy elsewhere: its queue keeps what it may.
    ASSERT_TRUE(FloodUntil([&] { mallory->Send({3, 0, 0}, false); }, [&] { return server.Host().DroppedPackets() > 0; },
                           kFloodPackets));
    // Once the server drains again, the flooder is far over its budget: it is removed, the
    // others hear that it left, and their session goes on. It floods on meanwhile: when the
    // server's passes come over a second apart (a slow build on a busy machine), the server
    // takes them for stalls of its own and lets a backlog through at the pace kept before.
    ASSERT_TRUE(WaitFor([&] {
        Step();
        for (int i = 0; i < kFloodPackets / 100 && !mallory->Disconnected(); ++i) mallory->Send({3, 0, 0}, false);
    }, [&] { return !bob->events.left.empty() && mallory->Disconnected(); }, 60.0))
        << server.Host().DroppedPackets();
    EXPECT_EQ(bob->events.left[0].first, malloryId);
    EXPECT_EQ(mallory->DisconnectData(), CMazeServer::kRejectFlooding);
    EXPECT_FALSE(bob->connection->IsSessionLost());
}

namespace {

// A server that answers the search and the connection like a session server, then sends
// what a hostile one would.
class HostileServer final : public INetServer {
public:
    explicit HostileServer(CServerHost& host) : host_(host) {}
    int PacketReceived(uint32_t, const uint8_t*, size_t) override { return 0; }
    void PlayerConnected(uint32_t id) override {
        participant = id;
        ServerConfigData config;
        config.reliablePercent = 15;
        config.updateIntervalMs = 150;
        config.sendTimeoutMs = 150;
        Send(EncodeServerConfig(config));
    }
    void PlayerDisconnected(uint32_t) override {}
    void SessionLost(uint32_t) override {}
    void Send(const Packet& packet, bool reliable = true) {
        host_.SendTo(participant, packet.data(), packet.size(), reliable, 0);
    }

    uint32_t participant = 0;

private:
    CServerHost& host_;
};

}  // namespace

TEST(HostileServerToClient, MalformedPacketsAreDroppedAndAFloodStaysInTheBoundedQueue) {
    CServerHost host;
    ServerHostOptions options;
    options.bind = NetAddress {LoopbackIpv4(), 0};
    std::string error;
    ASSERT_TRUE(host.Start(options, error)) << error;
    HostileServer hostile(host);
    Pilot alice("alice", "", host.Address().port);
    auto step = [&] {
        host.Pump(hostile);
        alice.Pump();
    };
    ASSERT_EQ(alice.connection->Init(), kNetOk);
    ASSERT_EQ(alice.connection->StartHostSearch(false, true, "127.0.0.1"), kNetOk);
    ASSERT_TRUE(WaitFor(step, [&] { return alice.connection->ConnectToFoundHost() == 1; }));
    ASSERT_TRUE(WaitFor(step, [&] { return alice.Logged("Got MazeServer config settings"); }));

    const uint16_t eve = 77;
    hostile.Send(EncodeJoin(NetPacketType::RelayedMessage, eve, "eve"));
    Packet reply = EncodeLoginReply(LoginReplyData {});
    reply.resize(2035, 'S');                                // a session block of 2001 bytes
    // Each a quiet interval after the one before, so that each has a line of its own.
    const Packet malformed[] = {
        {4, 0, 0},                                          // 3 bytes
        {4, 0, 77, 0, 0},                                   // 5 bytes
        PartForty(NetPacketType::RelayedMessage, eve),
        JoinWithoutNul(NetPacketType::RelayedMessage, 78),
        ChatWithoutNul(NetPacketType::RelayedMessage, eve),
        reply,
    };
    for (const Packet& packet : malformed) {
        const size_t before = alice.client.DroppedPackets();
        hostile.Send(packet);
        ASSERT_TRUE(WaitFor(step, [&] { return alice.client.DroppedPackets() == before + 1; }));
        alice.now += 1.0;
    }
    hostile.Send(EncodeModelChoice(NetPacketType::RelayedMessage, eve, 0xFFFFFFFFu));
    hostile.Send(EncodeChat(NetPacketType::RelayedMessage, eve, "done"));
    ASSERT_TRUE(WaitFor(step, [&] { return !alice.events.chat.empty() && alice.events.chat.back() == "eve:done"; }));

    EXPECT_EQ(alice.client.DroppedPackets(), 6u);
    EXPECT_EQ(alice.events.chat.back(), "eve:done");
    for (const char* line : {"Dropped a malformed 3 byte relayed message", "Dropped a malformed 5 byte relayed message",
                             "Dropped a malformed 70 byte relayed message (kind 11)",
                             "Dropped a malformed 24 byte relayed message (kind 0)",
                             "Dropped a malformed 89 byte relayed message (kind 16)",
                             "Dropped a malformed 2035 byte login reply"})
        EXPECT_TRUE(alice.Logged(line)) << line;
    EXPECT_EQ(alice.events.chat, (std::vector<std::string> {"Player eve has Joined.", "eve:done"}));
    EXPECT_TRUE(alice.events.logins.empty());
    EXPECT_EQ(alice.client.GetThing(78), nullptr);
    ASSERT_EQ(alice.events.choices.size(), 1u);
    EXPECT_EQ(alice.events.choices[0], std::make_pair(eve, 0xFFFFFFFFu));

    // Malformed messages in a burst: the first has its line, the rest one line with the count.
    const size_t linesBefore = alice.lines.size();
    const Packet chatWithoutNul = ChatWithoutNul(NetPacketType::RelayedMessage, eve);
    constexpr size_t kBurst = 500;
    for (size_t i = 0; i < kBurst; ++i) hostile.Send(chatWithoutNul);
    ASSERT_TRUE(WaitFor(step, [&] { return alice.client.DroppedPackets() == 6 + kBurst; }));
    alice.now += 1.0;
    hostile.Send(EncodeChat(NetPacketType::RelayedMessage, eve, "burst"));
    ASSERT_TRUE(WaitFor(step, [&] { return alice.events.chat.back() == "eve:burst"; }));
    const std::string text = "Dropped a malformed 89 byte relayed message (kind 16) from participant 77";
    const std::vector<std::string> burstLines(alice.lines.begin() + static_cast<ptrdiff_t>(linesBefore), alice.lines.end());
    EXPECT_EQ(burstLines, (std::vector<std::string> {text, text + " (the last of 499 dropped in one update interval)"}));

    // A flood while the main thread does not drain: the queue keeps at most its bound and
    // counts the rest; afterwards the session goes on.
    const Packet sticks = EncodeSticks(NetPacketType::RelayedMessage, eve, {1, 2, 3, 4});
    ASSERT_TRUE(FloodUntil([&] { hostile.Send(sticks, false); }, [&] { return alice.connection->DroppedPackets() > 0; },
                           kFloodPackets));
    EXPECT_LE(alice.queue.Size(), PacketQueue::kDefaultMaxPackets);
    // Once the main thread drains again, the session goes on.
    step();
    hostile.Send(EncodeChat(NetPacketType::RelayedMessage, eve, "after"));
    ASSERT_TRUE(WaitFor(step, [&] { return alice.events.chat.back() == "eve:after"; }, 60.0));
    EXPECT_FALSE(alice.connection->IsSessionLost());
    EXPECT_EQ(alice.client.FindSlot(eve)->sticks[3], 4);
}
