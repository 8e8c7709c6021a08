/*
 * Exercises the packet queue from both ends: packets come out in push order with their sender,
 * unacceptable pushes are refused and counted, and a producer thread can push while the test
 * thread drains. The last test replaces the clock source to check arrival times.
 */
#include "net/packet_queue.h"

#include "expr/participant_slot.h"

#include <gtest/gtest.h>

#include <thread>

TEST(PacketQueue, KeepsOrderAndSenderAndRefusesWhatItCannotHold) {
    PacketQueue queue(2);
    const uint8_t a[] = {1, 2, 3};
    const uint8_t b[] = {4};
    EXPECT_TRUE(queue.Push(7, a, sizeof a));
    EXPECT_FALSE(queue.Push(7, a, 0));                                  // empty
    std::vector<uint8_t> big(PacketQueue::kMaxPacketBytes + 1, 0);
    EXPECT_FALSE(queue.Push(7, big.data(), big.size()));                // over the limit
    EXPECT_TRUE(queue.Push(9, b, sizeof b));
    // The packets from 7 and 9 already fill the capacity of 2.
    EXPECT_FALSE(queue.Push(9, b, sizeof b));                           // full
    // The empty, oversized and queue-full pushes each count as one drop.
    EXPECT_EQ(queue.Dropped(), 3u);

    ReceivedPacket packet;
    ASSERT_TRUE(queue.Pop(packet));
    EXPECT_EQ(packet.from, 7u);
    EXPECT_EQ(packet.bytes, std::vector<uint8_t>({1, 2, 3}));
    ASSERT_TRUE(queue.Pop(packet));
    EXPECT_EQ(packet.from, 9u);
    EXPECT_FALSE(queue.Pop(packet));
}

TEST(PacketQueue, APushingThreadAndADrainingThreadLoseNothingBelowTheBound) {
    // The bound exceeds kPackets, so no push is refused even if draining lags; the loop below
    // needs every packet to finish.
    PacketQueue queue(100000);
    constexpr int kPackets = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kPackets; ++i) {
            const uint8_t byte = static_cast<uint8_t>(i);
            queue.Push(1, &byte, 1);
        }
    });
    int received = 0;
    ReceivedPacket packet;
    while (received < kPackets) {
        if (queue.Pop(packet)) {
            // Both sides wrap at 256, so packet 256 carries 0 and still matches.
            ASSERT_EQ(packet.bytes[0], static_cast<uint8_t>(received));
            ++received;
        }
    }
    producer.join();
    EXPECT_EQ(queue.Dropped(), 0u);
}

namespace {
double queueClock = 0.0;
double QueueClock() { return queueClock; }
}  // namespace

// Each packet carries the time it was pushed (it arrived), whenever it is drained.
TEST(PacketQueue, StampsEachPacketWhenItArrives) {
    SetParticipantClockSource(QueueClock);
    PacketQueue queue;
    const uint8_t a[] = {1};
    queueClock = 3.5;
    ASSERT_TRUE(queue.Push(1, a, sizeof a));
    queueClock = 3.625;
    ASSERT_TRUE(queue.Push(1, a, sizeof a));
    // Moved on before draining, so a stamp taken in Pop would read 9.0 and fail.
    queueClock = 9.0;
    ReceivedPacket packet;
    ASSERT_TRUE(queue.Pop(packet));
    EXPECT_NEAR(packet.receivedAt, 3.5, 1e-6);
    ASSERT_TRUE(queue.Pop(packet));
    EXPECT_NEAR(packet.receivedAt, 3.625, 1e-6);
    // Detaches QueueClock so later tests do not read this test's frozen time.
    SetParticipantClockSource(nullptr);
}
