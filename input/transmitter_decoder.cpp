/*
 * Turns the byte stream into channel values one byte at a time, keeping its place between calls so
 * that a frame may be split anywhere.
 */
#include "input/transmitter_decoder.h"

#include "input/serial_transmitter.h"

TransmitterFrameDecoder::TransmitterFrameDecoder()
    : TransmitterFrameDecoder(TransmitterChannels, TransmitterChannelCount) {}

TransmitterFrameDecoder::TransmitterFrameDecoder(TransmitterChannelTable channels,
                                                 std::atomic<int32_t>& channelCount)
    : channels_(channels), channelCount_(channelCount) {}

void TransmitterFrameDecoder::Decode(uint8_t byte) {
    // Tested before the synchronisation byte, otherwise a count of 1 would be taken for a new
    // frame.
    if (expectingCount_) {
        expectingCount_ = false;
        channelCount_.store(byte, std::memory_order_relaxed);
        nextChannel_ = 0;
        return;
    }
    if (byte == kTransmitterSyncByte) {
        expectingCount_ = true;
        return;
    }
    const int32_t count = channelCount_.load(std::memory_order_relaxed);
    // The bytes 1, 2, 255, 51 store count 2, then 1.0 and 0.2 in the first two channels.
    if (count >= 1 && count <= kTransmitterChannelCount && nextChannel_ < kTransmitterChannelCount) {
        channels_[static_cast<size_t>(nextChannel_)].store(static_cast<float>(byte) / 255.0f,
                                                           std::memory_order_relaxed);
        ++nextChannel_;
    }
}

void TransmitterFrameDecoder::Decode(std::span<const uint8_t> bytes) {
    for (uint8_t byte : bytes) Decode(byte);
}
