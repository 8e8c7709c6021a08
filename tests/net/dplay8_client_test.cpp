// The connection's logic on a fake host: search, found hosts, connect attempts, session
// end, statistics.

#include "net/dplay8_client.h"
#include "net/host_search_datagram.h"
#include "tests/net/fake_network_host.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sstream>

namespace {

struct RecordingOwner : INetClient {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint32_t> lost;
    std::vector<std::string> order;
    int PacketReceived(uint32_t, const uint8_t* data, size_t size) override {
        packets.emplace_back(data, data + size);
        order.push_back("packet");
        return 0;
    }
    void SessionLost(uint32_t reason) override {
        lost.push_back(reason);
        order.push_back("lost");
    }
};

SessionGuid Instance(uint8_t n) {
    SessionGuid guid {};
    guid[0] = n;
    guid[15] = 0xA5;
    return guid;
}

std::vector<uint8_t> Answer(const SessionGuid& instance, uint16_t port,
                            const SessionGuid& application = VolantisApplicationGuid()) {
    HostSearchAnswer answer;
    answer.application = application;
    answer.instance = instance;
    answer.port = port;
    return EncodeHostSearchAnswer(answer);
}

NetAddress At(const char* ip, uint16_t port) {
    NetAddress address;
    EXPECT_TRUE(ParseIpv4(ip, address));
    address.port = port;
    return address;
}

class ClientFixture : public ::testing::Test {
protected:
    ClientFixture() : client(queue, net.Factory(), [this] { return now; }) {
        client.SetOwner(&owner);
        client.SetLog([this](int level, const std::string& text) { log.push_back(std::to_string(level) + " " + text); });
        client.SetConnectPreparation([this] { ++preparations; });
    }

    void Found(uint8_t instance, const char* ip, uint16_t port = kSessionPort) {
        net.Datagram(At(ip, 40000), Answer(Instance(instance), port));
    }

    // Connected to the first found host: returns its peer.
    uint32_t Connected() {
        EXPECT_EQ(client.Init(), kNetOk);
        EXPECT_EQ(client.EnumerateHosts(""), kNetOk);
        Found(1, "127.0.0.1");
        EXPECT_EQ(client.ConnectToFoundHost(), 0);
        const uint32_t peer = net.nextPeer - 1;
        net.events->HostConnected(peer);
        EXPECT_EQ(client.ConnectToFoundHost(), 1);
        return peer;
    }

    double now = 100.0;
    FakeNetwork net;
    PacketQueue queue {8};
    RecordingOwner owner;
    std::vector<std::string> log;
    int preparations = 0;
    CDPlay8Client client;
};

}  // namespace

TEST_F(ClientFixture, WithoutAHostNothingIsSentAndNoSearchStarts) {
    const uint8_t packet[] = {1, 2, 3};
    EXPECT_EQ(client.Send(packet, sizeof packet, true, 0), 0);
    EXPECT_EQ(client.EnumerateHosts(""), kNetFail);
    EXPECT_EQ(client.CancelEnumeration(), kNetFail);
    EXPECT_EQ(client.RefreshStats(), kNetFail);
    EXPECT_EQ(client.ConnectToFoundHost(), 0);
    EXPECT_TRUE(client.IsSessionLost());
    EXPECT_EQ(client.LostReason(), 0u);
    EXPECT_EQ(net.hostsMade, 0);
    EXPECT_TRUE(net.sent.empty());

    net.failToMake = true;
    EXPECT_EQ(client.Init(), kNetFail);
    EXPECT_FALSE(client.HasHost());
}

TEST_F(ClientFixture, InitMakesAClientHostThatTakesNoIncomingConnections) {
    ASSERT_EQ(client.Init(), kNetOk);
    EXPECT_TRUE(client.IsSessionLost());
    EXPECT_FALSE(net.options.acceptIncoming);
    EXPECT_TRUE(net.options.allowBroadcast);
    EXPECT_EQ(net.options.bind.port, 0);
    // A server that stops answering is given up after 10 s, whether the pilot was flying
    // (much traffic) or parked (little): not the transport's 30 s for a quiet connection.
    EXPECT_EQ(net.options.peerTimeoutMs, 10000u);
    client.Shutdown();
    EXPECT_FALSE(net.hostAlive);
    EXPECT_TRUE(client.IsSessionLost());
}

TEST_F(ClientFixture, SearchesTheLocalNetworkOrTheTypedAddressWithItsLogLine) {
    ASSERT_EQ(client.Init(), kNetOk);
    EXPECT_EQ(client.StartHostSearch(1, 0, ""), kNetOk);
    EXPECT_EQ(log.back(), "2 Connecting to local server (searches the local subnet)");
    EXPECT_TRUE(net.repeating);
    EXPECT_EQ(net.repeatedTo, At("255.255.255.255", 2309));
    EXPECT_EQ(net.repeatedIntervalMs, 1000u);
    const auto query = ParseHostSearchQuery(net.repeatedBytes.data(), net.repeatedBytes.size());
    ASSERT_TRUE(query);
    EXPECT_EQ(query->application, VolantisApplicationGuid());

    EXPECT_EQ(client.StartHostSearch(0, 1, "192.168.1.20"), kNetOk);
    EXPECT_EQ(log.back(), "2 Connecting to remote server at '192.168.1.20'");
    EXPECT_EQ(net.repeatedTo, At("192.168.1.20", 2309));

    // Numeric addresses only: a name is never looked up.
    EXPECT_EQ(client.StartHostSearch(0, 1, "localhost"), kNetInvalidArgument);
    EXPECT_EQ(log.back(), "2 Connecting to remote server at 'localhost'");
    EXPECT_FALSE(net.repeating);
    EXPECT_EQ(client.StartHostSearch(0, 0, "10.0.0.1"), kNetFail);

    EXPECT_EQ(client.EnumerateHosts("127.0.0.1"), kNetOk);
    EXPECT_EQ(client.CancelEnumeration(), kNetOk);
    EXPECT_FALSE(net.repeating);
    EXPECT_FALSE(client.Searching());
}

TEST_F(ClientFixture, RecordsAnswersOfItsApplicationWhileSearching) {
    ASSERT_EQ(client.Init(), kNetOk);
    Found(1, "127.0.0.1");  // no search yet
    EXPECT_EQ(client.FoundHostCount(), 0u);

    ASSERT_EQ(client.EnumerateHosts(""), kNetOk);
    Found(1, "127.0.0.1", 3000);
    Found(1, "127.0.0.2", 3001);  // the same instance again: one entry, the later address
    Found(2, "127.0.0.3");
    net.Datagram(At("127.0.0.9", 1), Answer(Instance(3), 2309, Instance(77)));  // another application
    ASSERT_EQ(client.FoundHostCount(), 2u);
    FoundHost host;
    ASSERT_TRUE(client.FoundHostAt(0, host));
    EXPECT_EQ(host.instance, Instance(1));
    EXPECT_EQ(host.address, At("127.0.0.2", 3001));
    ASSERT_TRUE(client.FoundHostAt(1, host));
    EXPECT_EQ(host.address, At("127.0.0.3", 2309));

    // Search datagrams are taken whether valid or not; anything else is the connection's.
    bool taken = false;
    net.Datagram(At("127.0.0.9", 1), {'V', 'L', 'S', 'A', 9, 9, 9}, &taken);
    EXPECT_TRUE(taken);
    net.Datagram(At("127.0.0.9", 1), {0x00, 0x01, 0x02, 0x03, 0x04, 0x05}, &taken);
    EXPECT_FALSE(taken);

    // A new search starts with an empty table; answers after a cancel are ignored.
    ASSERT_EQ(client.EnumerateHosts(""), kNetOk);
    EXPECT_EQ(client.FoundHostCount(), 0u);
    ASSERT_EQ(client.CancelEnumeration(), kNetOk);
    Found(5, "127.0.0.5");
    EXPECT_EQ(client.FoundHostCount(), 0u);
}

TEST_F(ClientFixture, TheTwoHundredFiftySeventhInstanceIsDropped) {
    ASSERT_EQ(client.Init(), kNetOk);
    ASSERT_EQ(client.EnumerateHosts(""), kNetOk);
    for (int i = 0; i < 257; ++i) {
        SessionGuid guid = Instance(static_cast<uint8_t>(i));
        guid[1] = static_cast<uint8_t>(i >> 8);
        net.Datagram(At("127.0.0.1", 1), Answer(guid, 2309));
    }
    EXPECT_EQ(client.FoundHostCount(), 256u);
    EXPECT_EQ(client.DroppedAnswers(), 1u);
}

TEST_F(ClientFixture, WithNoFoundHostAConnectChangesNothing) {
    ASSERT_EQ(client.Init(), kNetOk);
    ASSERT_EQ(client.EnumerateHosts(""), kNetOk);
    EXPECT_EQ(client.ConnectToFoundHost(), 0);
    EXPECT_EQ(preparations, 0);
    EXPECT_TRUE(net.connects.empty());
}

TEST_F(ClientFixture, AnAttemptStartsAndReturnsAndALaterTrySeesItAccepted) {
    ASSERT_EQ(client.Init(), kNetOk);
    ASSERT_EQ(client.EnumerateHosts(""), kNetOk);
    Found(1, "127.0.0.1", 4000);
    EXPECT_EQ(client.ConnectToFoundHost(), 0);  // started, not waited for
    EXPECT_EQ(preparations, 1);
    ASSERT_EQ(net.connects.size(), 1u);
    EXPECT_EQ(net.connects[0], At("127.0.0.1", 4000));
    EXPECT_EQ(client.ConnectToFoundHost(), 0);  // no answer yet: still waiting
    EXPECT_EQ(net.connects.size(), 1u);
    EXPECT_TRUE(client.IsSessionLost());

    net.events->HostConnected(1);
    EXPECT_EQ(client.ConnectToFoundHost(), 1);
    EXPECT_FALSE(client.IsSessionLost());
    EXPECT_FALSE(net.repeating);  // the search ends with the connection
    EXPECT_FALSE(client.Searching());

    const uint8_t packet[] = {3, 0, 0, 0, 9};
    EXPECT_EQ(client.Send(packet, sizeof packet, true, 500), 0);
    EXPECT_EQ(client.Send(packet, sizeof packet, false, 0), 0);
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[0].peer, 1u);
    EXPECT_TRUE(net.sent[0].reliable);
    EXPECT_FALSE(net.sent[1].reliable);
    EXPECT_EQ(net.sent[1].bytes, std::vector<uint8_t>(packet, packet + sizeof packet));
    std::vector<uint8_t> big(4097, 1);
    EXPECT_NE(client.Send(big.data(), big.size(), true, 0), 0);
    EXPECT_EQ(net.sent.size(), 2u);
}

TEST_F(ClientFixture, AFailedOrOverdueAttemptMovesToTheNextHost) {
    ASSERT_EQ(client.Init(), kNetOk);
    ASSERT_EQ(client.EnumerateHosts(""), kNetOk);
    Found(1, "127.0.0.1");
    Found(2, "127.0.0.2");
    EXPECT_EQ(client.ConnectToFoundHost(), 0);
    net.events->HostDisconnected(1, 0);  // refused
    EXPECT_EQ(client.ConnectToFoundHost(), 0);
    ASSERT_EQ(net.connects.size(), 2u);
    EXPECT_EQ(net.connects[1], At("127.0.0.2", 2309));
    // An abandoned attempt is ended with a word to the server, in case the transport's
    // handshake finished before this side saw it: the server would count it until it ends.
    EXPECT_EQ(net.disconnects, (std::vector<std::pair<uint32_t, uint32_t>> {{1, 0}}));
    EXPECT_TRUE(net.dropped.empty());

    now += 2.5;  // no answer in time
    EXPECT_EQ(client.ConnectToFoundHost(), 0);
    ASSERT_EQ(net.connects.size(), 3u);
    EXPECT_EQ(net.connects[2], At("127.0.0.1", 2309));  // round again
    EXPECT_EQ(net.disconnects, (std::vector<std::pair<uint32_t, uint32_t>> {{1, 0}, {2, 0}}));
    EXPECT_EQ(preparations, 3);
    EXPECT_TRUE(client.IsSessionLost());

    // An accepted attempt that ends before the upkeep saw it is a failure too.
    net.events->HostConnected(3);
    net.events->HostDisconnected(3, 0);
    EXPECT_EQ(client.ConnectToFoundHost(), 0);
    EXPECT_TRUE(client.IsSessionLost());
    EXPECT_EQ(net.connects.size(), 4u);
}

TEST_F(ClientFixture, TheServersEndOfTheSessionCarriesItsReasonAfterTheQueuedPackets) {
    const uint32_t peer = Connected();
    const uint8_t a[] = {1, 2};
    const uint8_t b[] = {3};
    net.events->HostReceived(peer, a, sizeof a, true);
    net.events->HostReceived(peer, b, sizeof b, false);
    net.events->HostDisconnected(peer, kLostReasonOutOfDate);
    EXPECT_TRUE(client.IsSessionLost());
    EXPECT_EQ(client.LostReason(), 1u);
    EXPECT_TRUE(owner.packets.empty());  // nothing reaches the owner before the pump
    client.Pump();
    EXPECT_EQ(owner.order, (std::vector<std::string> {"packet", "packet", "lost"}));
    EXPECT_EQ(owner.packets[0], std::vector<uint8_t>({1, 2}));
    EXPECT_EQ(owner.lost, std::vector<uint32_t>({1}));
    client.Pump();
    EXPECT_EQ(owner.lost.size(), 1u);  // handed over once

    // After a session nothing more is sent.
    net.sent.clear();
    EXPECT_EQ(client.Send(a, sizeof a, true, 0), 0);
    EXPECT_TRUE(net.sent.empty());
}

// A session that this side ends itself (a full server, an unanswered login) carries no
// reason from the server: the reason of an earlier session refused with one (a wrong
// password) is not read as its reason.
TEST_F(ClientFixture, ANewSessionDoesNotKeepTheReasonOfTheLastOne) {
    const uint32_t refused = Connected();
    net.events->HostDisconnected(refused, 2);
    client.Pump();
    ASSERT_EQ(client.LostReason(), 2u);
    client.Shutdown();
    Connected();
    EXPECT_EQ(client.LostReason(), 0u);
    client.Shutdown();  // this side ends it
    EXPECT_TRUE(client.IsSessionLost());
    EXPECT_EQ(client.LostReason(), 0u);
}

TEST_F(ClientFixture, PacketsOfAnAcceptedAttemptWaitForTheUpkeepToSeeIt) {
    ASSERT_EQ(client.Init(), kNetOk);
    ASSERT_EQ(client.EnumerateHosts(""), kNetOk);
    Found(1, "127.0.0.1");
    ASSERT_EQ(client.ConnectToFoundHost(), 0);
    net.events->HostConnected(1);
    const uint8_t config[] = {0, 1, 2};
    net.events->HostReceived(1, config, sizeof config, true);
    client.Pump();
    EXPECT_TRUE(owner.packets.empty());
    ASSERT_EQ(client.ConnectToFoundHost(), 1);
    client.Pump();
    ASSERT_EQ(owner.packets.size(), 1u);
}

TEST_F(ClientFixture, TheStatisticsTextReadsTheThroughputOfAFlyingSession) {
    const uint32_t peer = Connected();
    const uint8_t packet[600] = {};
    // Frames of a session: a packet sent and one received each, 0.1 s apart.
    for (int frame = 0; frame < 30; ++frame) {
        client.Send(packet, sizeof packet, true, 0);
        net.events->HostReceived(peer, packet, 400, false);
        client.Pump();
        now += 0.1;
    }
    const std::string text = client.StatsText();
    // About 1000 bytes a frame, ten frames a second.
    const size_t at = text.find("Throughput BPS: Current=");
    ASSERT_NE(at, std::string::npos) << text;
    const int current = std::atoi(text.c_str() + at + 24);
    EXPECT_GT(current, 8000) << text;
    EXPECT_LT(current, 12000) << text;
    EXPECT_EQ(text.find("Current=0 Peak=0"), std::string::npos) << text;
}

TEST_F(ClientFixture, AFloodIsBoundedByTheQueueAndCounted) {
    const uint32_t peer = Connected();
    const uint8_t byte[] = {7, 7, 7};
    for (int i = 0; i < 100; ++i) net.events->HostReceived(peer, byte, sizeof byte, false);
    EXPECT_EQ(queue.Size(), 8u);
    EXPECT_EQ(client.DroppedPackets(), 92u);
    const std::string text = client.StatsText();
    EXPECT_NE(text.find("     Dropped: NGB=276 NGP=92\n"), std::string::npos) << text;
}

TEST_F(ClientFixture, StatisticsTextHasElevenLinesFromTheConnectionsCounters) {
    const uint32_t peer = Connected();
    NetworkPeerStats stats;
    stats.roundTripMs = 12;
    stats.reliableBytesSent = 100;
    stats.reliablePacketsSent = 4;
    stats.unreliableBytesSent = 300;
    stats.unreliablePacketsSent = 6;
    stats.reliableBytesReceived = 50;
    stats.reliablePacketsReceived = 2;
    stats.unreliableBytesReceived = 5000000000ull;  // past the 32-bit limit: saturates
    stats.unreliablePacketsReceived = 3;
    stats.packetsResent = 1;
    stats.queuedPackets = 2;
    stats.queuedBytes = 64;
    net.stats[peer] = stats;

    // The first throughput call begins the window; after more than 1 s the rate is known.
    EXPECT_EQ(client.Throughput(), 0);
    const uint8_t packet[1000] = {};
    client.Send(packet, sizeof packet, true, 0);
    client.Send(packet, sizeof packet, true, 0);
    net.events->HostReceived(peer, packet, 500, false);
    now += 0.9;
    EXPECT_EQ(client.Throughput(), 0);  // the window is still open
    now += 0.35;
    EXPECT_EQ(client.Throughput(), 2000);  // 2500 bytes over 1.25 s

    now += 1.0;  // the statistics are read again after 0.5 s
    EXPECT_EQ(client.LatencyMs(), 12);
    const std::string text = client.StatsText();
    const std::string expected =
        "     Round Trip Latency MS=12ms\n"
        "     Throughput BPS: Current=2000 Peak=2000\n"
        "     Messages Received=5\n"
        "     Sent: GB=100 GP=4 NGB=300 NGP=6\n"
        "     Received: GB=50 GP=2 NGB=2147483647 NGP=3\n"
        "     Messages Transmitted: HP=0 NP=10 LP=0\n"
        "     Messages Timed Out: HP=0 NP=0 LP=0\n"
        "     Retried: GB=0 GP=1\n"
        "     Dropped: NGB=0 NGP=0\n"
        "     Send Queue Messages: HP=0 NP=2 LP=0\n"
        "     Send Queue Bytes: HP=0 NP=64 LP=0\n";
    EXPECT_EQ(text, expected);

    // Read at most every 0.5 s.
    net.stats[peer].roundTripMs = 40;
    now += 0.2;
    EXPECT_EQ(client.LatencyMs(), 12);
    now += 0.4;
    EXPECT_EQ(client.LatencyMs(), 40);
}

TEST_F(ClientFixture, CancellingTheSearchEndsAnOpenAttempt) {
    ASSERT_EQ(client.Init(), kNetOk);
    ASSERT_EQ(client.EnumerateHosts(""), kNetOk);
    Found(1, "127.0.0.1");
    Found(2, "127.0.0.2");
    ASSERT_EQ(client.ConnectToFoundHost(), 0);
    ASSERT_EQ(client.CancelEnumeration(), kNetOk);  // no answer yet: ended
    EXPECT_EQ(net.disconnects, (std::vector<std::pair<uint32_t, uint32_t>> {{1, 0}}));
    net.disconnects.clear();

    ASSERT_EQ(client.EnumerateHosts(""), kNetOk);
    Found(1, "127.0.0.1");
    ASSERT_EQ(client.ConnectToFoundHost(), 0);
    net.events->HostConnected(2);  // accepted, but the search ends before a try sees it
    ASSERT_EQ(client.CancelEnumeration(), kNetOk);
    EXPECT_EQ(net.disconnects, (std::vector<std::pair<uint32_t, uint32_t>> {{2, 0}}));  // the server is told
    const uint8_t config[] = {0, 1};
    net.events->HostReceived(2, config, sizeof config, true);
    client.Pump();  // an abandoned attempt's packets are not the session's
    EXPECT_TRUE(owner.packets.empty());
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_TRUE(client.IsSessionLost());
}

// The owner takes the attempt's refusals, then tries the host; a refusal that the server
// sends in between (as it accepts the connection) used to make that try start the next
// attempt at once, opened at the server only to be dropped when the owner, half a second
// later, took the refusal and ended the search. Now the try that finds the attempt refused
// starts none: the owner takes the refusal after it and may end the search with nothing
// open. An owner that takes no refusals still has the next attempt at its next try.
TEST_F(ClientFixture, ATryThatFindsTheAttemptRefusedStartsNoOtherUntilTheNextTry) {
    ASSERT_EQ(client.Init(), kNetOk);
    ASSERT_EQ(client.EnumerateHosts(""), kNetOk);
    Found(1, "127.0.0.1");
    ASSERT_EQ(client.ConnectToFoundHost(), 0);
    ASSERT_EQ(net.connects.size(), 1u);
    const uint32_t first = net.nextPeer - 1;

    EXPECT_EQ(client.TakeAttemptRefusal(), 0u);
    net.events->HostConnected(first);
    net.events->HostDisconnected(first, 6);
    EXPECT_EQ(client.ConnectToFoundHost(), 0);
    EXPECT_EQ(net.connects.size(), 1u) << "an attempt opened after the refusal";
    EXPECT_EQ(client.TakeAttemptRefusal(), 6u);
    ASSERT_EQ(client.CancelEnumeration(), kNetOk);
    // Only the refused attempt is ended (a network host has forgotten it already).
    for (const auto& [peer, value] : net.disconnects) EXPECT_EQ(peer, first) << "an attempt was open at the server";

    // An attempt that only timed out is followed at once; the next refused one at the try
    // after it, also when nobody took the refusal.
    ASSERT_EQ(client.EnumerateHosts(""), kNetOk);
    Found(1, "127.0.0.1");
    ASSERT_EQ(client.ConnectToFoundHost(), 0);
    ASSERT_EQ(net.connects.size(), 2u);
    now += 3.0;
    EXPECT_EQ(client.ConnectToFoundHost(), 0);
    EXPECT_EQ(net.connects.size(), 3u);
    net.events->HostDisconnected(net.nextPeer - 1, 6);
    EXPECT_EQ(client.ConnectToFoundHost(), 0);
    EXPECT_EQ(net.connects.size(), 3u);
    EXPECT_EQ(client.ConnectToFoundHost(), 0);
    EXPECT_EQ(net.connects.size(), 4u);
}
