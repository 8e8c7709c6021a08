// Microphone decoding speed and latency. A synthetic recording of an 8-channel transmitter
// (48 kHz, 22.5 ms frames, light noise, the sticks moving every frame) made by our own
// encoder is decoded in pieces of one capture buffer (256 samples, as the reader gets them
// from the sound card):
// - speed: milliseconds of audio decoded per millisecond of the decoding thread's CPU time
//   (the best of three passes);
// - latency: from the end of a channel's pulse in the recording to the moment its value is
//   in the channel table, counted on the recording's clock: the value can be decoded only
//   once the capture buffer holding the frame's sync gap has arrived, so the latency is the
//   end of that buffer minus the end of the pulse, plus the CPU time of decoding it. The
//   worst channel of every frame is reported (channel 1: the rest of the frame and the
//   sync gap's 2.5 ms follow it). Target: one frame (22.5 ms) plus one capture buffer.
//   ppm_decode [seconds]    (default 60)
//   ppm_decode --check      a 3-second run that also checks every decoded value (within
//                           0.5 %), that every frame after the first two is applied (the first
//                           ones show the signal's levels and pulse count) and that the
//                           latency meets its target; exit status 1 if not.

#include "input/ppm_decoder.h"
#include "input/ppm_signal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 8;
constexpr int kBuffer = 256;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct EncodedFrame {
    std::vector<double> values;
    std::vector<double> ends;  // ms
};

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    double seconds = check ? 3.0 : 60.0;
    if (!check && argc > 1) seconds = std::max(1.0, std::atof(argv[1]));

    PpmSignalOptions options;
    options.sampleRate = kRate;
    options.noise = 0.03;
    PpmSignal signal(options);
    signal.AddSilence(5);
    std::vector<EncodedFrame> frames;
    for (int f = 0; signal.DurationMs() < seconds * 1000.0; ++f) {
        EncodedFrame frame;
        for (int k = 0; k < kChannels; ++k) frame.values.push_back(0.5 + 0.5 * std::sin(f * 0.05 + k * 0.8));
        frame.ends = signal.AddFrame(frame.values);
        frames.push_back(std::move(frame));
    }
    signal.AddSilence(30);
    const std::vector<int16_t> samples = signal.Render();
    const double audioMs = static_cast<double>(samples.size()) * 1000.0 / kRate;

    // Speed.
    double bestCpuMs = 1e300;
    for (int pass = 0; pass < 3; ++pass) {
        std::atomic<float> table[kMicrophoneChannelCount] = {};
        PpmDecoder decoder(kRate, MicrophoneChannelTable(table));
        const double start = ThreadCpuMs();
        for (size_t at = 0; at < samples.size(); at += kBuffer)
            decoder.Feed(std::span<const int16_t>(samples).subspan(at, std::min<size_t>(kBuffer, samples.size() - at)));
        bestCpuMs = std::min(bestCpuMs, ThreadCpuMs() - start);
    }
    const double speed = audioMs / std::max(bestCpuMs, 1e-6);

    // Latency and correctness.
    std::atomic<float> table[kMicrophoneChannelCount] = {};
    PpmDecoder decoder(kRate, MicrophoneChannelTable(table));
    size_t nextFrame = 0;
    int wrongValues = 0, unmatched = 0;
    double worst = 0, sum = 0;
    int measured = 0;
    double pieceEndMs = 0, pieceCpuMs = 0;
    std::vector<size_t> appliedFrames;
    decoder.SetFrameObserver([&](int64_t samplesFed) {
        const double appliedMs = static_cast<double>(samplesFed) * 1000.0 / kRate;
        // The encoded frame whose sync gap this is.
        while (nextFrame < frames.size() && frames[nextFrame].ends.back() + kPpmSyncGapMs + 0.5 < appliedMs) ++nextFrame;
        if (nextFrame == frames.size() || frames[nextFrame].ends.back() > appliedMs) {
            ++unmatched;
            return;
        }
        const EncodedFrame& frame = frames[nextFrame];
        appliedFrames.push_back(nextFrame);
        for (int k = 0; k < kChannels; ++k)
            if (std::abs(table[k + 1].load() - frame.values[static_cast<size_t>(k)]) > 0.005) ++wrongValues;
        const double latency = pieceEndMs + pieceCpuMs - frame.ends.front();
        worst = std::max(worst, latency);
        sum += latency;
        ++measured;
        ++nextFrame;
    });
    for (size_t at = 0; at < samples.size(); at += kBuffer) {
        const size_t n = std::min<size_t>(kBuffer, samples.size() - at);
        pieceEndMs = static_cast<double>(at + n) * 1000.0 / kRate;
        // The decoding time of a piece, as measured in the speed passes.
        pieceCpuMs = bestCpuMs * static_cast<double>(n) / static_cast<double>(samples.size());
        decoder.Feed(std::span<const int16_t>(samples).subspan(at, n));
    }

    const double bufferMs = kBuffer * 1000.0 / kRate;
    std::printf("ppm: %.0f ms of audio decoded per ms of CPU, latency %.1f ms from pulse to channel\n", speed, worst);
    std::printf("  (%.0f s of %d-channel audio at %d Hz in %d-sample buffers of %.2f ms; mean latency %.1f ms; "
                "%d of %zu frames applied)\n",
                audioMs / 1000.0, kChannels, kRate, kBuffer, bufferMs, measured ? sum / measured : 0.0,
                static_cast<int>(appliedFrames.size()), frames.size());

    if (!check) return 0;
    bool ok = true;
    auto fail = [&ok](const std::string& what) {
        std::fprintf(stderr, "check failed: %s\n", what.c_str());
        ok = false;
    };
    if (wrongValues) fail(std::to_string(wrongValues) + " channel values off by more than 0.5 %");
    if (unmatched) fail(std::to_string(unmatched) + " frames applied where none ended");
    if (appliedFrames.size() + 2 < frames.size()) fail("frames after the first two were not applied");
    if (measured == 0 || worst > 22.5 + bufferMs) fail("latency above one frame plus one capture buffer");
    if (worst < kPpmSyncGapMs) fail("latency below the sync gap: the measurement is wrong");
    return ok ? 0 : 1;
}
