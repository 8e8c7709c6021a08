// The in-process session server: records and ids, start positions, the login paths, the
// join lines, relaying, the participant limit (places for the admitted; connections waiting
// for their login give way when records run short) and malformed packets.

#include "net/maze_server.h"
#include "net/pending_admissions.h"
#include "net_fakes.h"
#include "platform/system/ini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class MazeServerTest : public ::testing::Test {
protected:
    MazeServerTest() {
        char pattern[] = "/tmp/vl_maze_server_XXXXXX";
        folder_ = mkdtemp(pattern);
        SetProfileFolder(folder_);
        FlushProfileCache();
        server.Setup();
        server.SetOutbound(&out);
    }
    ~MazeServerTest() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        FlushProfileCache();
    }

    void Login(uint32_t dpnid, const std::string& name, const std::string& password = "", bool inProcess = false,
               uint32_t version = 200) {
        ClientLoginData login;
        login.clientVersion = version;
        login.name = name;
        login.password = password;
        const Packet p = EncodeClientLogin(login);
        if (inProcess)
            server.PacketReceivedInProcess(dpnid, p.data(), p.size());
        else
            server.PacketReceived(dpnid, p.data(), p.size());
    }
    void Join(uint32_t dpnid, const std::string& name, const std::string& password = "") {
        server.PlayerConnected(dpnid);
        Login(dpnid, name, password);
    }
    LoginReplyData LastReply(uint32_t dpnid) {
        LoginReplyData reply;
        for (const auto& p : out.To(dpnid))
            if (p.bytes.size() >= 2 && p.bytes[0] == 2) {
                EXPECT_TRUE(DecodeLoginReply(p.bytes.data(), p.bytes.size(), reply));
            }
        return reply;
    }
    void Send(uint32_t dpnid, const Packet& p) { server.PacketReceived(dpnid, p.data(), p.size()); }
    bool LogHas(const std::string& line) {
        auto lines = log.QueuedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t PositionLines() {
        size_t count = 0;
        for (const std::string& line : log.QueuedLines()) count += line.find("Position is") != std::string::npos ? 1 : 0;
        return count;
    }

    std::string folder_;
    double now = 0.0;
    ClientLog log;
    CMazeServer server {&log, [this] { return now; }};
    RecordingOutboundServer out;
};

}  // namespace

TEST_F(MazeServerTest, IdsAreSlotAndJoinSerialAndAFreedSlotIsTakenNext) {
    server.PlayerConnected(100);
    server.PlayerConnected(200);
    EXPECT_EQ(server.ParticipantIdOf(100), 32u);
    EXPECT_EQ(server.ParticipantIdOf(200), 65u);
    EXPECT_EQ(server.ParticipantsConnected(), 2);
    // The configuration went to each, guaranteed.
    ASSERT_EQ(out.To(100).size(), 1u);
    EXPECT_EQ(out.To(100)[0].bytes, EncodeServerConfig({0, 0, 15, 150, 150, 0}));
    EXPECT_TRUE(out.To(100)[0].guaranteed);
    EXPECT_TRUE(LogHas("Adding player DPNID 000000c8 to Slot 1"));
    EXPECT_TRUE(LogHas("Players connected = 2"));

    server.PlayerDisconnected(100);
    EXPECT_FALSE(server.ParticipantIdOf(100).has_value());
    EXPECT_TRUE(LogHas("Removing player DPNID 00000064"));
    server.PlayerConnected(300);
    EXPECT_EQ(server.ParticipantIdOf(300), 0u | (3u << 5));

    EXPECT_EQ(CMazeServer::HashDpnid(0x01020304), 0x20Au);
    // Two DPNIDs in one bucket are both found.
    ASSERT_EQ(CMazeServer::HashDpnid(0x400), CMazeServer::HashDpnid(4));
    server.PlayerConnected(0x400);
    server.PlayerConnected(4);
    EXPECT_EQ(server.ParticipantIdOf(0x400).value() & 31u, 2u);
    EXPECT_EQ(server.ParticipantIdOf(4).value() & 31u, 3u);
    server.PlayerDisconnected(0x400);
    EXPECT_TRUE(server.ParticipantIdOf(4).has_value());
}

TEST_F(MazeServerTest, StartPositionsComeFromTheFileOrTheirDefaults) {
    const std::pair<int, Vector3> defaults[] = {{0, {0, 0.2f, 0}},     {1, {3, 0.2f, -3}},
                                                {2, {-3, 0.2f, -3}},   {3, {6, 0.2f, -6}},
                                                {30, {-45, 0.2f, -45}}, {31, {48, 0.2f, -48}}};
    for (const auto& [slot, position] : defaults) {
        const Vector3 p = server.StartPosition(slot);
        EXPECT_EQ(p.x, position.x) << slot;
        EXPECT_FLOAT_EQ(p.y, position.y) << slot;
        EXPECT_EQ(p.z, position.z) << slot;
    }
    std::ofstream(folder_ + "/servers.pos") << "[StartPosition00]\nXpos=10.5\nZpos=-7\n[StartPosition02]\nYpos=inf\n";
    FlushProfileCache();
    server.Setup();
    EXPECT_EQ(server.StartPosition(0).x, 10.5f);
    EXPECT_FLOAT_EQ(server.StartPosition(0).y, 0.2f);
    EXPECT_EQ(server.StartPosition(0).z, -7.0f);
    EXPECT_EQ(server.StartPosition(1).x, 3.0f);
    EXPECT_FLOAT_EQ(server.StartPosition(2).y, 0.2f);  // not finite: the default

    // The reply carries the slot's position.
    Join(9, "Ann");
    EXPECT_EQ(LastReply(9).start.x, 10.5f);
}

TEST_F(MazeServerTest, LoginAdmitsFlyersAndSpectators) {
    server.SetFlyerPassword("secret");
    // Unknown DPNID: a bare reply, id 0.
    Login(50, "Who");
    const auto toUnknown = out.To(50);
    ASSERT_EQ(toUnknown.size(), 1u);
    EXPECT_EQ(toUnknown[0].bytes.size(), 34u);
    LoginReplyData reply = LastReply(50);
    EXPECT_EQ(reply.versionAccepted, 0u);
    EXPECT_EQ(reply.maySpectate, 1u);
    EXPECT_EQ(reply.mayFly, 1u);
    EXPECT_EQ(reply.dpnid, 50u);
    EXPECT_EQ(reply.participantId, 0u);

    struct Case {
        uint32_t dpnid;
        std::string password;
        bool inProcess;
        bool flyer;
    } cases[] = {{10, "secret", false, true},
                 {11, "wrong", false, false},
                 {12, "dusk4610", false, false},  // the master password counts only in-process
                 {13, "dusk4610", true, true}};
    for (const Case& c : cases) {
        server.PlayerConnected(c.dpnid);
        Login(c.dpnid, "P" + std::to_string(c.dpnid), c.password, c.inProcess);
        reply = LastReply(c.dpnid);
        EXPECT_EQ(reply.mayFly, c.flyer ? 1u : 0u) << c.dpnid;
        EXPECT_EQ(reply.versionAccepted, 1u);
        EXPECT_EQ(reply.participantId, server.ParticipantIdOf(c.dpnid).value());
        EXPECT_TRUE(LogHas("P" + std::to_string(c.dpnid) + " has been admitted as a " +
                           (c.flyer ? "Flyer." : "Spectator.")));
    }
    EXPECT_TRUE(LogHas("DPNID 0000000a: Client version=200 (Accepted)"));
    // The transport hears of each admission (it stops counting the connection as waiting).
    EXPECT_EQ(out.admitted, (std::vector<uint32_t> {10, 11, 12, 13}));

    // An old version is refused: no reply, the sender rejected, and its record is free
    // again at once (the transport ends the connection once the refusal is delivered).
    server.PlayerConnected(20);
    Login(20, "Old", "", false, 199);
    EXPECT_EQ(out.To(20).size(), 1u);  // the configuration only
    EXPECT_TRUE(LogHas("DPNID 00000014: Client version=199 (Rejected)"));
    EXPECT_TRUE(LogHas("DPNID 00000014: Rejecting client"));
    ASSERT_FALSE(out.rejected.empty());
    EXPECT_EQ(out.rejected.back(), std::make_pair(20u, 1u));
    EXPECT_FALSE(server.ParticipantIdOf(20).has_value());
    EXPECT_EQ(out.admitted.size(), 4u);
    // Offline every version is accepted.
    server.SetAcceptAnyVersion(true);
    server.PlayerConnected(21);
    Login(21, "Old", "secret", false, 199);
    EXPECT_EQ(LastReply(21).versionAccepted, 1u);
}

TEST_F(MazeServerTest, JoinLinesGoBothWaysAndRelayReachesTheOthers) {
    Join(1, "Ann");
    Join(2, "Bob");
    Join(3, "Cy");
    const uint32_t ann = server.ParticipantIdOf(1).value(), bob = server.ParticipantIdOf(2).value();
    // Bob's arrival reached Ann, and Bob heard of Ann.
    auto joinsTo = [&](uint32_t dpnid) {
        std::vector<std::pair<uint16_t, std::string>> joins;
        for (const auto& p : out.To(dpnid)) {
            std::string name;
            if (KindOf(p.bytes) == 0 && p.bytes[0] == 4 && DecodeJoin(p.bytes.data(), p.bytes.size(), name))
                joins.push_back({ParticipantOf(p.bytes), name});
        }
        return joins;
    };
    auto annJoins = joinsTo(1);
    ASSERT_EQ(annJoins.size(), 2u);
    EXPECT_EQ(annJoins[0], std::make_pair(static_cast<uint16_t>(bob), std::string("Bob")));
    auto bobJoins = joinsTo(2);
    ASSERT_EQ(bobJoins.size(), 2u);
    EXPECT_EQ(bobJoins[0], std::make_pair(static_cast<uint16_t>(ann), std::string("Ann")));
    EXPECT_EQ(bobJoins[1].second, "Cy");

    // Target 255: everyone but the sender, as a relayed message from the sender.
    out.sent.clear();
    const Packet choice = EncodeModelChoice(NetPacketType::GameMessage, kAllParticipants, 4);
    Send(1, choice);
    ASSERT_EQ(out.sent.size(), 2u);
    EXPECT_TRUE(out.To(1).empty());
    EXPECT_EQ(out.To(2)[0].bytes, EncodeModelChoice(NetPacketType::RelayedMessage, static_cast<uint16_t>(ann), 4));
    // One target: only that participant.
    out.sent.clear();
    Send(1, EncodeStateRequest(NetPacketType::GameMessage, static_cast<uint16_t>(bob)));
    ASSERT_EQ(out.sent.size(), 1u);
    EXPECT_EQ(out.sent[0].to, 2u);
    // A participant that left is reached by nobody; the others hear that it left.
    out.sent.clear();
    server.PlayerDisconnected(2);
    ASSERT_EQ(out.sent.size(), 2u);
    EXPECT_EQ(out.sent[0].bytes, EncodeLeave(NetPacketType::RelayedMessage, static_cast<uint16_t>(bob)));
    out.sent.clear();
    Send(1, EncodeStateRequest(NetPacketType::GameMessage, static_cast<uint16_t>(bob)));
    EXPECT_TRUE(out.sent.empty());

    // No position line after 600 s of application time: Ann reported no position.
    now = 601.0;
    Send(1, choice);
    EXPECT_EQ(PositionLines(), 0u);
}

// The position line, at most once per 600 s of a participant's relayed messages, tells the
// position it reported last: over the ground (x and z), then the height. A participant that
// never reported one (a spectator, a pilot who flies nothing yet) has no line. Every line
// used to read "(-1.00,-1.00)".
TEST_F(MazeServerTest, ThePositionLineTellsTheLastReportedPositionOrNothing) {
    server.SetFlyerPassword("secret");
    Join(1, "Ann", "secret");
    Join(2, "Bob", "other");  // a spectator
    Join(3, "Cy", "secret");
    ASSERT_EQ(LastReply(2).mayFly, 0u);
    const Packet chat = EncodeChat(NetPacketType::GameMessage, kAllParticipants, "hi");
    auto positionAt = [](float x, float y, float z) {
        PositionData data;
        data.position = {x, y, z};
        return EncodePosition(NetPacketType::GameMessage, kAllParticipants, data);
    };
    now = 601.0;
    for (uint32_t d : {1u, 2u, 3u}) Send(d, chat);
    EXPECT_EQ(PositionLines(), 0u);
    Send(2, positionAt(1.0f, 2.0f, 3.0f));  // a spectator's: dropped, not its position
    Send(1, positionAt(12.5f, 30.25f, -7.0f));
    EXPECT_TRUE(LogHas("DPNID 00000001: Position is (12.50,-7.00), height 30.25"));
    EXPECT_EQ(PositionLines(), 1u);
    // Not again within 600 s; then the last reported one.
    Send(1, positionAt(100.0f, 5.0f, 200.0f));
    now = 1000.0;
    Send(1, chat);
    EXPECT_EQ(PositionLines(), 1u);
    now = 1202.0;
    Send(1, chat);
    EXPECT_TRUE(LogHas("DPNID 00000001: Position is (100.00,200.00), height 5.00"));
    for (uint32_t d : {2u, 3u}) Send(d, chat);
    EXPECT_EQ(PositionLines(), 2u);
}

TEST_F(MazeServerTest, TheThirtyThirdConnectionFindsTheServerFullUntilSetUp) {
    for (uint32_t d = 1; d <= 32; ++d) Join(d, "P" + std::to_string(d));
    ASSERT_EQ(server.ParticipantsAdmitted(), 32);
    server.PlayerConnected(33);
    EXPECT_TRUE(LogHas("ERROR! Maximum Players Exceeded!"));
    ASSERT_EQ(out.To(33).size(), 1u);
    ServerConfigData config;
    ASSERT_TRUE(DecodeServerConfig(out.To(33)[0].bytes.data(), out.To(33)[0].bytes.size(), config));
    EXPECT_EQ(config.serverFull, 1u);
    EXPECT_FALSE(server.ParticipantIdOf(33).has_value());
    server.Setup();
    server.PlayerConnected(33);
    EXPECT_EQ(server.ParticipantIdOf(33), 32u);
}

TEST_F(MazeServerTest, MalformedPacketsAreDroppedOrTheirSenderRejected) {
    Join(1, "Ann");
    Join(2, "Bob");
    // Each of these refuses its sender, with no reply: the connection is closed and its
    // record freed, and what it sends afterwards is ignored.
    Packet shortLogin = EncodeClientLogin({});
    shortLogin.pop_back();
    Packet nameWithoutNul = EncodeClientLogin({});
    for (size_t i = 6; i < 15; ++i) nameWithoutNul[i] = 'x';
    const struct {
        Packet packet;
        const char* line;
    } refused[] = {
        {shortLogin, "DPNID 00000001: Login of 23 bytes.  Rejecting client"},
        {nameWithoutNul, "DPNID 00000002: Unreadable login.  Rejecting client"},
        {{7, 0, 0, 0, 0, 0, 0, 0}, "ERROR! Unknown 8 byte packet from player 00000003"},
        {{3}, "ERROR! Unknown 1 byte packet from player 00000004"},
    };
    uint32_t dpnid = 1;
    for (const auto& c : refused) {
        const uint32_t d = dpnid++;
        if (!server.ParticipantIdOf(d)) Join(d, "P" + std::to_string(d));
        out.sent.clear();
        out.rejected.clear();
        Send(d, c.packet);
        // The others hear only that it left.
        EXPECT_TRUE(out.To(d).empty()) << c.line;
        for (const auto& p : out.sent) EXPECT_EQ(KindOf(p.bytes), 4u) << c.line;
        EXPECT_EQ(out.rejected, (std::vector<std::pair<uint32_t, uint32_t>> {{d, 1u}})) << c.line;
        EXPECT_TRUE(LogHas(c.line)) << c.line;
        EXPECT_FALSE(server.ParticipantIdOf(d).has_value()) << c.line;
        out.sent.clear();
        Send(d, EncodeChat(NetPacketType::GameMessage, kAllParticipants, "after"));
        EXPECT_TRUE(out.sent.empty()) << c.line;
    }
    Join(1, "Ann");
    Join(2, "Bob");
    out.sent.clear();
    // A game message shorter than its header is dropped; nothing is relayed.
    const Packet shortMessage = {3, 0, 255, 0, 1, 0, 0};
    Send(1, shortMessage);
    EXPECT_TRUE(out.sent.empty());
    // A relay from a participant that did not log in.
    server.PlayerConnected(5);
    out.sent.clear();
    Send(5, EncodeStateRequest(NetPacketType::GameMessage, 255));
    EXPECT_TRUE(out.sent.empty());
    EXPECT_TRUE(LogHas("DPNID 00000005: Got position packet from bad client.  Rejecting client"));
    Send(77, EncodeStateRequest(NetPacketType::GameMessage, 255));
    EXPECT_TRUE(LogHas("DPNID 0000004d: Could not find data structure for this player"));
    // Over 4096 bytes.
    Packet big(5000, 0);
    big[0] = 3;
    const ParticipantId ann = server.ParticipantIdOf(1).value();
    Send(1, big);
    ASSERT_EQ(out.sent.size(), 1u);
    EXPECT_EQ(out.sent[0].bytes, EncodeLeave(NetPacketType::RelayedMessage, ann));
}

// A name is shown to every other pilot: one with a control character (a newline would show
// as a line of its own) is refused, with no reply, and nobody hears of it. The refusal
// carries a reason of its own: the client that sent it is not out of date (reason 1, which
// clients read as "out of date", used to be given).
TEST_F(MazeServerTest, ALoginNameWithControlCharactersIsRefusedWithAReasonOfItsOwn) {
    constexpr uint32_t kBadName = CMazeServer::kRejectBadName;
    static_assert(kBadName != 1 && kBadName != CMazeServer::kRejectNotAdmitted &&
                  kBadName != CMazeServer::kRejectServerFull && kBadName != CMazeServer::kRejectNoLogin &&
                  kBadName != CMazeServer::kRejectFlooding && kBadName != PendingAdmissions::kRefusalReason &&
                  kBadName != 0);
    Join(1, "Ann");
    uint32_t dpnid = 2;
    for (const std::string name : {"bo\nb", "\tbob", "bob\r", "x\x7f", "\x1b[2J", "\x01"}) {
        const uint32_t d = dpnid++;
        server.PlayerConnected(d);
        out.sent.clear();
        out.rejected.clear();
        Login(d, name);
        EXPECT_TRUE(out.sent.empty()) << d;
        EXPECT_EQ(out.rejected, (std::vector<std::pair<uint32_t, uint32_t>> {{d, kBadName}})) << d;
        char line[80];
        std::snprintf(line, sizeof line, "DPNID %.8x: Login name with control characters.  Rejecting client", d);
        EXPECT_TRUE(LogHas(line)) << line;
        EXPECT_FALSE(server.ParticipantIdOf(d).has_value()) << d;
        // Over the network or from the in-process connector alike.
        server.PlayerConnected(d);
        out.rejected.clear();
        Login(d, name, "", true);
        EXPECT_EQ(out.rejected, (std::vector<std::pair<uint32_t, uint32_t>> {{d, kBadName}})) << d;
    }
    EXPECT_EQ(server.ParticipantsAdmitted(), 1);
    // Blanks and the letters of the upper half are a name like any other.
    out.sent.clear();
    Join(20, "B\xe9 b");
    EXPECT_EQ(server.ParticipantsAdmitted(), 2);
    ASSERT_EQ(out.To(1).size(), 1u);
    EXPECT_EQ(out.To(1)[0].bytes, EncodeJoin(NetPacketType::RelayedMessage, server.ParticipantIdOf(20).value(), "B\xe9 b"));
}

namespace {

// Every packet of a kind sent to dpnid.
size_t KindCount(const RecordingOutboundServer& out, uint32_t dpnid, GameMessageKind kind) {
    size_t count = 0;
    for (const auto& p : out.To(dpnid))
        if (p.bytes.size() >= 8 && p.bytes[0] == 4 && KindOf(p.bytes) == static_cast<uint32_t>(kind)) ++count;
    return count;
}

}  // namespace

TEST_F(MazeServerTest, OnlyAdmittedParticipantsReceiveTheSession) {
    server.SetFlyerPassword("secret");
    server.SetSpectatorPassword("watch");
    Join(1, "Ann", "secret");
    server.PlayerConnected(3);        // connected, never logs in: an eavesdropper
    Join(4, "Mal", "guess");          // refused
    Join(2, "Bob", "watch");          // a spectator
    Join(5, "Cy", "secret");
    const ParticipantId ann = server.ParticipantIdOf(1).value(), cy = server.ParticipantIdOf(5).value();
    EXPECT_EQ(server.ParticipantsAdmitted(), 3);
    // Session traffic of every kind: to everyone and to one participant.
    Send(1, EncodeChat(NetPacketType::GameMessage, kAllParticipants, "hello"));
    Send(1, EncodePosition(NetPacketType::GameMessage, kAllParticipants, PositionData {}));
    Send(5, EncodeStateRequest(NetPacketType::GameMessage, ann));
    server.PlayerDisconnected(5);
    // The eavesdropper got the configuration and nothing else; the refused one no more.
    ASSERT_EQ(out.To(3).size(), 1u);
    EXPECT_EQ(out.To(3)[0].bytes[0], 0);
    ASSERT_EQ(out.To(4).size(), 1u);
    // The spectator heard of Ann and Cy, their chat, position and Cy leaving.
    EXPECT_EQ(KindCount(out, 2, GameMessageKind::Join), 2u);
    EXPECT_EQ(KindCount(out, 2, GameMessageKind::Chat), 1u);
    EXPECT_EQ(KindCount(out, 2, GameMessageKind::Position), 1u);
    EXPECT_EQ(KindCount(out, 2, GameMessageKind::Leave), 1u);
    EXPECT_EQ(KindCount(out, 1, GameMessageKind::StateRequest), 1u);
    (void)cy;
    // A connection that was never admitted leaves without a Leave line.
    out.sent.clear();
    server.PlayerDisconnected(3);
    EXPECT_TRUE(out.sent.empty());
}

// A restarted server: every client reconnects at about the same time, so one logs in while
// the others are connected but have not logged in yet. Each Join line names a participant by
// its login name, and each participant hears of every other exactly once, whatever the order.
TEST_F(MazeServerTest, JoinLinesAlwaysCarryTheLoginNameWhenPilotsReconnectTogether) {
    struct Case {
        const char* order;  // who logs in when, after all three have connected
    };
    for (const Case& c : {Case {"abc"}, Case {"cba"}, Case {"bac"}}) {
        SCOPED_TRACE(c.order);
        server.Setup();
        out.sent.clear();
        const std::string names[3] = {"alice", "bob", "carol"};
        for (uint32_t dpnid = 1; dpnid <= 3; ++dpnid) server.PlayerConnected(dpnid);
        for (const char* who = c.order; *who; ++who) {
            const uint32_t dpnid = static_cast<uint32_t>(*who - 'a') + 1;
            Login(dpnid, names[dpnid - 1]);
        }
        for (uint32_t dpnid = 1; dpnid <= 3; ++dpnid) {
            std::vector<std::string> heard;
            for (const SentPacket& p : out.To(dpnid)) {
                if (KindOf(p.bytes) != static_cast<uint32_t>(GameMessageKind::Join)) continue;
                std::string name;
                ASSERT_TRUE(DecodeJoin(p.bytes.data(), p.bytes.size(), name));
                EXPECT_EQ(server.ParticipantIdOf(name == "alice" ? 1 : name == "bob" ? 2 : 3), ParticipantOf(p.bytes))
                    << "a Join names " << name;
                heard.push_back(name);
            }
            std::sort(heard.begin(), heard.end());
            std::vector<std::string> others;
            for (uint32_t other = 1; other <= 3; ++other)
                if (other != dpnid) others.push_back(names[other - 1]);
            EXPECT_EQ(heard, others) << "participant " << dpnid;
        }
    }
}

TEST_F(MazeServerTest, OnlyTheServerAnnouncesJoinsAndLeavesAndANameIsTheLoginName) {
    Join(1, "alice");
    Join(2, "mallory");
    const ParticipantId mallory = server.ParticipantIdOf(2).value();
    out.sent.clear();
    Send(2, EncodeJoin(NetPacketType::GameMessage, kAllParticipants, "alice"));
    Send(2, EncodeLeave(NetPacketType::GameMessage, kAllParticipants));
    EXPECT_TRUE(out.sent.empty());
    EXPECT_TRUE(LogHas("DPNID 00000002: Dropped a Join message from a participant"));
    EXPECT_TRUE(LogHas("DPNID 00000002: Dropped a Leave message from a participant"));
    // A second login neither renames the participant nor announces it again.
    Login(2, "alice");
    EXPECT_TRUE(out.sent.empty());
    EXPECT_TRUE(LogHas("DPNID 00000002: Dropped a second login"));
    EXPECT_EQ(server.ParticipantIdOf(2), mallory);
    // Mallory's chat still arrives as Mallory's, and the session goes on.
    Send(2, EncodeChat(NetPacketType::GameMessage, kAllParticipants, "hi"));
    ASSERT_EQ(out.To(1).size(), 1u);
    EXPECT_EQ(ParticipantOf(out.To(1)[0].bytes), mallory);
}

TEST_F(MazeServerTest, IdsStayWithinSixteenBitsAndAreAddressableAfterThousandsOfJoins) {
    for (uint32_t d = 1; d <= 32; ++d) Join(d, "P" + std::to_string(d));
    const ParticipantId first = server.ParticipantIdOf(1).value();
    // The last slot changes hands over and over, as a club's season or a peer that
    // reconnects would have it: every id fits the wire, none is 255, none is a live one's,
    // and a message to it reaches it alone.
    bool wrapped = false;
    ParticipantId previous = server.ParticipantIdOf(32).value();
    uint32_t dpnid = 32;
    for (int join = 0; join < 2100; ++join) {
        server.PlayerDisconnected(dpnid);
        ++dpnid;
        out.sent.clear();
        Join(dpnid, "N");
        const ParticipantId id = server.ParticipantIdOf(dpnid).value();
        ASSERT_NE(id, kAllParticipants);
        ASSERT_EQ(id & 31u, 31u);
        ASSERT_EQ(LastReply(dpnid).participantId, id);
        for (uint32_t d = 1; d <= 31; ++d) ASSERT_NE(server.ParticipantIdOf(d), id);
        if (id < previous) wrapped = true;
        previous = id;
        out.sent.clear();
        Send(1, EncodeStateRequest(NetPacketType::GameMessage, id));
        ASSERT_EQ(out.sent.size(), 1u) << join;
        ASSERT_EQ(out.sent[0].to, dpnid);
        EXPECT_EQ(ParticipantOf(out.sent[0].bytes), first);
        // The answer finds its way back.
        out.sent.clear();
        Send(dpnid, EncodeModelChoice(NetPacketType::GameMessage, first, 0));
        ASSERT_EQ(out.sent.size(), 1u) << join;
        ASSERT_EQ(out.sent[0].to, 1u);
        ASSERT_EQ(ParticipantOf(out.sent[0].bytes), id);
        now += 1.0;  // one state request per interval passes
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(MazeServerTest, RefusedConnectionsAreClosedAndSilentOnesMissTheLoginDeadline) {
    server.SetMaxParticipants(2);
    server.PlayerConnected(1);
    server.PlayerConnected(2);
    Join(6, "Ann");
    Join(7, "Eve");
    // Full: told so, and the connection is closed once that is delivered.
    server.PlayerConnected(3);
    ServerConfigData config;
    ASSERT_EQ(out.To(3).size(), 1u);
    ASSERT_TRUE(DecodeServerConfig(out.To(3)[0].bytes.data(), out.To(3)[0].bytes.size(), config));
    EXPECT_EQ(config.serverFull, 1u);
    // What it sends is ignored; it is closed once its client's upkeep has had time to see it.
    Login(3, "late");
    EXPECT_EQ(out.To(3).size(), 1u);
    EXPECT_TRUE(out.rejected.empty());
    now = CMazeServer::kServerFullCloseSeconds;
    server.Upkeep();
    EXPECT_EQ(out.rejected, (std::vector<std::pair<uint32_t, uint32_t>> {{3u, CMazeServer::kRejectServerFull}}));

    // Ann and Eve leave. Neither of the two others logs in: at the deadline both are closed
    // and their slots free.
    server.PlayerDisconnected(6);
    server.PlayerDisconnected(7);
    out.rejected.clear();
    now = 9.9;
    server.Upkeep();
    EXPECT_TRUE(out.rejected.empty());
    Login(2, "Bob");  // in time
    now = 10.0;
    server.Upkeep();
    EXPECT_EQ(out.rejected, (std::vector<std::pair<uint32_t, uint32_t>> {{1u, CMazeServer::kRejectNoLogin}}));
    EXPECT_TRUE(LogHas("DPNID 00000001: No login within 10 s.  Closing the connection"));
    EXPECT_FALSE(server.ParticipantIdOf(1).has_value());
    EXPECT_EQ(server.ParticipantsConnected(), 1);
    // The next pilot gets in; its deadline runs from its own connection.
    server.SetLoginDeadline(2.0);
    Join(4, "Cy");
    EXPECT_EQ(LastReply(4).versionAccepted, 1u);
    server.PlayerConnected(5);  // full again
    now = 20.0;
    server.Upkeep();
    EXPECT_EQ(server.ParticipantsAdmitted(), 2);
    EXPECT_EQ(out.rejected.back(), std::make_pair(5u, CMazeServer::kRejectServerFull));
}

TEST_F(MazeServerTest, PlacesAreForPilotsAndAConnectionThatWaitsForItsLoginGivesWay) {
    auto toldFull = [&](uint32_t dpnid) {
        ServerConfigData config;
        const std::vector<SentPacket> sent = out.To(dpnid);
        return !sent.empty() && DecodeServerConfig(sent.back().bytes.data(), sent.back().bytes.size(), config) &&
               config.serverFull == 1;
    };
    server.SetMaxParticipants(2);
    // Connections that have not logged in take no place: three wait, the first two to log in fly.
    for (uint32_t d = 1; d <= 3; ++d) {
        server.PlayerConnected(d);
        EXPECT_FALSE(toldFull(d)) << d;
    }
    Login(2, "Bob");
    Login(1, "Ann");
    EXPECT_EQ(LastReply(1).versionAccepted, 1u);
    EXPECT_EQ(LastReply(2).versionAccepted, 1u);
    // The third finds every place taken at its login: it is told that the server is full, as
    // a connection is that comes now, and both are closed a little later.
    Login(3, "Cy");
    EXPECT_TRUE(toldFull(3));
    EXPECT_TRUE(LogHas("DPNID 00000003: Cy finds every place taken.  Rejecting client"));
    EXPECT_FALSE(server.ParticipantIdOf(3).has_value());
    server.PlayerConnected(4);
    EXPECT_TRUE(toldFull(4));
    EXPECT_EQ(server.ParticipantsAdmitted(), 2);
    now = CMazeServer::kServerFullCloseSeconds;
    server.Upkeep();
    std::sort(out.rejected.begin(), out.rejected.end());
    EXPECT_EQ(out.rejected, (std::vector<std::pair<uint32_t, uint32_t>> {{3u, CMazeServer::kRejectServerFull},
                                                                         {4u, CMazeServer::kRejectServerFull}}));

    // A machine holds every other record with connections that never log in. Newcomers, a
    // pilot's and the machine's own, wait for their login without a record; nobody is closed
    // or told that the server is full for want of a record.
    server.SetMaxParticipants(32);
    out.rejected.clear();
    for (uint32_t d = 100; d < 130; ++d) {
        server.PlayerConnected(d);
        ASSERT_TRUE(server.ParticipantIdOf(d).has_value()) << d;
    }
    for (uint32_t d : {200u, 201u, 130u}) {
        server.PlayerConnected(d);
        EXPECT_FALSE(toldFull(d)) << d;
        EXPECT_FALSE(server.ParticipantIdOf(d).has_value()) << d;
    }
    EXPECT_TRUE(LogHas("Adding player DPNID 000000c8 without a slot: every slot is held; it takes one when it logs in"));
    EXPECT_TRUE(out.rejected.empty());
    // The pilots log in, the second one first: each takes the record of the longest-waiting
    // connection that has not logged in, which waits on without one and may still log in.
    Login(201, "Dee");
    Login(200, "Eve");
    EXPECT_EQ(LastReply(201).versionAccepted, 1u);
    EXPECT_EQ(LastReply(200).versionAccepted, 1u);
    EXPECT_NE(LastReply(201).participantId, LastReply(200).participantId);
    EXPECT_TRUE(LogHas("DPNID 00000064: Gives its slot to DPNID 000000c9, which logs in; it waits for its login without one"));
    EXPECT_TRUE(LogHas("DPNID 00000065: Gives its slot to DPNID 000000c8, which logs in; it waits for its login without one"));
    EXPECT_FALSE(server.ParticipantIdOf(100).has_value());
    Login(100, "Fay");
    EXPECT_EQ(LastReply(100).versionAccepted, 1u);
    EXPECT_TRUE(LogHas("DPNID 00000066: Gives its slot to DPNID 00000064, which logs in; it waits for its login without one"));
    EXPECT_EQ(server.ParticipantsAdmitted(), 5);
    EXPECT_TRUE(out.rejected.empty());
    // A game message before the login closes a connection without a record as one with a
    // record; the login deadline closes the others (101 gave its record away).
    Send(130, EncodeSticks(NetPacketType::GameMessage, kAllParticipants, {1, 2, 3, 4}));
    EXPECT_EQ(out.rejected, (std::vector<std::pair<uint32_t, uint32_t>> {{130u, 1u}}));
    out.rejected.clear();
    now += CMazeServer::kLoginDeadlineSeconds;
    server.Upkeep();
    EXPECT_EQ(out.rejected.size(), 29u);  // 103 to 129 with records, 101 and 102 without
    for (uint32_t d : {101u, 102u, 129u})
        EXPECT_NE(std::find(out.rejected.begin(), out.rejected.end(), std::make_pair(d, CMazeServer::kRejectNoLogin)),
                  out.rejected.end())
            << d;
    EXPECT_EQ(server.ParticipantsAdmitted(), 5);

    // A connection that waited without a record while every place was taken by others'
    // logins finds every place taken at its own.
    server.Reset();
    out.rejected.clear();
    log.TakeQueuedLines();
    for (uint32_t d = 400; d < 432; ++d) server.PlayerConnected(d);
    server.PlayerConnected(500);
    for (uint32_t d = 400; d < 432; ++d) Login(d, "P" + std::to_string(d));
    EXPECT_EQ(server.ParticipantsAdmitted(), 32);
    Login(500, "Gil");
    EXPECT_TRUE(toldFull(500));
    EXPECT_TRUE(LogHas("DPNID 000001f4: Finds every place taken at its login.  Rejecting client"));
    EXPECT_EQ(server.ParticipantsAdmitted(), 32);
}

TEST_F(MazeServerTest, AFloodingParticipantGetsItsBudgetAndIsRemovedFarOverIt) {
    Join(1, "Ann");
    Join(2, "Bob");
    Join(3, "Fld");
    const ParticipantId flooder = server.ParticipantIdOf(3).value();
    out.sent.clear();
    const Packet sticks = EncodeSticks(NetPacketType::GameMessage, kAllParticipants, {1, 2, 3, 4});
    // All at once: its allowance passes (its login was the first message), the excess is
    // dropped, with one line.
    const size_t allowance = RelayBudget::kBurstIntervals * RelayBudget::kMessageBudget;
    for (size_t i = 0; i < allowance + 100; ++i) Send(3, sticks);
    EXPECT_EQ(out.To(1).size(), allowance - 1);
    EXPECT_TRUE(LogHas("DPNID 00000003: Over its budget of 256 messages per update interval; dropping the excess "
                       "(and of 16384 bytes)"));
    // The others are not affected, and an interval later one budget more passes; the drops
    // after the first are logged as one count.
    Send(2, sticks);
    EXPECT_EQ(out.To(1).size(), allowance);
    now += 0.15;
    Send(3, sticks);
    EXPECT_EQ(out.To(1).size(), allowance + 1);
    EXPECT_TRUE(LogHas("DPNID 00000003: Dropped 100 messages over its budget"));
    // Far over it: removed, and the others hear that it left.
    out.sent.clear();
    for (int i = 0; i < (RelayBudget::kBurstIntervals + RelayBudget::kRemovalFactor) * RelayBudget::kMessageBudget;
         ++i)
        Send(3, sticks);
    EXPECT_EQ(out.rejected.back(), std::make_pair(3u, CMazeServer::kRejectFlooding));
    EXPECT_TRUE(LogHas("DPNID 00000003: Far over its budget of 256 messages and 16384 bytes per update interval.  "
                       "Removing the participant"));
    EXPECT_FALSE(server.ParticipantIdOf(3).has_value());
    EXPECT_EQ(KindCount(out, 1, GameMessageKind::Leave), 1u);
    EXPECT_EQ(out.To(1).back().bytes, EncodeLeave(NetPacketType::RelayedMessage, flooder));
    // The in-process connector (the local player) has no budget.
    server.PlayerConnected(9);
    Login(9, "Me", "", true);
    out.sent.clear();
    for (int i = 0; i < (RelayBudget::kBurstIntervals + RelayBudget::kRemovalFactor) * RelayBudget::kMessageBudget + 10;
         ++i)
        server.PacketReceivedInProcess(9, sticks.data(), sticks.size());
    EXPECT_TRUE(server.ParticipantIdOf(9).has_value());
}

TEST_F(MazeServerTest, BurstsOfABusyPilotThatLandTogetherAreRelayed) {
    Join(1, "Ann");
    Join(2, "Bob");
    out.sent.clear();
    // The most a pilot sends in an interval, twice within one interval (jitter on the way),
    // again and again: nothing is dropped.
    const Packet part = EncodePartVector(NetPacketType::GameMessage, kAllParticipants, GameMessageKind::PartVectorFirst,
                                         3, {1.0f, 2.0f, 3.0f}, 1);
    constexpr int kBusy = 140;
    for (int pair = 0; pair < 20; ++pair) {
        for (const double at : {0.01, 0.11}) {
            now = pair * 0.3 + at;
            for (int i = 0; i < kBusy; ++i) Send(1, part);
        }
        ASSERT_EQ(out.To(2).size(), static_cast<size_t>(2 * kBusy * (pair + 1))) << pair;
    }
    EXPECT_FALSE(LogHas("DPNID 00000001: Dropped 24 messages over its budget"));
}

TEST_F(MazeServerTest, TheByteBudgetHoldsLargeMessagesWithinTheMessageBudget) {
    Join(1, "Ann");
    Join(2, "Bob");
    Join(3, "Fld");
    out.sent.clear();
    // 250 of the largest chat lines an interval (within the message budget) for 40
    // intervals, while Ann sends her position once an interval.
    const Packet chat = EncodeChat(NetPacketType::GameMessage, kAllParticipants, std::string(80, 'x'));
    const Packet position = EncodePosition(NetPacketType::GameMessage, kAllParticipants, PositionData {});
    constexpr int kIntervals = 40, kChats = 250;
    for (int k = 0; k < kIntervals; ++k) {
        for (int j = 0; j < kChats; ++j) {
            now = 0.15 * k + 0.15 * j / kChats;
            Send(3, chat);
        }
        Send(1, position);
    }
    const size_t chats = KindCount(out, 2, GameMessageKind::Chat);
    const size_t byteBudgetChats = RelayBudget::kByteBudget / chat.size();
    EXPECT_LT(chats, static_cast<size_t>(kIntervals * kChats));
    EXPECT_NEAR(static_cast<double>(chats), static_cast<double>(byteBudgetChats * (kIntervals + RelayBudget::kBurstIntervals)),
                static_cast<double>(byteBudgetChats));
    EXPECT_EQ(KindCount(out, 2, GameMessageKind::Position), static_cast<size_t>(kIntervals));
    EXPECT_TRUE(server.ParticipantIdOf(3).has_value());
}

TEST_F(MazeServerTest, AGameMessageIsRelayedOnlyAtItsKindsSize) {
    Join(1, "Ann");
    Join(2, "Bob");
    out.sent.clear();
    auto sized = [](Packet packet, size_t size) {
        packet.resize(size, 'x');
        return packet;
    };
    const Packet chat = EncodeChat(NetPacketType::GameMessage, kAllParticipants, "hello");
    Packet unknownKind = EncodeModelChoice(NetPacketType::GameMessage, kAllParticipants, 1);
    unknownKind[4] = 7;
    const Packet wrong[] = {
        sized(chat, 4000),  // a chat line of 4000 bytes
        sized(chat, chat.size() + 1),
        sized(chat, chat.size() - 1),
        sized(EncodePosition(NetPacketType::GameMessage, kAllParticipants, PositionData {}), 57),
        sized(EncodeStateRequest(NetPacketType::GameMessage, kAllParticipants), 9),
        unknownKind,
    };
    for (const Packet& packet : wrong) Send(1, packet);
    EXPECT_TRUE(out.sent.empty());
    EXPECT_TRUE(LogHas("DPNID 00000001: Dropped a 4000 byte game message of kind 16, which has 89 bytes"));
    // The rest in one line, once the interval is over.
    now += 0.15;
    server.Upkeep();
    EXPECT_TRUE(LogHas("DPNID 00000001: Dropped 5 game messages of a size that their kind does not have"));
    // The next wrong one, after a quiet interval, has a line of its own.
    now += 1.0;
    Send(1, unknownKind);
    EXPECT_TRUE(LogHas("DPNID 00000001: Dropped a 12 byte game message of the unknown kind 7"));
    // Every kind at its size is relayed.
    Send(1, chat);
    ASSERT_EQ(out.To(2).size(), 1u);
    EXPECT_EQ(out.To(2)[0].bytes, RelayedFrom(chat.data(), chat.size(), server.ParticipantIdOf(1).value()));
}

TEST_F(MazeServerTest, ASpectatorPutsNoAircraftIntoTheSession) {
    server.SetFlyerPassword("secret");
    server.SetSpectatorPassword("watch");
    Join(1, "Ann", "secret");
    Join(2, "Bob", "watch");
    ASSERT_EQ(LastReply(2).mayFly, 0u);
    const ParticipantId ann = server.ParticipantIdOf(1).value();
    out.sent.clear();
    const float vector[3] = {1, 2, 3};
    const Packet flight[] = {
        EncodeModelChoice(NetPacketType::GameMessage, kAllParticipants, 0),
        EncodePosition(NetPacketType::GameMessage, kAllParticipants, PositionData {}),
        EncodeSoundState(NetPacketType::GameMessage, kAllParticipants, ReceivedSoundState {}),
        EncodeSoundLevels(NetPacketType::GameMessage, kAllParticipants, 1, 2),
        EncodePartFull(NetPacketType::GameMessage, kAllParticipants, 0, PartState {}),
        EncodePartFlag(NetPacketType::GameMessage, kAllParticipants, 0, 1),
        EncodePartVector(NetPacketType::GameMessage, kAllParticipants, GameMessageKind::PartVectorSecond, 0, vector, 1),
        EncodeSticks(NetPacketType::GameMessage, kAllParticipants, {1, 2, 3, 4}),
        EncodeModelChoice(NetPacketType::GameMessage, ann, 0),  // as an answer to Ann
        EncodePosition(NetPacketType::GameMessage, ann, PositionData {}),
    };
    for (int round = 0; round < 3; ++round)
        for (const Packet& packet : flight) Send(2, packet);
    EXPECT_TRUE(out.sent.empty());
    // One line, however many it sends.
    const std::string line =
        "DPNID 00000002: Bob is a spectator.  Dropping its aircraft choice, positions and other flight messages";
    const auto lines = log.QueuedLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
    // It chats and asks for the state of the others; the flyer flies.
    Send(2, EncodeChat(NetPacketType::GameMessage, kAllParticipants, "nice loop"));
    Send(2, EncodeStateRequest(NetPacketType::GameMessage, ann));
    EXPECT_EQ(KindCount(out, 1, GameMessageKind::Chat), 1u);
    EXPECT_EQ(KindCount(out, 1, GameMessageKind::StateRequest), 1u);
    for (size_t i = 0; i < 8; ++i) Send(1, flight[i]);  // the ones to everyone
    EXPECT_EQ(KindCount(out, 2, GameMessageKind::ModelChoice), 1u);
    EXPECT_EQ(KindCount(out, 2, GameMessageKind::Position), 1u);
    EXPECT_EQ(KindCount(out, 2, GameMessageKind::Sticks), 1u);
}

TEST_F(MazeServerTest, FullStateAnswersAreOutsideTheBudgetAndStateRequestsPassOncePerInterval) {
    Join(1, "Ann");
    // Ann spends her whole budget, then Bob joins and asks twice: Ann's full state for Bob
    // still goes through, as an answer the server passed on.
    const Packet sticks = EncodeSticks(NetPacketType::GameMessage, kAllParticipants, {1, 2, 3, 4});
    Join(2, "Bob");
    Join(3, "Cy");
    const ParticipantId ann = server.ParticipantIdOf(1).value(), bob = server.ParticipantIdOf(2).value();
    for (int i = 0; i < RelayBudget::kBurstIntervals * RelayBudget::kMessageBudget; ++i) Send(1, sticks);
    out.sent.clear();
    for (int i = 0; i < 5; ++i) Send(2, EncodeStateRequest(NetPacketType::GameMessage, ann));
    EXPECT_EQ(KindCount(out, 1, GameMessageKind::StateRequest), 1u);  // once per interval
    for (int i = 0; i < 2 * CMazeServer::kFullStateMessages; ++i)
        Send(1, EncodePartFlag(NetPacketType::GameMessage, bob, 0, 1));
    EXPECT_EQ(KindCount(out, 2, GameMessageKind::PartFlag), 2u * CMazeServer::kFullStateMessages);
    // Beyond what was asked for, the budget counts again.
    Send(1, EncodePartFlag(NetPacketType::GameMessage, bob, 0, 1));
    EXPECT_EQ(KindCount(out, 2, GameMessageKind::PartFlag), 2u * CMazeServer::kFullStateMessages);
    // The next interval passes the next request on.
    now += 0.15;
    Send(2, EncodeStateRequest(NetPacketType::GameMessage, ann));
    EXPECT_EQ(KindCount(out, 1, GameMessageKind::StateRequest), 2u);
}
