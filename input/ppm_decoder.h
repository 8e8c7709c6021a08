#pragma once
// The transmitter's pulse train (PPM) as the sound card records it from the trainer port.
// A frame is a row of short marker pulses; the time from one marker to the next is a
// channel's pulse, 1.0 ms (value 0) to 2.0 ms (value 1); a gap of 2.5 ms or more without
// a marker ends the frame (the sync gap). Either polarity: the markers may go up or down;
// they are told from the other level by their length (the other level also holds the
// sync gaps, so its segments are longer on the whole).
//
// The decoder follows the signal's levels (so that a DC offset, the sound card's AC
// coupling and the recording level do not matter), takes the edges with hysteresis and
// between samples (linear interpolation of the crossing), and times each marker by its
// middle, so that a level drifting under the signal (AC coupling) moves its two edges
// alike and the timing not at all. A frame is applied the moment its sync gap has lasted
// 2.5 ms: channels 1..n of MicrophoneChannels get the n pulses' values, the others stay.
// A frame is not applied (the channels stay as they were) when a pulse lies outside
// 0.8..2.2 ms (a glitch splits a pulse, or a marker was lost), when it holds more than 16
// pulses (a missing sync joins two frames), or when its pulse count differs from the frame
// before (a frame cut by the start of the recording, or a sync lost in a transmitter with
// few channels). Pulses between 0.8 and 1.0 ms read 0, between 2.0 and 2.2 ms read 1 (the
// extended travel of some transmitters).

#include "input/channels.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>

constexpr int kPpmMaxChannels = 16;
constexpr double kPpmSyncGapMs = 2.5;
constexpr double kPpmPulseZeroMs = 1.0;     // value 0
constexpr double kPpmPulseFullMs = 2.0;     // value 1
constexpr double kPpmPulseShortestMs = 0.8; // shorter pulses spoil their frame
constexpr double kPpmPulseLongestMs = 2.2;  // longer ones (up to the sync gap) too

using MicrophoneChannelTable = std::span<std::atomic<float>, kMicrophoneChannelCount>;

// A pulse's length as a channel value: 1.0 ms gives 0, 2.0 ms gives 1, limited to 0..1.
float PpmPulseValue(double pulseMs);

class PpmDecoder {
public:
    // Decodes into the program's MicrophoneChannels.
    explicit PpmDecoder(int sampleRate);
    PpmDecoder(int sampleRate, MicrophoneChannelTable channels);

    // Samples in recording order, any number at a time.
    void Feed(std::span<const int16_t> samples);

    // Called on the decoding thread after each applied frame with the number of samples
    // fed so far (the frame was applied at the last of them).
    void SetFrameObserver(std::function<void(int64_t samplesFed)> observer) { observer_ = std::move(observer); }

    int SampleRate() const { return sampleRate_; }
    uint64_t FramesApplied() const { return framesApplied_; }
    uint64_t FramesRefused() const { return framesRefused_; }
    int LastChannelCount() const { return lastCount_; }
    int64_t SamplesFed() const { return samplesFed_; }

private:
    void Sample(float x);
    void Edge(bool rising, double at);
    void Marker(double at);
    void EndFrame();

    int sampleRate_;
    MicrophoneChannelTable channels_;
    double samplesPerMs_;
    double syncSamples_;
    double envelopeDecay_;
    double minimumSpan_;

    // Signal levels and the hysteresis state.
    bool primed_ = false;
    float high_ = 0.0f, low_ = 0.0f, previous_ = 0.0f;
    enum class Level { Unknown, Low, High } level_ = Level::Unknown;
    double upCrossing_ = -1.0;    // last crossings of the middle, in samples
    double downCrossing_ = -1.0;
    double lastRise_ = -1.0, lastFall_ = -1.0;         // the last edges
    double highAverage_ = -1.0, lowAverage_ = -1.0;    // segment lengths, in samples
    double previousMiddle_ = -1.0;                     // of the last segment

    // The frame being read.
    enum class Frame { AwaitingSync, AwaitingFirstEdge, Open } frame_ = Frame::AwaitingSync;
    double lastEdge_ = -1.0;  // the last marker
    std::array<double, kPpmMaxChannels> pulses_{};
    int count_ = 0;
    bool spoiled_ = false;
    int lastCount_ = 0;

    int64_t samplesFed_ = 0;
    uint64_t framesApplied_ = 0;
    uint64_t framesRefused_ = 0;
    std::function<void(int64_t)> observer_;
};
