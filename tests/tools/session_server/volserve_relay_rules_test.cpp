// volserve as a process and the rules of what it relays, seen from outside: a participant
// that floods the session with chat lines (the largest a chat line may be, and far larger
// ones) gets no more than its budget through, while everything a busy pilot sends arrives;
// and a spectator's aircraft choice and positions reach nobody, with one line in the
// server's log. Each waits on what it checks, never on time.

#include "tests/tools/session_server/raw_peer.h"
#include "tests/tools/session_server/volserve_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace pilot_test;

namespace {

class RelayRules : public VolserveSession {
protected:
    void Start(const std::string& settings) {
        StartWith("[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\n" + settings);
    }
    // A raw peer logged in under name; its login reply.
    std::unique_ptr<RawPeer> LogIn(const std::string& name, const std::string& password, LoginReplyData& reply) {
        auto peer = std::make_unique<RawPeer>();
        EXPECT_TRUE(peer->Open(port));
        EXPECT_TRUE(WaitFor([] {}, [&] { return peer->ReceivedCount() >= 1; }, 30.0));
        ClientLoginData login;
        login.name = name;
        login.password = password;
        peer->Send(EncodeClientLogin(login));
        EXPECT_TRUE(WaitFor([&] { Step(); }, [&] { return ReplyOf(*peer, reply); }, 30.0));
        return peer;
    }
    static bool ReplyOf(RawPeer& peer, LoginReplyData& reply) {
        for (const Packet& p : peer.Received())
            if (p.size() >= 2 && p[0] == 2 && DecodeLoginReply(p.data(), p.size(), reply)) return true;
        return false;
    }
    size_t OutputCount(const std::string& text) const {
        const std::string out = run->Output();
        size_t count = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++count;
        return count;
    }
};

// The tick after the one at last: the next one that is still to come (ticks that passed
// while the thread was not running are skipped, not caught up with).
std::chrono::steady_clock::time_point NextTick(std::chrono::steady_clock::time_point last,
                                               std::chrono::steady_clock::duration period) {
    const auto now = std::chrono::steady_clock::now();
    auto next = last + period;
    if (next <= now) next += (now - next) / period * period + period;
    return next;
}

// Counts what a client sends, and sends it on.
class CountingOutbound final : public IOutboundClient {
public:
    explicit CountingOutbound(IOutboundClient& to) : to_(to) {}
    int Send(const uint8_t* data, size_t size, bool guaranteed, uint32_t timeoutMs) override {
        ++sent;
        return to_.Send(data, size, guaranteed, timeoutMs);
    }
    int Throughput() override { return to_.Throughput(); }
    int LatencyMs() override { return to_.LatencyMs(); }
    bool IsSessionLost() const override { return to_.IsSessionLost(); }
    uint32_t LostReason() const override { return to_.LostReason(); }
    std::string StatsText() override { return to_.StatsText(); }
    size_t sent = 0;

private:
    IOutboundClient& to_;
};

}  // namespace

TEST_F(RelayRules, AChatFloodGetsItsBudgetWhileEverythingABusyPilotSendsArrives) {
    Start("");
    Pilot& alice = AddPilot("alice");
    // What she sends is counted on its way to her connection; the client is wired to it as
    // it connects, so her login admits it.
    CountingOutbound counting(*alice.connection);
    alice.connection->SetConnectPreparation([&] {
        alice.client.ClearThings();
        alice.queue.Clear();
        alice.client.SetOutbound(&counting);
    });
    Join(alice);
    ASSERT_FALSE(HasFailure());
    LoginReplyData reply;
    std::unique_ptr<RawPeer> bob = LogIn("bob", "", reply);
    std::unique_ptr<RawPeer> flooder = LogIn("flood", "", reply);
    ASSERT_TRUE(bob && flooder);
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return alice.events.joined.size() == 2; }, 30.0));
    const uint16_t aliceId = static_cast<uint16_t>(alice.events.logins[0].participantId);

    // A chat line of 4000 bytes is not relayed (the server says so).
    const Packet line = EncodeChat(NetPacketType::GameMessage, kAllParticipants, std::string(80, 'f'));
    Packet huge = line;
    huge.resize(4000, 'h');
    flooder->Send(huge);
    ASSERT_TRUE(WaitFor([] {}, [&] { return OutputCount("Dropped a 4000 byte game message of kind 16") > 0; }, 30.0));
    // The flood: the largest chat lines at three times the byte budget, and now and then one
    // of 4000 bytes, from a thread of its own until the pilot is done. It never catches up:
    // a tick that a busy machine let pass is skipped, and so is a tick while lines of earlier
    // ones still wait in the flooder's connection (the transport holds them back while the
    // server's acknowledgements are late, and would send them all at once with these). Either
    // would reach the server as many ticks' lines at once, a far bigger flood than this one.
    std::atomic<bool> done {false};
    std::atomic<int> flooded {0};
    const auto floodStart = std::chrono::steady_clock::now();
    std::thread flood([&] {
        const int perTick = 3 * RelayBudget::kByteBudget / static_cast<int>(line.size()) / 15;  // 10 ms ticks
        auto next = std::chrono::steady_clock::now();
        for (int tick = 0; !done.load() && !flooder->Disconnected(); ++tick) {
            if (flooder->QueuedPackets() == 0) {
                for (int i = 0; i < perTick; ++i) flooder->Send(line);
                if (tick % 10 == 0) flooder->Send(huge);
                flooded.fetch_add(perTick);
            }
            next = NextTick(next, std::chrono::milliseconds(10));
            std::this_thread::sleep_until(next);
        }
    });

    // Alice flies busily: each interval a position, her sticks and all three vectors of 32
    // parts (the first time, and every tenth interval, their whole states). Like the flood,
    // she never sends two intervals' messages at once.
    counting.sent = 0;
    alice.client.SelectModel(0);
    constexpr int kRounds = 40;
    auto next = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
        alice.now += 0.151;
        const float f = static_cast<float>(round);
        alice.client.SendPosition({0, 0, 0}, {0, 0, 0, 1}, {f, 1.0f, -f});
        alice.client.SendInputState({round, -round, 2 * round, 3});
        for (int part = 0; part < kPartStateCount; ++part) {
            const float scale[3] = {1.0f + f, 1.0f, 1.0f}, rotation[3] = {f, 0, 0}, position[3] = {0, f, 0};
            alice.client.SendPartState(part, 1, 0, 1.0, scale, rotation, position, 1, 1, 1);
        }
        next = NextTick(next, std::chrono::milliseconds(150));
        while (std::chrono::steady_clock::now() < next) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const size_t sent = counting.sent;
    ASSERT_GT(sent, static_cast<size_t>(kRounds * 80));
    auto fromAlice = [&] {
        // Relayed from her; the server's Join that announced her is not hers.
        return bob->CountReceived([&](const Packet& p) {
            return p.size() >= 8 && p[0] == 4 && (p[2] | p[3] << 8) == aliceId &&
                   p[4] != static_cast<uint8_t>(GameMessageKind::Join);
        });
    };
    // Everything she sent arrives, while the flooder runs.
    EXPECT_TRUE(WaitFor([&] { Step(); }, [&] { return fromAlice() >= sent; }, 60.0)) << fromAlice() << " of " << sent;
    done.store(true);
    flood.join();
    alice.client.SetOutbound(nullptr);  // counting ends with this test, the pilot later
    EXPECT_EQ(fromAlice(), sent);
    // The flooder got its budget through and no more, and none of its oversized lines.
    EXPECT_FALSE(flooder->Disconnected());
    const size_t chats = bob->CountReceived(
        [](const Packet& p) { return p.size() >= 8 && p[0] == 4 && p[4] == static_cast<uint8_t>(GameMessageKind::Chat); });
    const size_t oversized =
        bob->CountReceived([](const Packet& p) { return p.size() > GameMessageSize(GameMessageKind::Chat); });
    // Its byte budget for the time it flooded, its allowance on top.
    const double intervals = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count() / 0.15;
    const double budgetLines = (intervals + RelayBudget::kBurstIntervals) * RelayBudget::kByteBudget / line.size();
    EXPECT_GT(chats, 0u);
    EXPECT_LE(static_cast<double>(chats), 1.05 * budgetLines) << flooded.load() << " sent";
    EXPECT_EQ(oversized, 0u);
    EXPECT_EQ(alice.client.DroppedPackets(), 0u);
    ASSERT_TRUE(WaitFor([] {}, [&] { return OutputCount("Over its budget") > 0; }, 30.0));
}

TEST_F(RelayRules, ASpectatorsAircraftReachesNobodyAndTheServerSaysSoOnce) {
    Start("PlayerPassword=club\r\nSpectatorPassword=watch\r\n");
    Pilot& alice = AddPilot("alice", "club");
    Join(alice);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(alice.events.mayFly[0]);
    LoginReplyData reply;
    std::unique_ptr<RawPeer> mallory = LogIn("mallory", "watch", reply);
    ASSERT_TRUE(mallory);
    EXPECT_EQ(reply.mayFly, 0u);
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return alice.events.joined.size() == 1; }, 30.0));
    const uint16_t malloryId = alice.events.joined[0].first;

    // It announces an aircraft and flies it, asks for Alice's state and then says hello.
    mallory->Send(EncodeModelChoice(NetPacketType::GameMessage, kAllParticipants, 0));
    for (int i = 0; i < 50; ++i) {
        PositionData position;
        position.position = {static_cast<float>(i), 1.0f, 0.0f};
        position.senderTime = i;
        mallory->Send(EncodePosition(NetPacketType::GameMessage, kAllParticipants, position));
        mallory->Send(EncodeSticks(NetPacketType::GameMessage, kAllParticipants, {i, i, i, i}));
    }
    mallory->Send(EncodeChat(NetPacketType::GameMessage, kAllParticipants, "hello"));
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !alice.events.chat.empty() && alice.events.chat.back() == "mallory:hello"; }, 30.0));
    // Alice saw no aircraft of it: it is not among the players.
    EXPECT_TRUE(alice.events.choices.empty());
    const ParticipantSlot* slot = alice.client.FindSlot(malloryId);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->active, 0);
    EXPECT_EQ(slot->thing.updateCount, 0);
    EXPECT_EQ(slot->sticks[3], 0);
    // One line in the server's log for all of it.
    const std::string line = "mallory is a spectator.  Dropping its aircraft choice, positions and other flight messages";
    ASSERT_TRUE(WaitFor([] {}, [&] { return OutputCount(line) > 0; }, 30.0));
    EXPECT_EQ(OutputCount(line), 1u);
    // Alice flies, and the spectator sees her.
    alice.client.SelectModel(0);
    ASSERT_TRUE(WaitFor([&] { Step(); }, [&] {
        return mallory->CountReceived([](const Packet& p) {
                   return p.size() == GameMessageSize(GameMessageKind::ModelChoice) && p[0] == 4;
               }) > 0;
    }, 30.0));
}
