// The session server's log of the connections its network host ends for their address: one
// over the address's limit of connections waiting for their login is refused before the
// server hears of it, and one that waited gives way to a newcomer when the host is full.
// Each gets a line, as the server's other refusals do; a machine that keeps reconnecting
// gets a bounded number of them per pass.

#include "net/pending_admissions.h"
#include "tests/net/fake_network_host.h"
#include "tools/session_server/session_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class AddressRefusalLog : public ::testing::Test {
protected:
    void SetUp() override {
        SessionServerConfig config;
        config.maxParticipants = 4;
        std::string error;
        ASSERT_TRUE(server.Start(config, NetAddress {LoopbackIpv4(), 0}, error)) << error;
    }
    size_t Lines(const std::string& needle) const {
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(needle) != std::string::npos; }));
    }
    std::string All() const {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }

    FakeNetwork net;
    double now = 100.0;
    std::vector<std::string> lines;
    SessionServer server {[this](const std::string& line) { lines.push_back(line); }, net.Factory(), [this] { return now; }};
    const NetAddress machine {0x0200007Fu, 40000};  // 127.0.0.2
};

}  // namespace

TEST_F(AddressRefusalLog, AConnectionRefusedForItsAddressIsLoggedOnce) {
    static_assert(PendingAdmissions::kMaxPerAddress == 2, "the peers below are written for 2");
    for (uint32_t peer : {1u, 2u}) {
        ASSERT_EQ(net.events->HostIncoming(peer, machine), 0u);
        net.events->HostConnected(peer);
    }
    EXPECT_EQ(net.events->HostIncoming(3, machine), PendingAdmissions::kRefusalReason);
    server.Pump();
    EXPECT_EQ(Lines("DPNID 00000003 from 127.0.0.2:40000: 2 connections from its address wait for their login.  "
                    "Rejecting client"),
              1u)
        << All();
    server.Pump();
    EXPECT_EQ(Lines("Rejecting client"), 1u) << All();

    // A connection that waited longer than a pilot's login gives way to a newcomer from elsewhere.
    now += PendingAdmissions::kPilotLoginSeconds + 1.0;
    uint32_t value = 0;
    EXPECT_EQ(net.events->HostNeedsRoom(NetAddress {0x0100007Fu, 40001}, value), 1u);
    server.Pump();
    EXPECT_EQ(Lines("DPNID 00000001: Gives way to a connection from 127.0.0.1: 2 connections from 127.0.0.2 wait for "
                    "their login.  Closing the connection"),
              1u)
        << All();
}

TEST_F(AddressRefusalLog, AMachineThatKeepsReconnectingGetsABoundedNumberOfLinesPerPass) {
    for (uint32_t peer : {1u, 2u}) ASSERT_EQ(net.events->HostIncoming(peer, machine), 0u);
    for (uint32_t peer = 10; peer < 1010; ++peer)
        EXPECT_EQ(net.events->HostIncoming(peer, machine), PendingAdmissions::kRefusalReason);
    server.Pump();
    EXPECT_EQ(Lines("Rejecting client"), CServerHost::kAddressRefusalsKept) << All();
    EXPECT_EQ(Lines(std::to_string(1000 - CServerHost::kAddressRefusalsKept) +
                    " more connections were refused for their address or gave way"),
              1u)
        << All();
    // Counted afresh for the next pass.
    EXPECT_EQ(net.events->HostIncoming(2000, machine), PendingAdmissions::kRefusalReason);
    server.Pump();
    EXPECT_EQ(Lines("DPNID 000007d0 from 127.0.0.2:40000"), 1u) << All();
    EXPECT_EQ(Lines("more connections were refused"), 1u) << All();
}
