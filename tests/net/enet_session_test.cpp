// The connection and the server host over ENet on the loopback network: search (the
// local network through 127.255.255.255, and a typed address), connect, packets both
// ways, the server's end of a session with its reason, and hostile traffic.

#include "net/dplay8_client.h"
#include "net/server_host.h"
#include "platform/enet/enet_host.h"
#include "tests/support/flood_until.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Polls until done() holds or the time is up.
struct ServerRecorder : INetServer {
    std::vector<uint32_t> connected;
    std::vector<uint32_t> disconnected;
    std::vector<std::vector<uint8_t>> packets;
    int PacketReceived(uint32_t, const uint8_t* data, size_t size) override {
        packets.emplace_back(data, data + size);
        return 0;
    }
    void PlayerConnected(uint32_t id) override { connected.push_back(id); }
    void PlayerDisconnected(uint32_t id) override { disconnected.push_back(id); }
    void SessionLost(uint32_t) override {}
};

struct ClientRecorder : INetClient {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint32_t> lost;
    int PacketReceived(uint32_t, const uint8_t* data, size_t size) override {
        packets.emplace_back(data, data + size);
        return 0;
    }
    void SessionLost(uint32_t reason) override { lost.push_back(reason); }
};

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// A plain UDP socket, for traffic that is neither search nor connection protocol.
struct RawSocket {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ~RawSocket() { close(fd); }
    void SendTo(uint16_t port, const std::vector<uint8_t>& bytes) const {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
};

class LoopbackSession : public ::testing::Test {
protected:
    void SetUp() override {
        ServerHostOptions options;
        options.bind = NetAddress {0, 0};  // every interface (so the loopback broadcast arrives), any port
        options.maxQueuedPackets = 256;
        std::string error;
        ASSERT_TRUE(server.Start(options, error)) << error;
        port = server.Address().port;
        ASSERT_NE(port, 0);
        client = MakeClient();
        client->SetOwner(&clientSide);
        ASSERT_EQ(client->Init(), kNetOk);
    }

    std::unique_ptr<CDPlay8Client> MakeClient() {
        ConnectionOptions options;
        options.sessionPort = port;
        NetAddress broadcast;
        EXPECT_TRUE(ParseIpv4("127.255.255.255", broadcast));
        options.broadcastIpv4 = broadcast.ipv4;
        options.searchRepeatMs = 100;
        return std::make_unique<CDPlay8Client>(queue, nullptr, Seconds, options);
    }

    void PumpServer() { server.Pump(serverSide); }

    // Search on the local network, then connect; the server has its participant.
    uint32_t Join() {
        const size_t before = serverSide.connected.size();
        EXPECT_EQ(client->StartHostSearch(1, 0, ""), kNetOk);
        EXPECT_TRUE(WaitFor([&] { return client->FoundHostCount() > 0; }));
        EXPECT_TRUE(WaitFor([&] { return client->ConnectToFoundHost() == 1; }));
        EXPECT_FALSE(client->IsSessionLost());
        EXPECT_TRUE(WaitFor([&] {
            PumpServer();
            return serverSide.connected.size() > before;
        }));
        return serverSide.connected.size() > before ? serverSide.connected.back() : 0;
    }

    CServerHost server;
    uint16_t port = 0;
    PacketQueue queue;
    ServerRecorder serverSide;
    ClientRecorder clientSide;
    std::unique_ptr<CDPlay8Client> client;
};

}  // namespace

TEST_F(LoopbackSession, TheSearchFindsTheServerOnTheLocalNetworkAndAtATypedAddress) {
    ASSERT_EQ(client->StartHostSearch(1, 0, ""), kNetOk);
    ASSERT_TRUE(WaitFor([&] { return client->FoundHostCount() == 1; }));
    FoundHost host;
    ASSERT_TRUE(client->FoundHostAt(0, host));
    EXPECT_EQ(host.instance, server.Instance());
    EXPECT_EQ(host.address.port, port);
    EXPECT_EQ(Ipv4Text(host.address), "127.0.0.1");

    // The query is sent again while the search runs: the same instance stays one entry.
    const uint64_t answered = server.AnsweredQueries();
    ASSERT_TRUE(WaitFor([&] { return server.AnsweredQueries() >= answered + 2; }));
    EXPECT_EQ(client->FoundHostCount(), 1u);

    // A second client searches only at the typed address.
    std::unique_ptr<CDPlay8Client> typed = MakeClient();
    ASSERT_EQ(typed->Init(), kNetOk);
    ASSERT_EQ(typed->StartHostSearch(0, 1, "127.0.0.1"), kNetOk);
    ASSERT_TRUE(WaitFor([&] { return typed->FoundHostCount() == 1; }));
    ASSERT_TRUE(typed->FoundHostAt(0, host));
    EXPECT_EQ(host.instance, server.Instance());
    EXPECT_EQ(host.address.port, port);
}

TEST_F(LoopbackSession, PacketsTravelBitExactBothWaysReliableAndNot) {
    const uint32_t participant = Join();
    ASSERT_NE(participant, 0u);
    EXPECT_EQ(server.ConnectionInfo(participant).rfind("127.0.0.1:", 0), 0u);

    std::vector<std::vector<uint8_t>> sent;
    for (size_t size : {size_t {1}, size_t {3}, size_t {5}, size_t {1400}, size_t {4096}}) {
        for (bool reliable : {true, false}) {
            sent.push_back(Pattern(size, static_cast<uint8_t>(size + reliable)));
            ASSERT_EQ(client->Send(sent.back().data(), sent.back().size(), reliable, 0), 0);
            // One at a time: an unreliable packet overtaken by a later one would be dropped.
            ASSERT_TRUE(WaitFor([&] {
                PumpServer();
                return serverSide.packets.size() == sent.size();
            }));
            EXPECT_EQ(serverSide.packets.back(), sent.back());

            ASSERT_EQ(server.SendTo(participant, sent.back().data(), sent.back().size(), reliable, 0), 0);
            ASSERT_TRUE(WaitFor([&] {
                client->Pump();
                return clientSide.packets.size() == sent.size();
            }));
            EXPECT_EQ(clientSide.packets.back(), sent.back());
        }
    }

    // Over 4096 bytes: refused both ways.
    const std::vector<uint8_t> big = Pattern(4097, 1);
    EXPECT_NE(client->Send(big.data(), big.size(), true, 0), 0);
    EXPECT_NE(server.SendTo(participant, big.data(), big.size(), true, 0), 0);
    const std::vector<uint8_t> marker = {42};
    client->Send(marker.data(), marker.size(), true, 0);
    ASSERT_TRUE(WaitFor([&] {
        PumpServer();
        return serverSide.packets.size() == sent.size() + 1;
    }));
    EXPECT_EQ(serverSide.packets.back(), marker);

    const std::string stats = client->StatsText();
    EXPECT_NE(stats.find("     Sent: GB="), std::string::npos);
    EXPECT_EQ(std::count(stats.begin(), stats.end(), '\n'), 11);
}

TEST_F(LoopbackSession, TheServersRejectEndsTheSessionWithItsReason) {
    const uint32_t participant = Join();
    ASSERT_NE(participant, 0u);
    server.Reject(participant, kLostReasonOutOfDate);
    ASSERT_TRUE(WaitFor([&] { return client->IsSessionLost(); }));
    EXPECT_EQ(client->LostReason(), kLostReasonOutOfDate);
    client->Pump();
    EXPECT_EQ(clientSide.lost, std::vector<uint32_t>({1}));
    ASSERT_TRUE(WaitFor([&] {
        PumpServer();
        return !serverSide.disconnected.empty();
    }));
    EXPECT_EQ(serverSide.disconnected[0], participant);
}

TEST_F(LoopbackSession, AClientShuttingDownLeavesTheServerAtOnce) {
    const uint32_t participant = Join();
    ASSERT_NE(participant, 0u);
    client->Shutdown();
    EXPECT_TRUE(client->IsSessionLost());
    ASSERT_TRUE(WaitFor([&] {
        PumpServer();
        return !serverSide.disconnected.empty();
    }, 2.0));
    EXPECT_EQ(serverSide.disconnected[0], participant);
    // Init again: a new host, a new search, a new session.
    ASSERT_EQ(client->Init(), kNetOk);
    EXPECT_NE(Join(), participant);
}

TEST_F(LoopbackSession, RawDatagramsAndFloodsAreDroppedCountedAndBounded) {
    const uint32_t participant = Join();
    ASSERT_NE(participant, 0u);

    // Short junk and a flood of it at the server's port: refused before the connection
    // protocol reads it.
    RawSocket raw;
    raw.SendTo(port, {1, 2, 3});
    raw.SendTo(port, {1, 2, 3, 4, 5});
    ASSERT_TRUE(WaitFor([&] { return server.DroppedDatagrams() >= 2; }));
    for (int i = 0; i < 100000; ++i) raw.SendTo(port, {static_cast<uint8_t>(i), 2, 3});
    // Search datagrams that are not valid are taken and ignored.
    raw.SendTo(port, {'V', 'L', 'S', 'Q', 1, 0, 0});
    ASSERT_TRUE(WaitFor([&] { return server.DroppedDatagrams() > 100; }));

    // The same at the client's port, with answers of another application and broken ones.
    const uint16_t clientPort = client->Address().port;
    ASSERT_NE(clientPort, 0);
    raw.SendTo(clientPort, {1, 2, 3});
    raw.SendTo(clientPort, {1, 2, 3, 4, 5});
    for (int i = 0; i < 100000; ++i) raw.SendTo(clientPort, {static_cast<uint8_t>(i), 2, 3, 4, 5});
    std::vector<uint8_t> foreign = {'V', 'L', 'S', 'A', 1, 0};
    foreign.resize(40, 0x11);
    raw.SendTo(clientPort, foreign);
    raw.SendTo(clientPort, {'V', 'L', 'S', 'A', 1, 0, 7, 7});
    ASSERT_TRUE(WaitFor([&] { return client->DroppedDatagrams() > 100; }));
    EXPECT_EQ(client->FoundHostCount(), 1u);

    // A hostile server floods the client: the client's queue holds its bound, the rest is
    // counted.
    const std::vector<uint8_t> small = {3, 0, 0};
    ASSERT_TRUE(FloodUntil([&] { server.SendTo(participant, small.data(), small.size(), false, 0); },
                           [&] { return client->DroppedPackets() > 0; }));
    EXPECT_LE(queue.Size(), PacketQueue::kDefaultMaxPackets);

    // The session still works once the flood is over (nothing more for 200 ms).
    size_t seen = 0;
    auto quietSince = Clock::now();
    ASSERT_TRUE(WaitFor([&] {
        client->Pump();
        if (clientSide.packets.size() != seen) {
            seen = clientSide.packets.size();
            quietSince = Clock::now();
        }
        return Clock::now() - quietSince > std::chrono::milliseconds(200);
    }, 30.0));
    clientSide.packets.clear();
    const std::vector<uint8_t> after = Pattern(100, 9);
    ASSERT_EQ(server.SendTo(participant, after.data(), after.size(), true, 0), 0);
    ASSERT_TRUE(WaitFor([&] {
        client->Pump();
        return !clientSide.packets.empty() && clientSide.packets.back() == after;
    }, 20.0));
    EXPECT_FALSE(client->IsSessionLost());
}

TEST_F(LoopbackSession, AHostileParticipantFloodingTheServerIsBounded) {
    // A raw connection-protocol peer: connects and sends what it likes.
    struct Quiet : NetworkHostEvents {
        std::atomic<uint32_t> connected {0};
        void HostConnected(uint32_t peer) override { connected = peer; }
        void HostReceived(uint32_t, const uint8_t*, size_t, bool) override {}
        void HostDisconnected(uint32_t, uint32_t) override {}
        bool HostDatagram(const NetAddress&, const uint8_t*, size_t, std::vector<uint8_t>&) override { return false; }
    } events;
    std::string error;
    NetworkHostOptions options;
    std::unique_ptr<NetworkHost> hostile = CreateEnetHost(options, events, error);
    ASSERT_TRUE(hostile) << error;
    NetAddress to;
    ASSERT_TRUE(ParseIpv4("127.0.0.1", to));
    to.port = port;
    const uint32_t peer = hostile->Connect(to);
    ASSERT_NE(peer, 0u);
    ASSERT_TRUE(WaitFor([&] { return events.connected.load() == peer; }));

    const std::vector<uint8_t> three = {4, 0, 0};
    const std::vector<uint8_t> five = {3, 0, 255, 0, 40};
    int sent = 0;
    ASSERT_TRUE(FloodUntil([&] {
        const auto& bytes = sent % 2 ? three : five;
        hostile->Send(peer, bytes.data(), bytes.size(), sent % 3 == 0);
        ++sent;
    }, [&] { return server.DroppedPackets() > 0; }));
    PumpServer();
    EXPECT_LE(serverSide.packets.size(), 256u);  // the bound of this server's queue
    ASSERT_EQ(serverSide.connected.size(), 1u);
    for (const auto& packet : serverSide.packets) EXPECT_TRUE(packet == three || packet == five);
}
