#pragma once
// Received packets on their way from the network thread (or an in-process connector) to
// the main thread, which drains them. Every transport pushes into one queue, so a send
// never re-enters the receiver. Bounded: a flooding peer cannot grow memory; packets over
// kMaxPacketBytes are refused. Any thread may push; the main thread pops.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct ReceivedPacket {
    uint32_t from = 0;  // the sending participant (or connection) id
    std::vector<uint8_t> bytes;
    double receivedAt = 0.0;  // when it was pushed (ParticipantClockSeconds)
};

class PacketQueue {
public:
    static constexpr size_t kMaxPacketBytes = 4096;
    static constexpr size_t kDefaultMaxPackets = 4096;

    explicit PacketQueue(size_t maxPackets = kDefaultMaxPackets);

    // False (and the packet is dropped and counted) when it is empty, over
    // kMaxPacketBytes, or the queue is full. The packet is stamped with the time it
    // arrived, so a receiver drained later still knows it.
    bool Push(uint32_t from, const uint8_t* data, size_t size);
    // False when nothing is queued.
    bool Pop(ReceivedPacket& out);
    void Clear();

    size_t Size() const;
    size_t Dropped() const;

private:
    mutable std::mutex mutex_;
    std::deque<ReceivedPacket> packets_;
    size_t maxPackets_;
    size_t dropped_ = 0;
};
