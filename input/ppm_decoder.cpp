#include "input/ppm_decoder.h"

#include <algorithm>
#include <cmath>

namespace {

// The level followers forget a level in about this time (many frames).
constexpr double kEnvelopeSeconds = 0.2;
// Below this difference between the levels (of full scale 32768) there is no signal.
constexpr float kMinimumSpan = 600.0f;
// Hysteresis around the middle, as a part of the difference between the levels.
constexpr float kHysteresis = 0.2f;
// How the average lengths of the high and the low segments follow new segments, and the
// longest segment they count (a pause in the signal should not decide for long).
constexpr double kSegmentAveraging = 0.1;
constexpr double kLongestSegmentMs = 25.0;

}  // namespace

float PpmPulseValue(double pulseMs) {
    const double value = (pulseMs - kPpmPulseZeroMs) / (kPpmPulseFullMs - kPpmPulseZeroMs);
    if (!(value > 0.0)) return 0.0f;
    return value >= 1.0 ? 1.0f : static_cast<float>(value);
}

PpmDecoder::PpmDecoder(int sampleRate) : PpmDecoder(sampleRate, MicrophoneChannelTable(MicrophoneChannels)) {}

PpmDecoder::PpmDecoder(int sampleRate, MicrophoneChannelTable channels)
    : sampleRate_(std::max(sampleRate, 1)), channels_(channels) {
    samplesPerMs_ = sampleRate_ / 1000.0;
    syncSamples_ = kPpmSyncGapMs * samplesPerMs_;
    envelopeDecay_ = 1.0 / (kEnvelopeSeconds * sampleRate_);
    minimumSpan_ = kMinimumSpan;
}

void PpmDecoder::Feed(std::span<const int16_t> samples) {
    for (int16_t sample : samples) Sample(static_cast<float>(sample));
}

void PpmDecoder::Sample(float x) {
    const double now = static_cast<double>(samplesFed_);
    ++samplesFed_;
    if (!primed_) {
        primed_ = true;
        high_ = low_ = previous_ = x;
    }

    // The sync gap: no marker for 2.5 ms ends the frame at once.
    if (frame_ != Frame::AwaitingFirstEdge && lastEdge_ >= 0.0 && now - lastEdge_ >= syncSamples_) {
        EndFrame();
        lastEdge_ = -1.0;
    }
    if (frame_ == Frame::AwaitingSync && lastEdge_ < 0.0 && now >= syncSamples_) {
        // A quiet start counts as a sync gap as well.
        frame_ = Frame::AwaitingFirstEdge;
    }

    // Follow the two levels; each drifts towards the other until the signal renews it.
    const float span = high_ - low_;
    const auto drift = static_cast<float>(span * envelopeDecay_);
    high_ = x > high_ ? x : high_ - drift;
    low_ = x < low_ ? x : low_ + drift;
    const float middle = 0.5f * (high_ + low_);
    const float band = kHysteresis * (high_ - low_);

    const float previous = previous_;
    if (previous <= middle && x > middle) upCrossing_ = now - 1.0 + (middle - previous) / (x - previous);
    if (previous >= middle && x < middle) downCrossing_ = now - 1.0 + (previous - middle) / (previous - x);
    previous_ = x;
    if (high_ - low_ < minimumSpan_) {
        level_ = Level::Unknown;
        return;
    }
    if (level_ == Level::Unknown) {
        // A signal just strong enough: the sample before tells where it came from.
        if (previous < middle - band)
            level_ = Level::Low;
        else if (previous > middle + band)
            level_ = Level::High;
    }
    if (x > middle + band) {
        if (level_ == Level::Low) Edge(true, upCrossing_ >= 0.0 && upCrossing_ <= now ? upCrossing_ : now);
        level_ = Level::High;
    } else if (x < middle - band) {
        if (level_ == Level::High) Edge(false, downCrossing_ >= 0.0 && downCrossing_ <= now ? downCrossing_ : now);
        level_ = Level::Low;
    }
}

void PpmDecoder::Edge(bool rising, double at) {
    // A rising edge ends a low segment, a falling edge a high one.
    double& segmentStart = rising ? lastFall_ : lastRise_;
    if (segmentStart >= 0.0) {
        const bool high = !rising;
        const bool decided = highAverage_ >= 0.0 && lowAverage_ >= 0.0;
        double& average = high ? highAverage_ : lowAverage_;
        const double length = std::min(at - segmentStart, kLongestSegmentMs * samplesPerMs_);
        average = average < 0.0 ? length : average + (length - average) * kSegmentAveraging;
        const double middle = 0.5 * (segmentStart + at);
        if (highAverage_ >= 0.0 && lowAverage_ >= 0.0) {
            // The markers are the level whose segments are shorter on the whole (the other
            // one holds the sync gaps).
            const bool markersHigh = highAverage_ < lowAverage_;
            // Once both levels were seen, the segment before this one may have been the
            // first marker.
            if (!decided && markersHigh != high && previousMiddle_ >= 0.0) Marker(previousMiddle_);
            if (high == markersHigh) Marker(middle);
        }
        previousMiddle_ = middle;
    }
    (rising ? lastRise_ : lastFall_) = at;
}

void PpmDecoder::Marker(double at) {
    switch (frame_) {
        case Frame::AwaitingSync:
            break;
        case Frame::AwaitingFirstEdge:
            frame_ = Frame::Open;
            count_ = 0;
            spoiled_ = false;
            break;
        case Frame::Open: {
            const double pulseMs = (at - lastEdge_) / samplesPerMs_;
            if (pulseMs < kPpmPulseShortestMs || pulseMs > kPpmPulseLongestMs || count_ == kPpmMaxChannels)
                spoiled_ = true;
            else
                pulses_[static_cast<size_t>(count_++)] = pulseMs;
            break;
        }
    }
    lastEdge_ = at;
}

void PpmDecoder::EndFrame() {
    if (frame_ == Frame::Open) {
        const bool apply = !spoiled_ && count_ >= 1 && count_ == lastCount_;
        if (!spoiled_) lastCount_ = count_;
        if (apply) {
            for (int k = 0; k < count_; ++k) channels_[static_cast<size_t>(k + 1)].store(PpmPulseValue(pulses_[static_cast<size_t>(k)]));
            ++framesApplied_;
            if (observer_) observer_(samplesFed_);
        } else {
            ++framesRefused_;
        }
    }
    frame_ = Frame::AwaitingFirstEdge;
}
