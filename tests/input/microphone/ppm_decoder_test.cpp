// The pulse-train decoder on synthetic recordings fed straight in: every channel count,
// polarity, rate, noise level and fault of the case table; values within 0.5 % of the
// encoded ones; the frames that must be refused; pieces of any size; the start of a
// recording in the middle of a frame; silence; the latency from a pulse to its channel.

#include "input/ppm_decoder.h"
#include "tests/input/microphone/ppm_cases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

constexpr float kUntouched = -7.0f;

struct Table {
    std::atomic<float> channels[kMicrophoneChannelCount];
    Table() {
        for (auto& channel : channels) channel = kUntouched;
    }
    MicrophoneChannelTable Span() { return MicrophoneChannelTable(channels); }
    float operator[](int k) const { return channels[k].load(); }
};

void ExpectValues(const Table& table, const std::vector<double>& values, int untouchedFrom) {
    for (size_t k = 0; k < values.size(); ++k)
        EXPECT_NEAR(table[static_cast<int>(k) + 1], values[k], 0.005) << "channel " << k + 1;
    for (int k = untouchedFrom; k < kMicrophoneChannelCount; ++k) EXPECT_EQ(table[k], kUntouched) << "channel " << k;
    EXPECT_EQ(table[0], kUntouched);
}

class PpmCaseTest : public ::testing::TestWithParam<PpmCase> {};

TEST_P(PpmCaseTest, DecodesTheFramesAndRefusesTheFaultyOne) {
    const PpmCase& c = GetParam();
    std::vector<double> values, faulty;
    const PpmSignal signal = MakeCaseSignal(c, 6, values, faulty);
    const std::vector<int16_t> samples = signal.Render();

    Table table;
    PpmDecoder decoder(c.sampleRate, table.Span());
    // Pieces of an odd size, as a sound card delivers them.
    for (size_t at = 0; at < samples.size(); at += 333)
        decoder.Feed(std::span<const int16_t>(samples).subspan(at, std::min<size_t>(333, samples.size() - at)));

    ExpectValues(table, values, c.channels + 1);
    // The first frame only shows the pulse count (noise before the signal may spoil it
    // too); the next five are applied; a faulty frame is not.
    EXPECT_GE(decoder.FramesApplied(), 4u);
    EXPECT_LE(decoder.FramesApplied(), 5u);
    EXPECT_EQ(decoder.LastChannelCount(), c.channels);

    if (c.fault != Fault::None) {
        // The same signal with a whole frame of the other values after it shows them: the
        // refusal was the fault's doing.
        PpmSignal healed = MakeCaseSignal(c, 6, values, faulty);
        healed.AddFrame(faulty);
        healed.AddFrame(faulty);
        Table second;
        PpmDecoder again(c.sampleRate, second.Span());
        again.Feed(healed.Render());
        ExpectValues(second, faulty, c.channels + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, PpmCaseTest, ::testing::ValuesIn(PpmCases()),
                         [](const auto& info) { return info.param.name; });

TEST(PpmDecoderTest, PulseLengthsMapToZeroToOne) {
    EXPECT_EQ(PpmPulseValue(1.0), 0.0f);
    EXPECT_FLOAT_EQ(PpmPulseValue(1.25), 0.25f);
    EXPECT_EQ(PpmPulseValue(2.0), 1.0f);
    EXPECT_EQ(PpmPulseValue(0.85), 0.0f);
    EXPECT_EQ(PpmPulseValue(2.15), 1.0f);
    EXPECT_EQ(PpmPulseValue(std::nan("")), 0.0f);
}

TEST(PpmDecoderTest, ExtendedTravelIsLimitedAndPulsesBeyondItSpoilTheFrame) {
    struct Row {
        double value;    // encoded: pulse 1.0 + value ms
        bool applied;
        float expected;
    } rows[] = {{-0.15, true, 0.0f}, {1.15, true, 1.0f}, {-0.3, false, 0}, {1.3, false, 0}};
    for (const Row& row : rows) {
        PpmSignal signal;
        signal.AddSilence(5);
        const std::vector<double> values = {0.5, row.value, 0.5, 0.5};
        for (int i = 0; i < 3; ++i) signal.AddFrame(values);
        Table table;
        PpmDecoder decoder(48000, table.Span());
        decoder.Feed(signal.Render());
        if (row.applied) {
            EXPECT_EQ(decoder.FramesApplied(), 2u) << row.value;
            EXPECT_NEAR(table[2], row.expected, 1e-6) << row.value;
        } else {
            EXPECT_EQ(decoder.FramesApplied(), 0u) << row.value;
            EXPECT_EQ(table[2], kUntouched) << row.value;
        }
    }
}

TEST(PpmDecoderTest, ARecordingStartedInsideAFrameAppliesOnlyWholeFrames) {
    PpmSignal signal;
    const std::vector<double> values = SpreadValues(8);
    for (int i = 0; i < 4; ++i) signal.AddFrame(values);
    std::vector<int16_t> samples = signal.Render();
    // Cut in the middle of the first frame's fourth pulse.
    samples.erase(samples.begin(), samples.begin() + 48 * 6);
    Table table;
    PpmDecoder decoder(48000, table.Span());
    decoder.Feed(samples);
    ExpectValues(table, values, 9);
    EXPECT_EQ(decoder.FramesApplied(), 2u);
}

TEST(PpmDecoderTest, AChangedChannelCountIsAppliedFromItsSecondFrame) {
    PpmSignal signal;
    signal.AddSilence(5);
    const std::vector<double> eight = SpreadValues(8), six = OtherValues(SpreadValues(6));
    for (int i = 0; i < 3; ++i) signal.AddFrame(eight);
    signal.AddFrame(six);
    Table table;
    PpmDecoder decoder(48000, table.Span());
    decoder.Feed(signal.Render());
    ExpectValues(table, eight, 9);
    signal.AddFrame(six);
    Table again;
    PpmDecoder second(48000, again.Span());
    second.Feed(signal.Render());
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(again[k + 1], six[static_cast<size_t>(k)], 0.005);
    EXPECT_NEAR(again[7], eight[6], 0.005);  // channels beyond the new count stay
}

TEST(PpmDecoderTest, SilenceAndQuietNoiseDecodeNothing) {
    std::vector<int16_t> silence(48000, 0);
    PpmSignalOptions quiet;
    quiet.amplitude = 100;  // below the decoder's signal threshold
    quiet.noise = 1.0;
    PpmSignal weak(quiet);
    for (int i = 0; i < 20; ++i) weak.AddFrame(SpreadValues(8));
    Table table;
    PpmDecoder decoder(48000, table.Span());
    decoder.Feed(silence);
    decoder.Feed(weak.Render());
    EXPECT_EQ(decoder.FramesApplied(), 0u);
    EXPECT_EQ(table[1], kUntouched);
}

TEST(PpmDecoderTest, AFrameIsAppliedWhenItsSyncGapHasLastedTwoAndAHalfMilliseconds) {
    PpmSignal signal;
    signal.AddSilence(5);
    const std::vector<double> values = SpreadValues(8);
    signal.AddFrame(values);
    const std::vector<double> ends = signal.AddFrame(values);
    std::vector<int64_t> applied;
    Table table;
    PpmDecoder decoder(48000, table.Span());
    decoder.SetFrameObserver([&](int64_t at) { applied.push_back(at); });
    decoder.Feed(signal.Render());
    ASSERT_EQ(applied.size(), 1u);
    // Markers are timed by their middle: 2.5 ms after the middle of the last marker the
    // frame is applied.
    const double appliedMs = static_cast<double>(applied[0]) / 48.0;
    EXPECT_NEAR(appliedMs - (ends.back() + signal.Options().markerMs / 2), kPpmSyncGapMs, 0.05);
}

}  // namespace
