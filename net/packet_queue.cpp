/*
 * A bounded first-in, first-out buffer shared between threads, with one mutex guarding the deque
 * and the drop count.
 */
#include "net/packet_queue.h"

#include "expr/participant_slot.h"

// A limit of 0 becomes 1, since Push would otherwise find the queue full every time.
PacketQueue::PacketQueue(size_t maxPackets) : maxPackets_(maxPackets == 0 ? 1 : maxPackets) {}

bool PacketQueue::Push(uint32_t from, const uint8_t* data, size_t size) {
    // Read before the lock, so waiting for the mutex does not make the packet look later than it
    // came.
    const double now = ParticipantClockSeconds();
    std::lock_guard<std::mutex> lock(mutex_);
    if (data == nullptr || size == 0 || size > kMaxPacketBytes || packets_.size() >= maxPackets_) {
        ++dropped_;
        return false;
    }
    ReceivedPacket packet;
    packet.from = from;
    packet.bytes.assign(data, data + size);
    packet.receivedAt = now;
    packets_.push_back(std::move(packet));
    return true;
}

bool PacketQueue::Pop(ReceivedPacket& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (packets_.empty()) return false;
    out = std::move(packets_.front());
    packets_.pop_front();
    return true;
}

// The drop count stays, as it covers the queue's whole life.
void PacketQueue::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.clear();
}

size_t PacketQueue::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_.size();
}

size_t PacketQueue::Dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}
