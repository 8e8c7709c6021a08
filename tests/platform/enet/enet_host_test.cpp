// The ENet host on the loopback network: connections, packets, a disconnect's value,
// datagrams outside the connection protocol, refusals.

#include "platform/enet/enet_host.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Records every event under a lock (they arrive on the host's network thread).
class Recorder : public NetworkHostEvents {
public:
    struct Packet {
        uint32_t peer;
        std::vector<uint8_t> bytes;
        bool reliable;
    };

    void HostConnected(uint32_t peer) override {
        std::lock_guard<std::mutex> lock(mutex_);
        connected_.push_back(peer);
    }
    void HostReceived(uint32_t peer, const uint8_t* data, size_t size, bool reliable) override {
        std::lock_guard<std::mutex> lock(mutex_);
        packets_.push_back({peer, std::vector<uint8_t>(data, data + size), reliable});
    }
    void HostDisconnected(uint32_t peer, uint32_t data) override {
        std::lock_guard<std::mutex> lock(mutex_);
        disconnected_.emplace_back(peer, data);
    }
    bool HostDatagram(const NetAddress&, const uint8_t* data, size_t size, std::vector<uint8_t>& reply) override {
        if (size == 0 || data[0] != 'V') return false;
        std::lock_guard<std::mutex> lock(mutex_);
        datagrams_.emplace_back(data, data + size);
        if (answer_) reply = {'V', 'R', static_cast<uint8_t>(size), 0, 0, 0};
        return true;
    }

    void Answer(bool on) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = on;
    }
    std::vector<uint32_t> Connected() {
        std::lock_guard<std::mutex> lock(mutex_);
        return connected_;
    }
    std::vector<Packet> Packets() {
        std::lock_guard<std::mutex> lock(mutex_);
        return packets_;
    }
    std::vector<std::pair<uint32_t, uint32_t>> Disconnected() {
        std::lock_guard<std::mutex> lock(mutex_);
        return disconnected_;
    }
    std::vector<std::vector<uint8_t>> Datagrams() {
        std::lock_guard<std::mutex> lock(mutex_);
        return datagrams_;
    }

private:
    std::mutex mutex_;
    std::vector<uint32_t> connected_;
    std::vector<Packet> packets_;
    std::vector<std::pair<uint32_t, uint32_t>> disconnected_;
    std::vector<std::vector<uint8_t>> datagrams_;
    bool answer_ = false;
};

NetAddress Loopback(uint16_t port) { return NetAddress {LoopbackIpv4(), port}; }

std::unique_ptr<NetworkHost> Make(Recorder& events, bool acceptIncoming = true) {
    NetworkHostOptions options;
    options.bind = Loopback(0);
    options.acceptIncoming = acceptIncoming;
    std::string error;
    auto host = CreateEnetHost(options, events, error);
    EXPECT_TRUE(host) << error;
    return host;
}

class HostPair : public ::testing::Test {
protected:
    void SetUp() override {
        server = Make(serverEvents);
        client = Make(clientEvents, false);
        ASSERT_TRUE(server && client);
        ASSERT_NE(server->Address().port, 0);
        peer = client->Connect(Loopback(server->Address().port));
        ASSERT_NE(peer, 0u);
        ASSERT_TRUE(WaitFor([&] { return !clientEvents.Connected().empty() && !serverEvents.Connected().empty(); }));
        EXPECT_EQ(clientEvents.Connected()[0], peer);
        serverPeer = serverEvents.Connected()[0];
    }

    Recorder serverEvents;
    Recorder clientEvents;
    std::unique_ptr<NetworkHost> server;
    std::unique_ptr<NetworkHost> client;
    uint32_t peer = 0;
    uint32_t serverPeer = 0;
};

}  // namespace

TEST_F(HostPair, PacketsArriveWithTheirKindAndAreCounted) {
    const std::vector<uint8_t> a = {1, 2, 3};
    const std::vector<uint8_t> b(4096, 0xAB);
    ASSERT_TRUE(client->Send(peer, a.data(), a.size(), true));
    ASSERT_TRUE(WaitFor([&] { return serverEvents.Packets().size() == 1; }));
    ASSERT_TRUE(client->Send(peer, b.data(), b.size(), false));
    ASSERT_TRUE(WaitFor([&] { return serverEvents.Packets().size() == 2; }));
    const auto packets = serverEvents.Packets();
    EXPECT_EQ(packets[0].bytes, a);
    EXPECT_TRUE(packets[0].reliable);
    EXPECT_EQ(packets[1].bytes, b);
    EXPECT_EQ(packets[0].peer, serverPeer);

    NetworkPeerStats sent;
    ASSERT_TRUE(client->PeerStats(peer, sent));
    EXPECT_EQ(sent.reliableBytesSent, 3u);
    EXPECT_EQ(sent.reliablePacketsSent, 1u);
    EXPECT_EQ(sent.unreliableBytesSent, 4096u);
    NetworkPeerStats received;
    ASSERT_TRUE(server->PeerStats(serverPeer, received));
    EXPECT_EQ(received.reliablePacketsReceived, 1u);
    EXPECT_EQ(received.unreliableBytesReceived + received.reliableBytesReceived, 4099u);

    // Refused: too big, empty, unknown peer.
    const std::vector<uint8_t> big(4097, 1);
    EXPECT_FALSE(client->Send(peer, big.data(), big.size(), true));
    EXPECT_FALSE(client->Send(peer, a.data(), 0, true));
    EXPECT_FALSE(client->Send(peer + 100, a.data(), a.size(), true));
    NetAddress address;
    ASSERT_TRUE(server->PeerAddress(serverPeer, address));
    EXPECT_EQ(Ipv4Text(address), "127.0.0.1");
    EXPECT_EQ(address.port, client->Address().port);
}

TEST_F(HostPair, ADisconnectCarriesItsValueAndEndsBothSides) {
    server->Disconnect(serverPeer, 1);
    ASSERT_TRUE(WaitFor([&] { return !clientEvents.Disconnected().empty(); }));
    EXPECT_EQ(clientEvents.Disconnected()[0], std::make_pair(peer, 1u));
    ASSERT_TRUE(WaitFor([&] { return !serverEvents.Disconnected().empty(); }));
    EXPECT_EQ(serverEvents.Disconnected()[0].first, serverPeer);
    const uint8_t byte = 1;
    EXPECT_FALSE(client->Send(peer, &byte, 1, true));
}

TEST_F(HostPair, DestroyingAHostTellsItsPeers) {
    client.reset();
    ASSERT_TRUE(WaitFor([&] { return !serverEvents.Disconnected().empty(); }, 2.0));
    EXPECT_EQ(serverEvents.Disconnected()[0].first, serverPeer);
}

// The server forgets the connection without a word (as a server that was killed and started
// again on its port): the client hears nothing more and ends the connection after its peer
// time-out, well before the transport's own shortest time-out of 5 s.
TEST(EnetHost, APeerThatStopsAnsweringEndsAfterThePeerTimeout) {
    Recorder serverEvents, clientEvents;
    auto server = Make(serverEvents);
    NetworkHostOptions options;
    options.bind = Loopback(0);
    options.acceptIncoming = false;
    options.peerTimeoutMs = 1000;
    std::string error;
    auto client = CreateEnetHost(options, clientEvents, error);
    ASSERT_TRUE(server && client) << error;
    const uint32_t peer = client->Connect(Loopback(server->Address().port));
    ASSERT_TRUE(WaitFor([&] { return !clientEvents.Connected().empty() && !serverEvents.Connected().empty(); }));
    server->Drop(serverEvents.Connected()[0]);
    const uint8_t byte = 7;
    ASSERT_TRUE(client->Send(peer, &byte, 1, true));
    // Given up after 1 s without an answer (the transport alone would take 5 s at least).
    ASSERT_TRUE(WaitFor([&] { return !clientEvents.Disconnected().empty(); }, 4.5));
    EXPECT_EQ(clientEvents.Disconnected()[0], std::make_pair(peer, 0u));
    EXPECT_TRUE(serverEvents.Disconnected().empty());
}

TEST(EnetHost, AHostThatTakesNoIncomingConnectionsRefusesThem) {
    Recorder closedEvents, callerEvents;
    auto closed = Make(closedEvents, false);
    auto caller = Make(callerEvents);
    const uint32_t peer = caller->Connect(Loopback(closed->Address().port));
    ASSERT_NE(peer, 0u);
    ASSERT_TRUE(WaitFor([&] { return !callerEvents.Disconnected().empty(); }));
    EXPECT_TRUE(closedEvents.Connected().empty());
}

TEST(EnetHost, AConnectThatNobodyAnswersCanBeDroppedAtOnce) {
    Recorder events;
    auto host = Make(events);
    Recorder silentEvents;
    auto silent = Make(silentEvents, false);
    const uint16_t port = silent->Address().port;
    silent.reset();  // nobody listens there now
    const uint32_t peer = host->Connect(Loopback(port));
    ASSERT_NE(peer, 0u);
    host->Drop(peer);
    NetworkPeerStats stats;
    EXPECT_FALSE(host->PeerStats(peer, stats));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(events.Disconnected().empty());
}

TEST(EnetHost, DatagramsOutsideTheProtocolAreOfferedAnsweredRepeatedOrDropped) {
    Recorder aEvents, bEvents;
    auto a = Make(aEvents);
    auto b = Make(bEvents);
    bEvents.Answer(true);
    const std::vector<uint8_t> query = {'V', 'Q', 1, 2, 3, 4};
    ASSERT_TRUE(a->SendDatagram(Loopback(b->Address().port), query.data(), query.size()));
    ASSERT_TRUE(WaitFor([&] { return aEvents.Datagrams().size() == 1; }));
    EXPECT_EQ(bEvents.Datagrams()[0], query);
    EXPECT_EQ(aEvents.Datagrams()[0], (std::vector<uint8_t> {'V', 'R', 6, 0, 0, 0}));

    // Repeated every 20 ms until stopped.
    a->StartRepeatedDatagram(Loopback(b->Address().port), query, 20);
    ASSERT_TRUE(WaitFor([&] { return bEvents.Datagrams().size() >= 4; }));
    a->StopRepeatedDatagram();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const size_t count = bEvents.Datagrams().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(bEvents.Datagrams().size(), count);

    // Too short for any message of the connection protocol: dropped and counted.
    const std::vector<uint8_t> three = {1, 2, 3};
    const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
    a->SendDatagram(Loopback(b->Address().port), three.data(), three.size());
    a->SendDatagram(Loopback(b->Address().port), five.data(), five.size());
    ASSERT_TRUE(WaitFor([&] { return b->DroppedDatagrams() == 2; }));
}
