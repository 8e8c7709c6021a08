// The in-process session server: records and ids, start positions, the login paths, the
// join lines, relaying, the participant limit and malformed packets.

#include "net/maze_server.h"
#include "net_fakes.h"
#include "platform/system/ini.h"

#include <gtest/gtest.h>

#include <algorithm>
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

    // An old version is refused: no reply, the sender rejected, the record stays taken.
    server.PlayerConnected(20);
    Login(20, "Old", "", false, 199);
    EXPECT_EQ(out.To(20).size(), 1u);  // the configuration only
    EXPECT_TRUE(LogHas("DPNID 00000014: Client version=199 (Rejected)"));
    EXPECT_TRUE(LogHas("DPNID 00000014: Rejecting client"));
    ASSERT_FALSE(out.rejected.empty());
    EXPECT_EQ(out.rejected.back(), std::make_pair(20u, 1u));
    EXPECT_TRUE(server.ParticipantIdOf(20).has_value());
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

    // The position line after 600 s of application time.
    now = 601.0;
    Send(1, choice);
    EXPECT_TRUE(LogHas("DPNID 00000001: Position is (-1.00,-1.00)"));
}

TEST_F(MazeServerTest, TheThirtyThirdConnectionFindsTheServerFullUntilSetUp) {
    for (uint32_t d = 1; d <= 32; ++d) server.PlayerConnected(d);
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
    out.sent.clear();
    out.rejected.clear();
    // A login of the wrong size: rejected, no reply.
    Packet login = EncodeClientLogin({});
    login.pop_back();
    Send(1, login);
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(out.rejected.size(), 1u);
    // A login whose name has no NUL.
    login = EncodeClientLogin({});
    for (size_t i = 6; i < 15; ++i) login[i] = 'x';
    Send(1, login);
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(out.rejected.size(), 2u);
    // Unknown types and packets too short for a type.
    const Packet unknown = {7, 0, 0, 0, 0, 0, 0, 0};
    Send(1, unknown);
    EXPECT_TRUE(LogHas("ERROR! Unknown 8 byte packet from player 00000001"));
    const uint8_t one = 3;
    server.PacketReceived(1, &one, 1);
    EXPECT_TRUE(LogHas("ERROR! Unknown 1 byte packet from player 00000001"));
    EXPECT_EQ(out.rejected.size(), 4u);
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
    Send(1, big);
    EXPECT_TRUE(out.sent.empty());
}
