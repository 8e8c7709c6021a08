#pragma once
// A transmitter's pulse train as the sound card would record it: our own encoder of the
// format that PpmDecoder reads, for tests, the benchmark and the fuzz corpus. Markers of
// 0.4 ms, channel pulses of 1.0 + value ms from marker to marker, a sync gap that fills
// the frame to 22.5 ms (at least 4 ms), edges as short linear ramps, optional noise, DC
// offset and AC coupling, markers going up or down.

#include <cstdint>
#include <span>
#include <vector>

struct PpmSignalOptions {
    int sampleRate = 48000;
    double markerMs = 0.4;
    double frameMs = 22.5;
    double minimumSyncMs = 4.0;
    bool markersUp = true;     // the markers go up from the idle level (else down)
    double amplitude = 12000;  // half the difference between the levels
    double offset = 0;         // DC offset
    double noise = 0;          // uniform noise, peak as a part of the amplitude
    double riseMs = 0.05;      // edge ramp
    double highPassHz = 0;     // the sound card's AC coupling (first-order high pass), 0: none
    uint32_t seed = 1;
};

class PpmSignal {
public:
    explicit PpmSignal(PpmSignalOptions options = {});

    // One frame of channel values (0..1; more than 16 are allowed, for faults). Returns the
    // times (ms from the start of the signal) at which each channel's pulse ends.
    std::vector<double> AddFrame(std::span<const double> values);
    // A frame whose sync gap is cut to 1.5 ms, so that it runs into the next frame.
    std::vector<double> AddFrameWithoutSync(std::span<const double> values);
    // A frame with a 0.1 ms glitch pulse in the middle of channel's pulse (1-based).
    std::vector<double> AddFrameWithGlitch(std::span<const double> values, int channel);
    // The idle level (no markers) for that long.
    void AddSilence(double ms);

    double DurationMs() const { return timeMs_; }
    const PpmSignalOptions& Options() const { return options_; }
    // The samples of everything added so far.
    std::vector<int16_t> Render() const;

private:
    struct Edge {
        double ms;
        int direction;  // +1 to the marker level, -1 back to idle
    };
    std::vector<double> Frame(std::span<const double> values, double syncMs, int glitchChannel);
    void Marker(double atMs, double lengthMs);

    PpmSignalOptions options_;
    std::vector<Edge> edges_;
    double timeMs_ = 0;
};
