#pragma once
// Channel values and the signal variants that the microphone tests decode.

#include "input/ppm_signal.h"

#include <string>
#include <vector>

// n channel values spread over 0..1, both ends included.
inline std::vector<double> SpreadValues(int n, double shift = 0.0) {
    std::vector<double> values;
    for (int k = 0; k < n; ++k) {
        double v = k == 0 ? 0.0 : k == n - 1 ? 1.0 : (k * 0.377 + shift) - static_cast<int>(k * 0.377 + shift);
        values.push_back(v);
    }
    return values;
}

// Another set of the same size, far from SpreadValues everywhere.
inline std::vector<double> OtherValues(const std::vector<double>& values) {
    std::vector<double> other;
    for (double v : values) other.push_back(v < 0.5 ? v + 0.45 : v - 0.45);
    return other;
}

enum class Fault { None, MissingSync, Glitch };

struct PpmCase {
    std::string name;
    int channels;
    int sampleRate;
    bool markersUp;
    double noise;
    double offset;
    Fault fault;
    double highPassHz = 0;  // the sound card's AC coupling
};

inline std::vector<PpmCase> PpmCases() {
    return {
        {"Ch8Up48k", 8, 48000, true, 0.0, 0.0, Fault::None},
        {"Ch8Down44k", 8, 44100, false, 0.0, 0.0, Fault::None},
        {"Ch16Up44k", 16, 44100, true, 0.0, 0.0, Fault::None},
        {"Ch16Down48k", 16, 48000, false, 0.0, 0.0, Fault::None},
        {"Ch8Noise48k", 8, 48000, true, 0.05, 900.0, Fault::None},
        {"Ch16NoiseDown44k", 16, 44100, false, 0.05, -1500.0, Fault::None},
        {"Ch8NoiseCoupled44k", 8, 44100, true, 0.05, 0.0, Fault::None, 20.0},
        {"Ch16NoiseCoupledDown48k", 16, 48000, false, 0.05, 0.0, Fault::None, 50.0},
        {"Ch8MissingSync48k", 8, 48000, true, 0.02, 0.0, Fault::MissingSync},
        {"Ch16MissingSyncDown44k", 16, 44100, false, 0.02, 0.0, Fault::MissingSync},
        {"Ch8Glitch44k", 8, 44100, false, 0.02, 0.0, Fault::Glitch},
        {"Ch16Glitch48k", 16, 48000, true, 0.02, 0.0, Fault::Glitch},
    };
}

// A quiet start, frames of the case's values, then (for a fault) a faulty frame carrying
// other values, then a short quiet end. The values the channels must hold at the end are
// `values`: a faulty frame must leave them as they were.
inline PpmSignal MakeCaseSignal(const PpmCase& c, int frames, std::vector<double>& values, std::vector<double>& faulty) {
    PpmSignalOptions options;
    options.sampleRate = c.sampleRate;
    options.markersUp = c.markersUp;
    options.noise = c.noise;
    options.offset = c.offset;
    options.highPassHz = c.highPassHz;
    PpmSignal signal(options);
    values = SpreadValues(c.channels);
    faulty = OtherValues(values);
    signal.AddSilence(10);
    for (int i = 0; i < frames; ++i) signal.AddFrame(values);
    switch (c.fault) {
        case Fault::None: break;
        case Fault::MissingSync:
            signal.AddFrameWithoutSync(faulty);
            signal.AddFrame(faulty);
            break;
        case Fault::Glitch: signal.AddFrameWithGlitch(faulty, c.channels / 2); break;
    }
    signal.AddSilence(30);
    return signal;
}
