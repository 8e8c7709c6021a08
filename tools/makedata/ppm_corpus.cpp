// Seed corpus of the microphone decoder's fuzz target: recordings of our own pulse-train
// encoder (rate bytes, a piece mode byte, then 16-bit little-endian samples).

#include "input/ppm_signal.h"
#include "tools/makedata/corpus.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Gives n channel values from 0 up to but not including 1 by keeping the fractional part of k *
// 0.29 + shift. With shift 0.5 they run 0.5, 0.79, 0.08, 0.37. The cast cuts towards zero, so
// shift must not be negative.
std::vector<double> Values(int n, double shift) {
    std::vector<double> values;
    for (int k = 0; k < n; ++k) values.push_back((k * 0.29 + shift) - static_cast<int>(k * 0.29 + shift));
    return values;
}

void WriteSeed(const std::string& folder, const std::string& name, const PpmSignal& signal, uint8_t mode) {
    // The rate is stored in steps of 3 above 8000, low byte first. 44102 gives exactly 12034,
    // written as 02 2F; for 48000 the integer division drops a remainder and gives 13333.
    const int code = (signal.Options().sampleRate - 8000) / 3;
    std::string bytes;
    bytes.push_back(static_cast<char>(code & 0xFF));
    bytes.push_back(static_cast<char>(code >> 8 & 0xFF));
    bytes.push_back(static_cast<char>(mode));
    for (int16_t sample : signal.Render()) {
        // Going through the unsigned type gives plain byte values for negative samples: -2 becomes
        // 0xFFFE and is written as FE FF.
        const auto bits = static_cast<uint16_t>(sample);
        bytes.push_back(static_cast<char>(bits & 0xFF));
        bytes.push_back(static_cast<char>(bits >> 8));
    }
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + folder + "/" + name);
}

}  // namespace

void WritePpmCorpus(const std::string& folder) {
    // The mode goes only into the file's third byte; the other settings shape the signal. Rows
    // that leave out highPassHz get 0.
    struct Seed {
        const char* name;
        int rate;
        int channels;
        bool up;
        double noise;
        int fault;  // 0 none, 1 missing sync, 2 glitch
        uint8_t mode;
        double highPassHz = 0;
    } seeds[] = {
        {"ch8_up_48k.bin", 48000, 8, true, 0.0, 0, 0x3F},
        {"ch8_down_44k.bin", 44102, 8, false, 0.0, 0, 0x80},
        {"ch16_up_44k_noise.bin", 44102, 16, true, 0.05, 0, 0x00},
        {"ch16_down_48k.bin", 48000, 16, false, 0.0, 0, 0x7F},
        {"ch8_missing_sync.bin", 48000, 8, true, 0.02, 1, 0x10},
        {"ch8_glitch_down.bin", 44102, 8, false, 0.02, 2, 0x81},
        {"ch4_22k.bin", 22052, 4, true, 0.1, 0, 0x05},
        {"ch8_ac_coupled.bin", 48000, 8, true, 0.03, 0, 0x40, 30.0},
    };
    for (const Seed& seed : seeds) {
        PpmSignalOptions options;
        options.sampleRate = seed.rate;
        options.markersUp = seed.up;
        options.noise = seed.noise;
        options.highPassHz = seed.highPassHz;
        PpmSignal signal(options);
        signal.AddSilence(3);
        // The shift grows by 0.1 per frame, so the channel values change from frame to frame.
        for (int i = 0; i < 3; ++i) signal.AddFrame(Values(seed.channels, 0.1 * i));
        // A faulty frame comes after three good ones and before a last good one, so the decoder
        // meets it in mid-stream and has a frame to recover on.
        if (seed.fault == 1) signal.AddFrameWithoutSync(Values(seed.channels, 0.5));
        if (seed.fault == 2) signal.AddFrameWithGlitch(Values(seed.channels, 0.5), 2);
        signal.AddFrame(Values(seed.channels, 0.7));
        WriteSeed(folder, seed.name, signal, seed.mode);
    }
}
