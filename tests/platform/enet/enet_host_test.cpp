// The ENet host on the loopback network: connections, packets, a disconnect's value,
// datagrams outside the connection protocol, refusals, the handshakes one address may have
// under way, and the room a newcomer is given when every place is taken.

#include "platform/enet/enet_host.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    uint32_t HostIncoming(uint32_t, const NetAddress& from) override {
        std::lock_guard<std::mutex> lock(mutex_);
        incoming_.push_back(from);
        return refusal_;
    }
    uint32_t HostNeedsRoom(const NetAddress& from, uint32_t& data) override {
        std::lock_guard<std::mutex> lock(mutex_);
        roomAsks_.push_back(from);
        data = givingWayValue_;
        return givingWay_;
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
        std::lock_guard<std::mutex> lock(mutex_);
        if (!lose_.empty() && std::search(data, data + size, lose_.begin(), lose_.end()) != data + size) {
            ++lost_;
            return true;
        }
        const std::vector<uint8_t> bytes(data, data + size);
        if (!silencing_.empty()) {
            if (std::find(letThrough_.begin(), letThrough_.end(), bytes) == letThrough_.end()) {
                ++lost_;
                return true;
            }
            ++letThroughCount_;
        } else if (!silenceAfter_.empty() &&
                   std::search(data, data + size, silenceAfter_.begin(), silenceAfter_.end()) != data + size) {
            silencing_ = bytes;
        }
        bytesOffered_ += size;
        if (!takeEveryDatagram_ && (size == 0 || data[0] != 'V')) return false;
        datagrams_.emplace_back(data, data + size);
        if (answer_) reply = {'V', 'R', static_cast<uint8_t>(size), 0, 0, 0};
        return true;
    }

    void Answer(bool on) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = on;
    }
    // Refuses the connections peers start with this value (0: takes them).
    void RefuseWith(uint32_t value) {
        std::lock_guard<std::mutex> lock(mutex_);
        refusal_ = value;
    }
    // Keeps every datagram, those of the connection protocol too (a raw socket's view).
    void TakeEveryDatagram() {
        std::lock_guard<std::mutex> lock(mutex_);
        takeEveryDatagram_ = true;
    }
    // Every datagram that holds these bytes is lost on its way in (the connection protocol
    // never reads it) until StopLosing.
    void Lose(std::vector<uint8_t> bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        lose_ = std::move(bytes);
    }
    void StopLosing() { Lose({}); }
    // The first datagram that holds these bytes is read; every datagram after it is lost
    // (what its sender sent before stays waiting as it was) unless LetThrough names it,
    // until StopSilence.
    void SilenceAfter(std::vector<uint8_t> bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        silenceAfter_ = std::move(bytes);
    }
    void StopSilence() {
        std::lock_guard<std::mutex> lock(mutex_);
        silenceAfter_.clear();
        silencing_.clear();
        letThrough_.clear();
    }
    // The datagram that began the silence (empty until then).
    std::vector<uint8_t> Silencing() {
        std::lock_guard<std::mutex> lock(mutex_);
        return silencing_;
    }
    // A datagram with exactly these bytes is read during the silence.
    void LetThrough(std::vector<uint8_t> bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        letThrough_.push_back(std::move(bytes));
    }
    size_t LetThroughCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return letThroughCount_;
    }
    size_t Lost() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lost_;
    }
    // The bytes of the datagrams that were not lost.
    uint64_t BytesOffered() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytesOffered_;
    }
    // True once a packet with these bytes was received.
    bool Received(const std::vector<uint8_t>& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Packet& packet : packets_)
            if (packet.bytes == bytes) return true;
        return false;
    }
    // Names the connection that gives way when a newcomer needs room (0: none), and the
    // value its peer is told.
    void GiveWay(uint32_t peer, uint32_t value) {
        std::lock_guard<std::mutex> lock(mutex_);
        givingWay_ = peer;
        givingWayValue_ = value;
    }
    std::vector<NetAddress> RoomAsks() {
        std::lock_guard<std::mutex> lock(mutex_);
        return roomAsks_;
    }
    std::vector<NetAddress> Incoming() {
        std::lock_guard<std::mutex> lock(mutex_);
        return incoming_;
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
    std::vector<NetAddress> incoming_;
    std::vector<uint8_t> lose_;
    size_t lost_ = 0;
    std::vector<uint8_t> silenceAfter_;
    std::vector<uint8_t> silencing_;
    std::vector<std::vector<uint8_t>> letThrough_;
    size_t letThroughCount_ = 0;
    uint64_t bytesOffered_ = 0;
    bool answer_ = false;
    bool takeEveryDatagram_ = false;
    uint32_t refusal_ = 0;
    std::vector<NetAddress> roomAsks_;
    uint32_t givingWay_ = 0;
    uint32_t givingWayValue_ = 0;
};

NetAddress Loopback(uint16_t port) { return NetAddress {LoopbackIpv4(), port}; }

NetAddress Ipv4(const char* text) {
    NetAddress address;
    EXPECT_TRUE(ParseIpv4(text, address));
    return address;
}

std::unique_ptr<NetworkHost> Make(Recorder& events, bool acceptIncoming = true, uint32_t bindIpv4 = LoopbackIpv4(),
                                  size_t maxPeers = 4, size_t maxHandshakesPerAddress = 0) {
    NetworkHostOptions options;
    options.bind = NetAddress {bindIpv4, 0};
    options.acceptIncoming = acceptIncoming;
    options.maxPeers = maxPeers;
    options.maxHandshakesPerAddress = maxHandshakesPerAddress;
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

// A connection hears everything sent after a flood, however the flood's packets fared: the
// receiver keeps only so much of a peer's data waiting for delivery, and what waits behind
// a lost packet or for a lost piece is let go rather than the packets that must arrive.
TEST_F(HostPair, AReliablePacketLostBeforeAFloodArrivesWhenItIsSentAgain) {
    // Every unreliable packet sent after it waits for it: none may be delivered before it.
    const std::vector<uint8_t> reliable = {'l', 'o', 's', 't', ' ', 'o', 'n', 'c', 'e', 0xA5, 0x5A, 0xC3};
    serverEvents.Lose(reliable);
    ASSERT_TRUE(client->Send(peer, reliable.data(), reliable.size(), true));
    ASSERT_TRUE(WaitFor([&] { return serverEvents.Lost() >= 1; }));
    // Far more of them than the receiver keeps waiting, all of it arrived.
    const std::vector<uint8_t> flood(1000, 'F');
    const uint64_t before = serverEvents.BytesOffered();
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < 64; ++i) client->Send(peer, flood.data(), flood.size(), false);
        return serverEvents.BytesOffered() - before > 600 * 1024;
    }, 60.0));
    serverEvents.StopLosing();

    ASSERT_TRUE(WaitFor([&] { return serverEvents.Received(reliable); }, 30.0)) << serverEvents.Lost() << " lost";
    const std::vector<uint8_t> next = {'n', 'e', 'x', 't'};
    ASSERT_TRUE(client->Send(peer, next.data(), next.size(), true));
    ASSERT_TRUE(WaitFor([&] { return serverEvents.Received(next); }));
    EXPECT_TRUE(serverEvents.Disconnected().empty());
    EXPECT_TRUE(clientEvents.Disconnected().empty());
}

TEST_F(HostPair, LargeUnreliablePacketsThatLoseAPieceLeaveTheConnectionOpen) {
    // Each large packet's last piece is lost; a small packet after it is delivered, and the
    // unfinished large one is given up.
    const std::vector<uint8_t> tail = {'t', 'a', 'i', 'l', 0xA5, 0x5A, 0xC3, 0x3C};
    std::vector<uint8_t> large(kMaxNetworkPacketBytes, 'L');
    std::copy(tail.begin(), tail.end(), large.end() - static_cast<ptrdiff_t>(tail.size()));
    const std::vector<uint8_t> small = {'s'};
    serverEvents.Lose(tail);
    // Far more unfinished packets than the receiver keeps waiting.
    ASSERT_TRUE(WaitFor([&] {
        client->Send(peer, large.data(), large.size(), false);
        client->Send(peer, small.data(), small.size(), false);
        return serverEvents.Lost() >= 200;
    }, 60.0));
    serverEvents.StopLosing();

    const std::vector<uint8_t> after = {'a', 'f', 't', 'e', 'r'};
    ASSERT_TRUE(client->Send(peer, after.data(), after.size(), true));
    ASSERT_TRUE(WaitFor([&] { return serverEvents.Received(after); }, 30.0));
    ASSERT_TRUE(client->Send(peer, large.data(), large.size(), false));
    ASSERT_TRUE(WaitFor([&] { return serverEvents.Received(large); }));
    EXPECT_TRUE(serverEvents.Disconnected().empty());
    EXPECT_TRUE(clientEvents.Disconnected().empty());
}

// What a connection's peer sent is given up only for a datagram that the transport takes
// for that peer's: from its address and port, in its session. Anybody who can reach the port
// can name a peer's number (a small one) in a datagram; one from anybody else frees nothing.
TEST_F(HostPair, OnlyTheBusyPeerItselfMakesRoomForItsReliablePackets) {
    auto held = [&] {
        NetworkPeerStats stats;
        EXPECT_TRUE(server->PeerStats(serverPeer, stats));
        return stats.heldPackets;
    };
    // A reliable packet is lost; the reliable packets after it wait for it, more than half
    // of what the server keeps waiting for one peer, and an unreliable packet waits behind them.
    const std::vector<uint8_t> lost = {'l', 'o', 's', 't', ' ', 'f', 'i', 'r', 's', 't', 0xA5, 0x5A, 0xC3};
    serverEvents.Lose(lost);
    ASSERT_TRUE(client->Send(peer, lost.data(), lost.size(), true));
    ASSERT_TRUE(WaitFor([&] { return serverEvents.Lost() >= 1; }));
    const std::vector<uint8_t> reliable(1000, 'R');
    const uint64_t waitingReliable = 140;  // 140,000 bytes of the 262,144 kept
    for (uint64_t i = 0; i < waitingReliable; ++i) ASSERT_TRUE(client->Send(peer, reliable.data(), reliable.size(), true));
    ASSERT_TRUE(WaitFor([&] { return held() == waitingReliable; }, 30.0)) << held();
    // The peer goes silent once the unreliable packet has come in.
    const std::vector<uint8_t> unreliable = {'w', 'a', 'i', 't', 's', 0xA5, 0x5A, 0xC3, 0x3C};
    serverEvents.SilenceAfter(unreliable);
    ASSERT_TRUE(WaitFor([&] {
        client->Send(peer, unreliable.data(), unreliable.size(), false);
        return !serverEvents.Silencing().empty();
    }));
    ASSERT_EQ(held(), waitingReliable + 1);

    // Datagrams that name the peer as its own last one did (its number and session), with a
    // ping that asks for no answer.
    const std::vector<uint8_t> silencing = serverEvents.Silencing();
    const uint16_t named = static_cast<uint16_t>((silencing[0] << 8 | silencing[1]) & 0x3FFF);
    const uint16_t otherSession = static_cast<uint16_t>((named & 0x0FFF) | ((((named >> 12) + 1) & 3) << 12));
    auto ping = [](uint16_t header) {
        return std::vector<uint8_t> {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header), 0x05, 0xFF, 0, 0};
    };
    Recorder strangerEvents, neighbourEvents;
    auto stranger = Make(strangerEvents, false, Ipv4("127.0.0.2").ipv4);
    auto neighbour = Make(neighbourEvents, false);  // the peer's address, another port
    ASSERT_TRUE(stranger && neighbour);
    const struct {
        const char* name;
        NetworkHost* from;
        std::vector<uint8_t> datagram;
        uint64_t heldAfter;
    } cases[] = {
        {"from another address", stranger.get(), ping(named), waitingReliable + 1},
        {"from another port of the peer's address", neighbour.get(), ping(named), waitingReliable + 1},
        {"from the peer in another session", client.get(), ping(otherSession), waitingReliable + 1},
        // Only the unreliable packet is given up.
        {"from the peer itself", client.get(), ping(named), waitingReliable},
    };
    for (const auto& c : cases) {
        serverEvents.LetThrough(c.datagram);
        const size_t before = serverEvents.LetThroughCount();
        ASSERT_TRUE(c.from->SendDatagram(Loopback(server->Address().port), c.datagram.data(), c.datagram.size())) << c.name;
        // It has been read once the server's network thread lets go of the connection.
        ASSERT_TRUE(WaitFor([&] { return serverEvents.LetThroughCount() > before; })) << c.name;
        EXPECT_EQ(held(), c.heldAfter) << c.name;
    }

    // The connection goes on: the lost packet comes with its next resend, then those after it.
    serverEvents.StopSilence();
    serverEvents.StopLosing();
    ASSERT_TRUE(WaitFor([&] { return serverEvents.Received(lost); }, 30.0));
    ASSERT_TRUE(WaitFor([&] { return held() == 0 && serverEvents.Packets().size() >= waitingReliable + 1; }));
    EXPECT_TRUE(serverEvents.Disconnected().empty());
    EXPECT_TRUE(clientEvents.Disconnected().empty());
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

TEST(EnetHost, ARefusedConnectionEndsAtOnceWithItsValueAndFreesItsPlace) {
    Recorder serverEvents, firstEvents, secondEvents;
    auto server = Make(serverEvents, true, LoopbackIpv4(), 1);
    serverEvents.RefuseWith(6);
    auto first = Make(firstEvents, false);
    const uint32_t peer = first->Connect(Loopback(server->Address().port));
    ASSERT_NE(peer, 0u);
    ASSERT_TRUE(WaitFor([&] { return !firstEvents.Disconnected().empty(); }));
    EXPECT_EQ(firstEvents.Disconnected()[0], std::make_pair(peer, 6u));
    ASSERT_EQ(serverEvents.Incoming().size(), 1u);
    EXPECT_EQ(serverEvents.Incoming()[0].ipv4, LoopbackIpv4());
    EXPECT_EQ(serverEvents.Incoming()[0].port, first->Address().port);
    EXPECT_TRUE(serverEvents.Connected().empty());
    // Its place (the server's only one) is free at once, and it left no other event.
    serverEvents.RefuseWith(0);
    auto second = Make(secondEvents, false);
    ASSERT_NE(second->Connect(Loopback(server->Address().port)), 0u);
    ASSERT_TRUE(WaitFor([&] { return serverEvents.Connected().size() == 1; }));
    EXPECT_TRUE(serverEvents.Disconnected().empty());
}

namespace {

// A connect request as a peer's ENet sends it first (no peer id yet, the connect command and
// its fields, big-endian), from a socket that never finishes the handshake.
std::vector<uint8_t> ConnectRequest(uint32_t connectId) {
    std::vector<uint8_t> bytes;
    auto put16 = [&](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    };
    auto put32 = [&](uint32_t v) {
        put16(static_cast<uint16_t>(v >> 16));
        put16(static_cast<uint16_t>(v));
    };
    put16(0x8FFF);  // no peer id, with the sent time
    put16(0);       // sent time
    bytes.push_back(0x82);  // connect, to be acknowledged
    bytes.push_back(0xFF);  // channel
    put16(1);               // reliable sequence number
    put16(0);               // the sender's peer id
    bytes.push_back(0xFF);  // session ids
    bytes.push_back(0xFF);
    put32(1400);   // mtu
    put32(32768);  // window
    put32(1);      // channels
    put32(0);      // bandwidths
    put32(0);
    put32(5000);  // throttle interval, acceleration, deceleration
    put32(2);
    put32(2);
    put32(connectId);
    put32(0);  // data
    return bytes;
}

}  // namespace

TEST(EnetHost, AnAddressHasOnlyItsLimitOfHandshakesUnderWayAndOthersAreUnaffected) {
    Recorder serverEvents;
    auto server = Make(serverEvents, true, LoopbackIpv4(), 8, 2);
    const uint16_t port = server->Address().port;
    // Three sockets of one machine start handshakes they never finish: the server answers
    // two, and ignores the third before its protocol reads it.
    Recorder halfEvents[3];
    std::unique_ptr<NetworkHost> half[3];
    for (int i = 0; i < 3; ++i) {
        halfEvents[i].TakeEveryDatagram();
        half[i] = Make(halfEvents[i], false, Ipv4("127.0.0.2").ipv4);
        const std::vector<uint8_t> request = ConnectRequest(100 + i);
        ASSERT_TRUE(half[i]->SendDatagram(Loopback(port), request.data(), request.size()));
        if (i < 2) {
            ASSERT_TRUE(WaitFor([&] { return !halfEvents[i].Datagrams().empty(); })) << i;
        } else {
            ASSERT_TRUE(WaitFor([&] { return server->DroppedDatagrams() == 1; }));
        }
    }
    EXPECT_TRUE(halfEvents[2].Datagrams().empty());
    // A connection from that machine waits too; one from another machine is made at once.
    Recorder sameEvents, otherEvents;
    auto same = Make(sameEvents, false, Ipv4("127.0.0.2").ipv4);
    ASSERT_NE(same->Connect(Loopback(port)), 0u);
    ASSERT_TRUE(WaitFor([&] { return server->DroppedDatagrams() >= 2; }));
    auto other = Make(otherEvents, false, Ipv4("127.0.0.3").ipv4);
    ASSERT_NE(other->Connect(Loopback(port)), 0u);
    ASSERT_TRUE(WaitFor([&] { return otherEvents.Connected().size() == 1; }));
    // The server hears of it once the peer's answer to its acceptance has arrived.
    ASSERT_TRUE(WaitFor([&] { return !serverEvents.Incoming().empty(); }));
    EXPECT_EQ(Ipv4Text(serverEvents.Incoming()[0]), "127.0.0.3");
}

// Every place of the server is taken: a request for another connection asks the owner for
// room. Until it names a connection, the request is left unanswered (its sender tries again);
// then the connection named ends with its value and the newcomer takes its place. A request
// repeated while its own handshake is under way asks for nothing.
TEST(EnetHost, WhenEveryPlaceIsTakenAConnectionTheOwnerNamesGivesWayToANewcomer) {
    Recorder serverEvents, firstEvents, halfEvents, newEvents;
    auto server = Make(serverEvents, true, LoopbackIpv4(), 2);
    const uint16_t port = server->Address().port;
    auto first = Make(firstEvents, false, Ipv4("127.0.0.2").ipv4);
    const uint32_t firstPeer = first->Connect(Loopback(port));
    ASSERT_TRUE(WaitFor([&] { return serverEvents.Connected().size() == 1 && firstEvents.Connected().size() == 1; }));
    // The second place: a handshake that is never finished.
    halfEvents.TakeEveryDatagram();
    auto half = Make(halfEvents, false, Ipv4("127.0.0.3").ipv4);
    const std::vector<uint8_t> request = ConnectRequest(41);
    ASSERT_TRUE(half->SendDatagram(Loopback(port), request.data(), request.size()));
    ASSERT_TRUE(WaitFor([&] { return !halfEvents.Datagrams().empty(); }));
    // Its repeat, then a newcomer: only the newcomer asks for room.
    ASSERT_TRUE(half->SendDatagram(Loopback(port), request.data(), request.size()));
    auto newcomer = Make(newEvents, false, Ipv4("127.0.0.4").ipv4);
    const uint32_t newPeer = newcomer->Connect(Loopback(port));
    ASSERT_TRUE(WaitFor([&] { return !serverEvents.RoomAsks().empty(); }));
    EXPECT_EQ(Ipv4Text(serverEvents.RoomAsks()[0]), "127.0.0.4");
    EXPECT_TRUE(newEvents.Connected().empty());
    EXPECT_EQ(serverEvents.Connected().size(), 1u);
    // The owner names the first connection: it ends, told the value, and the newcomer's
    // next try takes its place.
    serverEvents.GiveWay(serverEvents.Connected()[0], 6);
    ASSERT_TRUE(WaitFor([&] { return newEvents.Connected().size() == 1; }));
    EXPECT_EQ(newEvents.Connected()[0], newPeer);
    ASSERT_TRUE(WaitFor([&] { return !firstEvents.Disconnected().empty(); }));
    EXPECT_EQ(firstEvents.Disconnected()[0], std::make_pair(firstPeer, 6u));
    ASSERT_EQ(serverEvents.Disconnected().size(), 1u);
    EXPECT_EQ(serverEvents.Disconnected()[0], std::make_pair(serverEvents.Connected()[0], 6u));
    for (const NetAddress& asked : serverEvents.RoomAsks()) EXPECT_EQ(Ipv4Text(asked), "127.0.0.4");
}

TEST(EnetHost, AConnectRequestIsKnownByItsMissingPeerIdAndItsFirstCommand) {
    const std::vector<uint8_t> request = ConnectRequest(7);
    std::vector<uint8_t> noSentTime = request;  // the header without the sent time
    noSentTime.erase(noSentTime.begin() + 2, noSentTime.begin() + 4);
    noSentTime[0] = 0x0F;
    std::vector<uint8_t> ofAPeer = request;  // peer 1's connect command is ENet's to judge
    ofAPeer[0] = 0x80;
    ofAPeer[1] = 0x01;
    std::vector<uint8_t> ping = request;  // another command first
    ping[4] = 0x85;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t size;
        bool request;
    } cases[] = {
        {"a connect request", request, request.size(), true},
        {"without the sent time", noSentTime, noSentTime.size(), true},
        {"up to its command byte", request, 5, true},
        {"cut before its command byte", request, 4, false},
        {"from a peer with an id", ofAPeer, ofAPeer.size(), false},
        {"another command", ping, ping.size(), false},
        {"one byte", request, 1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsEnetConnectRequest(c.bytes.data(), c.size), c.request) << c.name;
    EXPECT_FALSE(IsEnetConnectRequest(nullptr, 10));
}

// A datagram's first two bytes name the peer it is for and the session, whatever flags they
// carry beside them; a request for a new connection names no peer.
TEST(EnetHost, ADatagramNamesItsPeerAndSessionInItsFirstTwoBytes) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool read;
        uint16_t peer;
        uint8_t session;
    } cases[] = {
        {"peer 3 in session 2", {0x20, 0x03, 0x05, 0xFF, 0, 0}, true, 3, 2},
        {"with the sent time and the compressed flag", {0xF0, 0x1F, 0, 7, 0x85, 0xFF, 0, 2}, true, 31, 3},
        {"the highest peer number", {0x0F, 0xFE}, true, 4094, 0},
        {"a connect request", ConnectRequest(7), false, 0, 0},
        {"no peer, in a session", {0x1F, 0xFF, 0x05, 0xFF, 0, 0}, false, 0, 0},
        {"one byte", {0x00}, false, 0, 0},
    };
    for (const auto& c : cases) {
        EnetPeerHeader header;
        ASSERT_EQ(ReadEnetPeerHeader(c.bytes.data(), c.bytes.size(), header), c.read) << c.name;
        if (!c.read) continue;
        EXPECT_EQ(header.peer, c.peer) << c.name;
        EXPECT_EQ(header.session, c.session) << c.name;
    }
    EnetPeerHeader header;
    EXPECT_FALSE(ReadEnetPeerHeader(nullptr, 8, header));
}

// A request is read whole, with a channel count that ENet takes, before it may ask for room;
// its id tells a repeated request from a new one.
TEST(EnetHost, AConnectRequestIsReadWholeWithItsId) {
    const std::vector<uint8_t> request = ConnectRequest(7);
    std::vector<uint8_t> noChannels = request;
    noChannels[23] = 0;  // the low byte of the channel count
    std::vector<uint8_t> tooManyChannels = request;
    tooManyChannels[22] = 1;  // 257 channels
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t size;
        bool read;
    } cases[] = {
        {"a connect request", request, request.size(), true},
        {"cut before its last field", request, request.size() - 1, false},
        {"with no channel", noChannels, noChannels.size(), false},
        {"with more channels than ENet takes", tooManyChannels, tooManyChannels.size(), false},
        {"not a connect request", request, 4, false},
    };
    for (const auto& c : cases) {
        uint32_t id = 0;
        EXPECT_EQ(ReadEnetConnectRequest(c.bytes.data(), c.size, id), c.read) << c.name;
    }
    uint32_t first = 0, repeated = 0, other = 0;
    const std::vector<uint8_t> another = ConnectRequest(8);
    ASSERT_TRUE(ReadEnetConnectRequest(request.data(), request.size(), first));
    ASSERT_TRUE(ReadEnetConnectRequest(request.data(), request.size(), repeated));
    ASSERT_TRUE(ReadEnetConnectRequest(another.data(), another.size(), other));
    EXPECT_EQ(first, repeated);
    EXPECT_NE(first, other);
}
