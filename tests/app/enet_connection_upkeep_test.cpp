// The program's network session on the network connection, kept alive by the connection
// upkeep as the main loop does, on a host without a network and a clock the test moves:
// the search as the join choices say, connect tries every half second, the session's
// login, a lost session with its reason, the fall-back to the in-process server, the next
// search 10 s later and the statistics block every 600 s.

#include "app/globals.h"
#include "app/session/client_net_session.h"
#include "app/session/connection_upkeep.h"
#include "app/session/enet_net_connection.h"
#include "scene/globals.h"
#include "net/host_search_datagram.h"
#include "net/protocol.h"
#include "tests/net/fake_network_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

NetAddress At(const char* ip, uint16_t port) {
    NetAddress address;
    EXPECT_TRUE(ParseIpv4(ip, address));
    address.port = port;
    return address;
}

// The session as the loop sees it, with the log's lines kept queued (no writer, no file)
// so that the test reads every line of the client log in order.
class QueuedLogSession final : public NetSession {
public:
    explicit QueuedLogSession(ClientNetSession& inner) : inner_(inner) {}
    void StartLog() override {}
    void StopLog() override {}
    void LogLine(int level, const std::string& text) override { inner_.LogLine(level, text); }
    float UpdateLogTimestamp() override { return inner_.UpdateLogTimestamp(); }
    void OpenLogFile() override {}
    bool Init() override { return inner_.Init(); }
    void Shutdown() override { inner_.Shutdown(); }
    bool SessionLost() const override { return inner_.SessionLost(); }
    int LostReason() const override { return inner_.LostReason(); }
    bool StartHostSearch(const NetSettings& settings) override { return inner_.StartHostSearch(settings); }
    void CancelHostSearch() override { inner_.CancelHostSearch(); }
    bool ConnectToFoundHost() override { return inner_.ConnectToFoundHost(); }
    uint32_t TakeAttemptRefusal() override { return inner_.TakeAttemptRefusal(); }
    std::string StatsText() override { return inner_.StatsText(); }
    bool DisconnectRequested() const override { return inner_.DisconnectRequested(); }
    void ClearDisconnectRequest() override { inner_.ClearDisconnectRequest(); }
    bool LoginAnswered() const override { return inner_.LoginAnswered(); }
    void ResetClient() override { inner_.ResetClient(); }
    void ClearThings() override { inner_.ClearThings(); }
    void DropAllThings() override { inner_.DropAllThings(); }
    void SetupLocalServer() override { inner_.SetupLocalServer(); }
    void ConnectLocalServer() override { inner_.ConnectLocalServer(); }
    void DeliverReceived() override { inner_.DeliverReceived(); }

private:
    ClientNetSession& inner_;
};

class EnetUpkeepTest : public ::testing::Test {
protected:
    EnetUpkeepTest()
        : session([this](PacketQueue& queue, ClientLog& log) -> std::unique_ptr<NetConnection> {
              EnetConnectionSettings settings;
              settings.options.sessionPort = 4321;
              settings.options.broadcastIpv4 = At("127.255.255.255", 0).ipv4;
              settings.loopbackOnly = true;
              settings.factory = net.Factory();
              settings.clock = [this] { return now; };
              return std::make_unique<EnetNetConnection>(queue, log, settings);
          }),
          loop(session),
          upkeep(loop, [this] { ++sceneResets; }, [this](const RefusalNotice& notice) { told.push_back(notice); }) {
        JoiningPlayerName = "alice";
        JoiningPlayerPassword = "pw";
        ConnectionStatus = 0;
        OfflineMode = 1;
    }

    // The server's configuration arrives on the connection (queued until a pass delivers it).
    void SendConfiguration(uint32_t peer) {
        ServerConfigData config;
        config.reliablePercent = 15;
        config.updateIntervalMs = 100;
        config.sendTimeoutMs = 150;
        const Packet packet = EncodeServerConfig(config);
        net.events->HostReceived(peer, packet.data(), packet.size(), true);
    }

    // One idle pass of the main loop at application time t.
    void Pass(double t) {
        now = t;
        loop.DeliverReceived();
        upkeep.Idle(static_cast<float>(t));
    }

    std::vector<std::string> Lines() {
        std::vector<std::string> lines = session.Log().QueuedLines();
        for (std::string& line : lines) line = line.substr(0, line.find_last_not_of('\0') + 1);
        return lines;
    }
    size_t Count(const std::string& line) {
        std::vector<std::string> lines = Lines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    void Answer(uint8_t instance, const char* ip) {
        HostSearchAnswer answer;
        answer.application = VolantisApplicationGuid();
        answer.instance[0] = instance;
        answer.port = 4321;
        net.Datagram(At(ip, 4321), EncodeHostSearchAnswer(answer));
    }
    // The last packet the client sent over the network, as its type.
    int LastSentType() {
        if (net.sent.empty()) return -1;
        uint16_t type = 0;
        return DecodePacketType(net.sent.back().bytes.data(), net.sent.back().bytes.size(), type) ? type : -1;
    }

    double now = 0.0;
    FakeNetwork net;
    int sceneResets = 0;
    std::vector<RefusalNotice> told;  // what the pilot was told
    ClientNetSession session;
    QueuedLogSession loop;
    ConnectionUpkeep upkeep;
};

}  // namespace

TEST_F(EnetUpkeepTest, TheSearchFollowsTheJoinChoicesAndStaysOnThisMachineInTestRuns) {
    ASSERT_TRUE(upkeep.Start(true, "10.0.0.9"));
    Pass(0.0);
    ASSERT_TRUE(net.repeating);
    EXPECT_EQ(net.repeatedTo, At("127.255.255.255", 4321));
    EXPECT_EQ(Count("Connecting to local server (searches the local subnet)"), 1u);
    EXPECT_EQ(Count("Starting DirectPlaying host enumeration"), 1u);

    // A typed address on this machine is searched; one elsewhere is refused in a test run
    // and the search is tried again after the retry time.
    ClientNetSession other([this](PacketQueue& queue, ClientLog& log) -> std::unique_ptr<NetConnection> {
        EnetConnectionSettings settings;
        settings.loopbackOnly = true;
        settings.factory = net.Factory();
        settings.clock = [this] { return now; };
        return std::make_unique<EnetNetConnection>(queue, log, settings);
    });
    NetSettings typed;
    typed.useRemoteAddress = 1;
    typed.remoteAddress = "127.0.0.7";
    ASSERT_TRUE(other.Init());
    EXPECT_TRUE(other.StartHostSearch(typed));
    EXPECT_EQ(net.repeatedTo, At("127.0.0.7", 2309));
    other.CancelHostSearch();
    typed.remoteAddress = "10.0.0.9";
    EXPECT_FALSE(other.StartHostSearch(typed));
    EXPECT_FALSE(net.repeating);
    typed.remoteAddress = "0.0.0.0";
    EXPECT_FALSE(other.StartHostSearch(typed));
    EXPECT_FALSE(net.repeating);
}

TEST_F(EnetUpkeepTest, TheEnvironmentOfTestRunsKeepsTheSearchOnTheLoopbackNetwork) {
    setenv("VOLANTIS_TEST_NETWORK", "loopback", 1);
    setenv("VOLANTIS_SESSION_PORT", "40123", 1);
    EnetConnectionSettings settings = EnetConnectionSettingsFromEnvironment();
    EXPECT_TRUE(settings.loopbackOnly);
    EXPECT_EQ(settings.options.broadcastIpv4, At("127.255.255.255", 0).ipv4);
    EXPECT_EQ(settings.options.sessionPort, 40123);
    for (const char* bad : {"0", "65536", "12ab", ""}) {
        setenv("VOLANTIS_SESSION_PORT", bad, 1);
        EXPECT_EQ(EnetConnectionSettingsFromEnvironment().options.sessionPort, kSessionPort) << bad;
    }
    unsetenv("VOLANTIS_TEST_NETWORK");
    unsetenv("VOLANTIS_SESSION_PORT");
    settings = EnetConnectionSettingsFromEnvironment();
    EXPECT_FALSE(settings.loopbackOnly);
    EXPECT_EQ(settings.options.broadcastIpv4, 0u);
    EXPECT_EQ(settings.options.sessionPort, kSessionPort);
}

TEST_F(EnetUpkeepTest, AFoundServerIsJoinedAndALostSessionFallsBackToTheInProcessServer) {
    ASSERT_TRUE(upkeep.Start(true, ""));
    Pass(0.0);
    const int hostsMade = net.hostsMade;
    // Offline at once: the client logs in to the in-process server.
    Pass(0.05);
    Pass(0.1);
    EXPECT_EQ(session.Client().OwnDpnid(), 2u);
    EXPECT_EQ(OfflineMode, 1);
    EXPECT_EQ(ConnectionStatus, 0);

    // No answer yet: no connect attempt.
    Pass(0.7);
    EXPECT_TRUE(net.connects.empty());
    // A server answers: the next try (0.5 s after the last) starts an attempt and returns.
    Answer(1, "127.0.0.1");
    Pass(0.9);
    EXPECT_TRUE(net.connects.empty());
    Pass(1.3);
    ASSERT_EQ(net.connects.size(), 1u);
    EXPECT_EQ(net.connects[0], At("127.0.0.1", 4321));
    EXPECT_EQ(session.Client().Outbound(), session.Connection().Outbound());
    const uint32_t peer = net.nextPeer - 1;

    // The server accepts and at once sends its configuration; it waits in the queue until
    // the upkeep has seen the connection, then the client logs in over the network.
    net.events->HostConnected(peer);
    SendConfiguration(peer);
    Pass(1.5);  // too early for the next try: nothing is delivered yet
    EXPECT_EQ(ConnectionStatus, 0);
    EXPECT_TRUE(net.sent.empty());
    Pass(1.9);
    EXPECT_EQ(Count("Connected to server.  Host enumeration stopped."), 1u);
    EXPECT_EQ(ConnectionStatus, 2);
    EXPECT_EQ(OfflineMode, 0);
    EXPECT_FALSE(upkeep.Searching());
    EXPECT_FALSE(net.repeating);
    Pass(2.0);
    EXPECT_FALSE(upkeep.OfflineActive());
    EXPECT_EQ(session.Client().Config().updateIntervalMs, 100);
    EXPECT_EQ(LastSentType(), 1);  // the login
    EXPECT_EQ(net.sent.back().peer, peer);

    // The server refuses the client as out of date: the session ends with reason 1.
    net.events->HostDisconnected(peer, 1);
    Pass(50.0);
    EXPECT_EQ(Count("Disconnected from server"), 1u);
    EXPECT_EQ(Count("Disconnected because MazeClient is out of date."), 1u);
    EXPECT_EQ(Count("Please get updated version"), 1u);
    EXPECT_EQ(OfflineMode, 1);
    EXPECT_EQ(net.hostsMade, hostsMade + 1);  // shut down and made again
    Pass(50.1);
    Pass(50.2);
    EXPECT_EQ(session.Client().Outbound() != session.Connection().Outbound(), true);
    EXPECT_EQ(session.LocalServer().ParticipantsConnected(), 1);
    // Refused, not lost: the next search a whole round later, as the status line says.
    EXPECT_FALSE(net.repeating);
    Pass(229.9);
    EXPECT_FALSE(net.repeating);
    Pass(230.1);
    EXPECT_TRUE(net.repeating);
    EXPECT_EQ(Count("Starting DirectPlaying host enumeration"), 2u);
    // Neither the connect attempt nor the refused connection's end touched the scene.
    EXPECT_EQ(sceneResets, 0);

    // The next connection is admitted and joins; when that session is lost its things go
    // back to their start, and the search comes 10 s later.
    Answer(1, "127.0.0.1");
    Pass(230.7);
    ASSERT_EQ(net.connects.size(), 2u);
    const uint32_t second = net.nextPeer - 1;
    net.events->HostConnected(second);
    SendConfiguration(second);
    Pass(231.3);
    ASSERT_EQ(ConnectionStatus, 2);
    ConnectionStatus = 3;  // the join
    net.events->HostDisconnected(second, 0);
    Pass(240.0);
    EXPECT_EQ(Count("Disconnected from server"), 2u);
    EXPECT_EQ(sceneResets, 1);
    Pass(249.9);
    EXPECT_FALSE(net.repeating);
    Pass(250.1);
    EXPECT_TRUE(net.repeating);
}

// Two connections from the pilot's own address wait for their login at the server, which
// then refuses every further one from that address as it accepts it. The simulator showed
// "Connecting to Skyfair Server..." for as long as they lasted, trying again every half
// second: the attempt failed and the reason was dropped. Now the pilot hears of it as of a
// refusal after the login: the log names it, the pilot is told once, the status line names
// it, and the search ends until a whole round later.
TEST_F(EnetUpkeepTest, ARefusalAsTheConnectionIsAcceptedIsHeard) {
    ConnectionRefusal.clear();
    ASSERT_TRUE(upkeep.Start(true, ""));
    Pass(0.0);
    Answer(1, "127.0.0.1");
    for (double t = 0.1; t < 2.0 && net.connects.empty(); t += 0.1) Pass(t);
    ASSERT_EQ(net.connects.size(), 1u);
    const uint32_t peer = net.nextPeer - 1;
    net.events->HostConnected(peer);
    net.events->HostDisconnected(peer, 6);
    for (double t = 2.0; t < 3.0; t += 0.1) Pass(t);
    EXPECT_EQ(Count("The server refused the connection: too many connections from this address (reason 6)."), 1u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find("too many connections from this machine's address"), std::string::npos);
    EXPECT_EQ(ConnectionStatus, 1);
    EXPECT_EQ(ConnectionRefusal, "too many connections from this address");
    EXPECT_FALSE(upkeep.Searching());
    EXPECT_FALSE(net.repeating);
    EXPECT_EQ(net.connects.size(), 1u);
    EXPECT_EQ(sceneResets, 0);
    ConnectionRefusal.clear();
}

// A server accepts the connection and sends its configuration, then answers the login with
// a reply too short to read. Meanwhile the client sends it nothing but the login, whatever
// the pilot does; 10 s after the connection it ends it, flies on against the in-process
// server and searches again 10 s later.
TEST_F(EnetUpkeepTest, AConnectionWhoseLoginIsNotAnsweredReadablyEndsAfterTenSeconds) {
    ASSERT_TRUE(upkeep.Start(true, ""));
    Pass(0.0);
    Pass(0.1);
    Answer(1, "127.0.0.1");
    Pass(0.6);  // the attempt starts
    ASSERT_EQ(net.connects.size(), 1u);
    const uint32_t peer = net.nextPeer - 1;
    net.events->HostConnected(peer);
    SendConfiguration(peer);
    Pass(1.2);
    ASSERT_EQ(ConnectionStatus, 2);
    Pass(1.3);
    ASSERT_EQ(LastSentType(), 1);  // the login
    Packet unreadable = EncodeLoginReply({});
    unreadable.resize(33);
    net.events->HostReceived(peer, unreadable.data(), unreadable.size(), true);
    const int hostsMade = net.hostsMade;
    for (double t = 1.4; t < 11.15; t += 0.1) {
        // The pilot flies, chats and chooses an aircraft: none of it goes out yet.
        session.Client().SendPosition({}, Quaternion {}, {1, 2, 3});
        session.Client().SendChat("anyone?");
        session.Client().SelectModel(0);
        Pass(t);
    }
    EXPECT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(ConnectionStatus, 2);
    EXPECT_EQ(net.hostsMade, hostsMade);
    Pass(11.3);
    EXPECT_EQ(Count("The server did not answer the login within 10 seconds."), 1u);
    EXPECT_EQ(Count("Intentional disconnect."), 1u);
    EXPECT_EQ(net.hostsMade, hostsMade + 1);  // the connection ended: shut down and made again
    EXPECT_EQ(OfflineMode, 1);
    Pass(11.4);
    EXPECT_EQ(Count("Disconnected from server"), 1u);
    EXPECT_EQ(ConnectionStatus, 1);
    Pass(11.5);
    EXPECT_EQ(session.LocalServer().ParticipantsConnected(), 1);
    EXPECT_FALSE(net.repeating);
    Pass(21.3);
    EXPECT_FALSE(net.repeating);
    Pass(21.5);
    EXPECT_TRUE(net.repeating);
    EXPECT_EQ(ConnectionStatus, 0);
}

TEST_F(EnetUpkeepTest, WithoutAnAnswerTheSearchStopsAfterAMinuteAndTheStatisticsAreLogged) {
    ASSERT_TRUE(upkeep.Start(false, "127.0.0.1"));
    Pass(0.0);
    EXPECT_EQ(Count("Connecting to remote server at '127.0.0.1'"), 1u);
    EXPECT_EQ(net.repeatedTo, At("127.0.0.1", 4321));
    for (double t = 0.1; t < 60.0; t += 0.1) Pass(t);
    EXPECT_TRUE(net.repeating);
    Pass(60.2);
    EXPECT_FALSE(net.repeating);
    EXPECT_EQ(Count("No host found. Stopping DirectPlaying host enumeration"), 1u);
    EXPECT_EQ(Count("Will try again in 2 minutes."), 1u);
    EXPECT_EQ(ConnectionStatus, 1);
    Pass(180.1);
    EXPECT_FALSE(net.repeating);
    Pass(180.3);
    EXPECT_TRUE(net.repeating);
    Pass(240.5);
    EXPECT_FALSE(net.repeating);

    // The statistics block: the key line and the connection's eleven lines.
    EXPECT_EQ(Count("(Key: G=Guaranteed NG=Non-Guaranteed B=Bytes P=Packets)"), 0u);
    Pass(600.5);
    EXPECT_EQ(Count("(Key: G=Guaranteed NG=Non-Guaranteed B=Bytes P=Packets)"), 1u);
    std::vector<std::string> lines = Lines();
    auto key = std::find(lines.begin(), lines.end(), "(Key: G=Guaranteed NG=Non-Guaranteed B=Bytes P=Packets)");
    ASSERT_GE(lines.end() - key, 12);
    EXPECT_EQ(key[1], "     Round Trip Latency MS=0ms");
    EXPECT_EQ(key[11].rfind("     Send Queue Bytes: HP=0 NP=", 0), 0u);
    Pass(1200.0);
    EXPECT_EQ(Count("(Key: G=Guaranteed NG=Non-Guaranteed B=Bytes P=Packets)"), 1u);
    Pass(1201.0);
    EXPECT_EQ(Count("(Key: G=Guaranteed NG=Non-Guaranteed B=Bytes P=Packets)"), 2u);
}
