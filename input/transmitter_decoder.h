#pragma once
// The transmitter's byte stream: a synchronisation byte 1, then the frame's channel count,
// then one byte per channel (value = byte / 255). The decoder is a plain state machine
// over a channel table of 32 entries and a channel-count cell; the serial reader thread
// feeds it with whatever the port delivers, one byte or many at a time.

#include "input/channels.h"

#include <atomic>
#include <cstdint>
#include <span>

constexpr uint8_t kTransmitterSyncByte = 1;

using TransmitterChannelTable = std::span<std::atomic<float>, kTransmitterChannelCount>;
using ConstTransmitterChannelTable = std::span<const std::atomic<float>, kTransmitterChannelCount>;

class TransmitterFrameDecoder {
public:
    // Decodes into the program's TransmitterChannels and TransmitterChannelCount.
    TransmitterFrameDecoder();
    TransmitterFrameDecoder(TransmitterChannelTable channels, std::atomic<int32_t>& channelCount);

    // Byte by byte, in stream order:
    // - the byte after a synchronisation byte is the frame's channel count (any value,
    //   also 1); the next channel is then channel 1;
    // - a synchronisation byte starts a new frame;
    // - any other byte is the next channel's value, stored only while the last count lies
    //   in 1..32 and the frame has not yet filled all 32 channels; otherwise ignored.
    // The count does not limit how many channels a frame fills. Stored values are 0 or
    // 2/255..1, since a channel byte is never 1.
    void Decode(uint8_t byte);
    void Decode(std::span<const uint8_t> bytes);

    bool ExpectingCount() const { return expectingCount_; }
    int NextChannelIndex() const { return nextChannel_; }

private:
    TransmitterChannelTable channels_;
    std::atomic<int32_t>& channelCount_;
    bool expectingCount_ = false;
    int nextChannel_ = 0;
};

// Value of a transmitter channel by its number (1..32); any other number reads 0.
inline float ReadTransmitterChannel(ConstTransmitterChannelTable channels, int channelNumber) {
    if (channelNumber < 1 || channelNumber > kTransmitterChannelCount) return 0.0f;
    return channels[static_cast<size_t>(channelNumber - 1)].load(std::memory_order_relaxed);
}
