// The transmitter frame decoder on arbitrary byte streams. The first byte chooses how the
// stream is cut into reads (1, 11 or 64 bytes, or sizes taken from the stream itself).
// Checks: no write outside the 32 channels (the table has exactly 32 entries on the
// heap, so the sanitizer sees any overrun), every stored value is 0 or in 2/255..1, and
// the result equals a plain model of the decoding rules.

#include "input/transmitter_decoder.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

struct Model {
    float values[kTransmitterChannelCount] = {};
    int32_t count = 0;
    bool expectingCount = false;
    int next = 0;

    void Feed(uint8_t b) {
        if (expectingCount) {
            expectingCount = false;
            count = b;
            next = 0;
        } else if (b == 1) {
            expectingCount = true;
        } else if (count >= 1 && count <= kTransmitterChannelCount && next < kTransmitterChannelCount) {
            values[next++] = static_cast<float>(b) / 255.0f;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    std::span<const uint8_t> stream(data + 1, size - 1);

    auto channels = std::make_unique<std::atomic<float>[]>(kTransmitterChannelCount);
    for (int i = 0; i < kTransmitterChannelCount; ++i) channels[i] = 0.0f;
    std::atomic<int32_t> count{mode & 0x80 ? 8 : 0};  // a count kept from an earlier reader, or none
    TransmitterFrameDecoder decoder(TransmitterChannelTable(channels.get(), kTransmitterChannelCount), count);

    Model model;
    model.count = count.load();
    for (uint8_t b : stream) model.Feed(b);

    size_t done = 0;
    size_t sizeIndex = 0;
    while (done < stream.size()) {
        size_t n = 0;
        switch (mode & 3) {
            case 0: n = 1; break;
            case 1: n = 11; break;
            case 2: n = 64; break;
            default: n = 1 + stream[sizeIndex++ % stream.size()] % 80; break;
        }
        if (n > stream.size() - done) n = stream.size() - done;
        decoder.Decode(stream.subspan(done, n));
        done += n;
    }

    if (count.load() != model.count) std::abort();
    if (decoder.ExpectingCount() != model.expectingCount || decoder.NextChannelIndex() != model.next) std::abort();
    if (decoder.NextChannelIndex() < 0 || decoder.NextChannelIndex() > kTransmitterChannelCount) std::abort();
    for (int i = 0; i < kTransmitterChannelCount; ++i) {
        const float value = channels[i].load();
        if (value != model.values[i]) std::abort();
        if (value != 0.0f && !(value >= 2.0f / 255.0f && value <= 1.0f)) std::abort();
    }
    return 0;
}
