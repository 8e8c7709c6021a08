#pragma once
// The automatic recording level adjustment: the capture level is stepped so that the
// pulse train neither clips nor drowns in noise. The recorded peak of every half second
// is looked at: a peak at the limit of the samples (clipping) lowers the level by a tenth
// of its range, a peak below a quarter of full scale raises it by a twentieth; after a
// change one period is skipped, so the new level shows first. Without a capture level on
// the mixer nothing is done.

#include "platform/capture/recording_mixer.h"

#include <cstdint>
#include <span>

constexpr int kClippingPeak = 32000;
constexpr int kQuietPeak = 8192;
constexpr double kLevelStepDown = 0.10;
constexpr double kLevelStepUp = 0.05;
constexpr double kLevelPeriodSeconds = 0.5;

class CaptureLevelAdjuster {
public:
    // The mixer is used from the thread that calls Observe (it must outlive the adjuster).
    CaptureLevelAdjuster(RecordingMixer& mixer, int sampleRate);

    void Observe(std::span<const int16_t> samples);

    int Changes() const { return changes_; }

private:
    void EndPeriod();

    RecordingMixer& mixer_;
    int64_t periodSamples_;
    int64_t seen_ = 0;
    int peak_ = 0;
    bool skipNext_ = false;
    bool unavailable_ = false;
    int changes_ = 0;
};
