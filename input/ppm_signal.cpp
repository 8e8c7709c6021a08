/*
 * Builds a synthetic pulse train in two stages. Adding a frame or a silence only appends edges and
 * moves the time cursor on; rendering then turns the edges into 16-bit samples. The frame variants
 * share one routine and differ in the sync length and glitch channel they pass. Edges must stay in
 * time order, because rendering walks the list once, front to back.
 */
#include "input/ppm_signal.h"

#include <algorithm>
#include <cmath>
#include <random>

PpmSignal::PpmSignal(PpmSignalOptions options) : options_(options) {}

void PpmSignal::Marker(double atMs, double lengthMs) {
    edges_.push_back({atMs, +1});
    edges_.push_back({atMs + lengthMs, -1});
}

// n values take n + 1 markers, since the closing one ends the last pulse. A negative syncMs asks
// for the computed sync; glitchChannel 0 matches no channel.
std::vector<double> PpmSignal::Frame(std::span<const double> values, double syncMs, int glitchChannel) {
    std::vector<double> ends;
    double t = timeMs_;
    for (size_t k = 0; k < values.size(); ++k) {
        const double pulse = 1.0 + std::clamp(values[k], -0.5, 1.5);
        Marker(t, options_.markerMs);
        if (static_cast<int>(k) + 1 == glitchChannel) {
            // With value 0.5 and 0.4 ms markers the pulse is 1.5 ms and its gap's middle lies at
            // 0.95, so the glitch runs from 0.90 to 1.00 ms.
            const double gapMiddle = t + options_.markerMs + (pulse - options_.markerMs) / 2;
            Marker(gapMiddle - 0.05, 0.1);
        }
        t += pulse;
        ends.push_back(t);
    }
    Marker(t, options_.markerMs);
    const double used = t - timeMs_ + options_.markerMs;
    // Eight channels at 0.5 use 12.4 ms, which leaves 10.1 of 22.5; sixteen at 1 use 32.4, so the
    // minimum applies.
    const double sync = syncMs >= 0 ? syncMs : std::max(options_.frameMs - used, options_.minimumSyncMs);
    timeMs_ = t + options_.markerMs + sync;
    return ends;
}

std::vector<double> PpmSignal::AddFrame(std::span<const double> values) { return Frame(values, -1, 0); }

std::vector<double> PpmSignal::AddFrameWithoutSync(std::span<const double> values) {
    // The gap is counted from the end of the closing marker, so its length is taken off to put the
    // next frame's first marker 1.5 ms after it.
    return Frame(values, 1.5 - options_.markerMs, 0);
}

std::vector<double> PpmSignal::AddFrameWithGlitch(std::span<const double> values, int channel) {
    return Frame(values, -1, channel);
}

void PpmSignal::AddSilence(double ms) { timeMs_ += std::max(ms, 0.0); }

std::vector<int16_t> PpmSignal::Render() const {
    const auto count = static_cast<size_t>(std::floor(timeMs_ * options_.sampleRate / 1000.0));
    std::vector<int16_t> samples(count);
    // Seeded afresh on each call, so rendering the same signal again gives the same noise.
    std::mt19937 random(options_.seed);
    std::uniform_real_distribution<double> noise(-options_.noise, options_.noise);
    const double rise = std::max(options_.riseMs, 1e-6);
    const double sign = options_.markersUp ? 1.0 : -1.0;
    size_t settled = 0;      // edges whose ramps are complete
    double settledLevel = 0; // 0 idle, 1 marker
    double coupled = 0, lastInput = 0;
    for (size_t n = 0; n < count; ++n) {
        const double t = static_cast<double>(n) * 1000.0 / options_.sampleRate;
        while (settled < edges_.size() && edges_[settled].ms + rise / 2 <= t) settledLevel += edges_[settled++].direction;
        double level = settledLevel;
        // Adds the edges whose ramps are under way; a ramp is centred on its edge, so the level is
        // half way exactly at the edge's time.
        for (size_t e = settled; e < edges_.size() && edges_[e].ms - rise / 2 < t; ++e)
            level += edges_[e].direction * std::clamp((t - edges_[e].ms) / rise + 0.5, 0.0, 1.0);
        double value = options_.offset + options_.amplitude * (sign * (2.0 * level - 1.0) + noise(random));
        if (options_.highPassHz > 0) {
            // y[n] = a (y[n-1] + x[n] - x[n-1]), a = RC / (RC + dt)
            const double rc = 1.0 / (2.0 * 3.14159265358979323846 * options_.highPassHz);
            const double a = rc / (rc + 1.0 / options_.sampleRate);
            const double input = value;
            // Starting at 0 keeps the DC offset out of the first sample. The filter state stays
            // unrounded.
            value = n == 0 ? 0.0 : a * (coupled + input - lastInput);
            coupled = value;
            lastInput = input;
        }
        value = std::clamp(std::round(value), -32768.0, 32767.0);
        samples[n] = static_cast<int16_t>(value);
    }
    return samples;
}
