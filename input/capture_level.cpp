/*
 * Keeps a running peak across sample blocks of any length and, at each full period, steps the
 * mixer's level by it.
 */
#include "input/capture_level.h"

#include <algorithm>
#include <cstdlib>

CaptureLevelAdjuster::CaptureLevelAdjuster(RecordingMixer& mixer, int sampleRate)
    : mixer_(mixer), periodSamples_(std::max<int64_t>(1, static_cast<int64_t>(sampleRate * kLevelPeriodSeconds))) {}

void CaptureLevelAdjuster::Observe(std::span<const int16_t> samples) {
    if (unavailable_) return;
    for (int16_t sample : samples) {
        // Widened to int first, so -32768 gives 32768 instead of overflowing.
        peak_ = std::max(peak_, std::abs(static_cast<int>(sample)));
        if (++seen_ == periodSamples_) EndPeriod();
    }
}

void CaptureLevelAdjuster::EndPeriod() {
    const int peak = peak_;
    seen_ = 0;
    peak_ = 0;
    if (skipNext_) {
        skipNext_ = false;
        return;
    }
    const std::optional<double> level = mixer_.CaptureLevel();
    if (!level) {
        unavailable_ = true;
        return;
    }
    double next = *level;
    if (peak >= kClippingPeak)
        next = std::max(0.0, *level - kLevelStepDown);
    else if (peak < kQuietPeak)
        next = std::min(1.0, *level + kLevelStepUp);
    // At the range's end nothing is set or skipped: level 0.05 clips down to 0.0, and a further
    // clipping period leaves it there.
    if (next != *level && mixer_.SetCaptureLevel(next)) {
        ++changes_;
        skipNext_ = true;
    }
}
