/*
 * Checks the byte layout of the host search query and answer, and the list that collects the hosts
 * found. The datagram tests encode a message, compare its bytes with fixed values and parse it
 * back, then damage a good answer in one way at a time and expect a refusal. The list test fills a
 * FoundHosts to its limit to pin down how repeated, surplus and out-of-range entries are treated.
 */
#include "net/found_hosts.h"
#include "net/host_search_datagram.h"

#include <gtest/gtest.h>

namespace {

// Bytes count up from the seed and wrap at 256, so Guid(40) is 40, 41, 42 and so on, and two
// different seeds differ in every byte.
SessionGuid Guid(uint8_t seed) {
    SessionGuid guid;
    for (size_t i = 0; i < guid.size(); ++i) guid[i] = static_cast<uint8_t>(seed + i);
    return guid;
}

}  // namespace

TEST(HostSearchDatagram, QueryAndAnswerHaveTheirFixedLayoutsAndReadBack) {
    HostSearchQuery query;
    query.application = VolantisApplicationGuid();
    const std::vector<uint8_t> q = EncodeHostSearchQuery(query);
    ASSERT_EQ(q.size(), kHostSearchQueryBytes);
    // Four letters of magic, then 1 and 0. The refusal test below changes index 4 as the version
    // and index 3 as the last letter of the magic.
    EXPECT_EQ(std::vector<uint8_t>(q.begin(), q.begin() + 6), (std::vector<uint8_t> {'V', 'L', 'S', 'Q', 1, 0}));
    // {C8078137-D0BD-444A-9CF3-4CFB2A0B759E}, first three fields little-endian.
    EXPECT_EQ(std::vector<uint8_t>(q.begin() + 6, q.end()),
              (std::vector<uint8_t> {0x37, 0x81, 0x07, 0xC8, 0xBD, 0xD0, 0x4A, 0x44, 0x9C, 0xF3, 0x4C, 0xFB, 0x2A, 0x0B,
                                     0x75, 0x9E}));
    ASSERT_TRUE(ParseHostSearchQuery(q.data(), q.size()));
    EXPECT_EQ(ParseHostSearchQuery(q.data(), q.size())->application, VolantisApplicationGuid());
    // Query and answer must not pass for each other, which is checked in both directions; the
    // answer's turn comes below.
    EXPECT_FALSE(ParseHostSearchAnswer(q.data(), q.size()));

    HostSearchAnswer answer;
    answer.application = VolantisApplicationGuid();
    answer.instance = Guid(40);
    answer.port = 2309;
    const std::vector<uint8_t> a = EncodeHostSearchAnswer(answer);
    ASSERT_EQ(a.size(), kHostSearchAnswerBytes);
    // The port is stored low byte first: 2309 is 9 * 256 + 5, so index 38 holds 5 and index 39
    // holds 9.
    EXPECT_EQ(a[38], 2309 & 0xFF);
    EXPECT_EQ(a[39], 2309 >> 8);
    const auto parsed = ParseHostSearchAnswer(a.data(), a.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->application, answer.application);
    EXPECT_EQ(parsed->instance, answer.instance);
    EXPECT_EQ(parsed->port, 2309);
    EXPECT_FALSE(ParseHostSearchQuery(a.data(), a.size()));
    EXPECT_TRUE(IsHostSearchDatagram(a.data(), a.size()));
    EXPECT_TRUE(IsHostSearchDatagram(q.data(), q.size()));
    // The first byte, read as a connection header, is marked compressed (0x40 of the
    // high byte), which the hosts never accept: the two protocols cannot be confused.
    EXPECT_NE(q[0] & 0x40, 0);
    // 'V' is 0x56, binary 01010110: the 0x40 bit is set and the top bit is clear.
    EXPECT_EQ(q[0] & 0x80, 0);
}

TEST(HostSearchDatagram, AnythingButAnExactDatagramIsRefused) {
    HostSearchAnswer answer;
    answer.application = VolantisApplicationGuid();
    // Every case except the empty one is a copy of this with a single change, so a failure points
    // at one check.
    const std::vector<uint8_t> good = EncodeHostSearchAnswer(answer);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"one short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"one long", longer});
    std::vector<uint8_t> version = good;
    version[4] = 2;
    cases.push_back({"other version", version});
    std::vector<uint8_t> magic = good;
    magic[3] = 'X';
    cases.push_back({"other magic", magic});
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseHostSearchAnswer(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_FALSE(ParseHostSearchQuery(c.bytes.data(), c.bytes.size())) << c.what;
    }
    // A null pointer with a plausible length must be refused before any byte is read.
    EXPECT_FALSE(ParseHostSearchAnswer(nullptr, 40));
    EXPECT_FALSE(IsHostSearchDatagram(nullptr, 40));
    // Shorter than the four-letter magic, though each byte present matches; comparing all four
    // would read past the array.
    const uint8_t three[] = {'V', 'L', 'S'};
    EXPECT_FALSE(IsHostSearchDatagram(three, sizeof three));
}

TEST(FoundHosts, OneEntryPerInstanceAndNothingPastTheLast) {
    FoundHosts hosts;
    NetAddress first {LoopbackIpv4(), 1000};
    NetAddress second {LoopbackIpv4(), 2000};
    EXPECT_TRUE(hosts.Add(Guid(1), first));
    EXPECT_TRUE(hosts.Add(Guid(1), second));  // the same instance answers again
    ASSERT_EQ(hosts.Count(), 1u);
    FoundHost host;
    ASSERT_TRUE(hosts.Get(0, host));
    EXPECT_EQ(host.address, second);  // the later answer's address
    EXPECT_FALSE(hosts.Get(1, host));

    // Adds 255 distinct instances, told apart by their first byte. None equals Guid(1), whose
    // second byte is 2 and not 0xEE, so with it the list reaches 256.
    for (int i = 1; i < 256; ++i) {
        SessionGuid guid = Guid(2);
        guid[0] = static_cast<uint8_t>(i);
        guid[1] = 0xEE;
        EXPECT_TRUE(hosts.Add(guid, first));
    }
    EXPECT_EQ(hosts.Count(), FoundHosts::kMaxFoundHosts);
    // Guid(99) has 100 as its second byte, so it is a new instance and not an update of a stored
    // one, and the full list has to refuse it.
    EXPECT_FALSE(hosts.Add(Guid(99), first));  // the 257th
    EXPECT_EQ(hosts.Count(), FoundHosts::kMaxFoundHosts);
    // The highest index is Count() - 1, so the last of the 256 entries must be readable.
    ASSERT_TRUE(hosts.Get(255, host));
    hosts.Clear();
    EXPECT_EQ(hosts.Count(), 0u);
}
