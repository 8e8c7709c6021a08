// The microphone's pulse-train decoder on arbitrary recordings. The first two bytes choose
// the sample rate (8 kHz to 200 kHz), the third how the recording is cut into pieces; the
// rest are 16-bit little-endian samples. Checks: only channels 1..16 are written (the
// table is exactly 17 entries on the heap), every written value lies in 0..1, and the
// decoding does not depend on how the recording was cut (one piece against many).

#include "input/ppm_decoder.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr float kUntouched = -1.0f;

struct Run {
    std::unique_ptr<std::atomic<float>[]> channels = std::make_unique<std::atomic<float>[]>(kMicrophoneChannelCount);
    Run() {
        for (int i = 0; i < kMicrophoneChannelCount; ++i) channels[i] = kUntouched;
    }
    MicrophoneChannelTable Table() { return MicrophoneChannelTable(channels.get(), kMicrophoneChannelCount); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int rate = 8000 + (data[0] | data[1] << 8) * 3;  // 8000 .. 204605
    const uint8_t mode = data[2];
    std::vector<int16_t> samples((size - 3) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(data[3 + 2 * i] | data[4 + 2 * i] << 8));

    Run whole;
    PpmDecoder one(rate, whole.Table());
    one.Feed(samples);

    Run pieces;
    PpmDecoder many(rate, pieces.Table());
    size_t done = 0, step = 0;
    while (done < samples.size()) {
        size_t n = mode & 0x80 ? 1 + (samples[step++ % samples.size()] & 0x3FF) : 1 + (mode & 0x7F);
        if (n > samples.size() - done) n = samples.size() - done;
        many.Feed(std::span<const int16_t>(samples).subspan(done, n));
        done += n;
    }

    if (whole.channels[0].load() != kUntouched) std::abort();
    for (int k = 1; k < kMicrophoneChannelCount; ++k) {
        const float value = whole.channels[k].load();
        if (value != kUntouched && !(value >= 0.0f && value <= 1.0f)) std::abort();
        if (value != pieces.channels[k].load()) std::abort();
    }
    if (one.FramesApplied() != many.FramesApplied() || one.LastChannelCount() != many.LastChannelCount()) std::abort();
    if (one.LastChannelCount() < 0 || one.LastChannelCount() > kPpmMaxChannels) std::abort();
    return 0;
}
