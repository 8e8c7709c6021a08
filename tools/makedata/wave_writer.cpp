/*
 * Builds RIFF WAVE files as strings in memory, synthesizes the engine loop and saves a set of
 * small wave files. The whole-file builders go through WriteWaveFile, which works out the size
 * fields from the bodies it is given, so damaged files are made by editing its finished string.
 * Save then writes the bytes unchanged and throws on failure.
 */
#include "tools/makedata/wave_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace {

void Put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Save(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one test also reports a
    // folder that does not exist.
    if (!out) throw std::runtime_error("cannot write " + name);
}

}  // namespace

std::string WriteWaveFile(const std::vector<WaveChunk>& chunks) {
    std::string body = "WAVE";
    for (const WaveChunk& chunk : chunks) {
        body += chunk.id.substr(0, 4);
        Put32(body, static_cast<uint32_t>(chunk.body.size()));
        body += chunk.body;
        // The pad byte keeps the next chunk at an even offset and is not counted in the chunk's
        // own size: the body "x" has size 1 but takes two bytes.
        if (chunk.body.size() % 2 == 1) body += '\0';
    }
    std::string file = "RIFF";
    // The size counts from "WAVE" onward, pads included, so it is the file length minus 8.
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

std::string PcmFormatBody(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample) {
    // Bytes for one sample of every channel: 16-bit stereo gives 2 * 2 = 4, and at 22050 samples
    // per second 88200 bytes per second.
    const uint16_t blockAlign = static_cast<uint16_t>(channels * (bitsPerSample / 8));
    std::string body;
    Put16(body, 1);
    Put16(body, channels);
    Put32(body, samplesPerSecond);
    Put32(body, samplesPerSecond * blockAlign);
    Put16(body, blockAlign);
    Put16(body, bitsPerSample);
    return body;
}

std::string WritePcm16Wave(uint32_t samplesPerSecond, uint16_t channels, const std::vector<int16_t>& samples) {
    std::string data;
    for (int16_t s : samples) Put16(data, static_cast<uint16_t>(s));
    return WriteWaveFile({{"fmt ", PcmFormatBody(channels, samplesPerSecond, 16)}, {"data", data}});
}

std::vector<int16_t> EngineSound() {
    // 105 Hz firing tone (105 samples per period) with a 52.5 Hz propeller beat (210
    // samples): 50 periods make a loop of whole periods of both.
    constexpr int kPeriod = 105;
    constexpr int kLength = kPeriod * 50;
    std::vector<int16_t> samples(kLength);
    const double twoPi = 2.0 * std::numbers::pi;
    for (int i = 0; i < kLength; ++i) {
        const double phase = twoPi * i / kPeriod;
        double v = 0.0;
        // Harmonics fade from weight 1 at h = 1 to about 0.15 at h = 8. Since h is whole, the
        // fixed offsets 0.7 * h leave the 105-sample period intact.
        for (int h = 1; h <= 8; ++h) v += std::sin(h * phase + 0.7 * h) / (h * 0.8 + 0.2);
        // The factor swings between 0.5 and 1. Half the phase repeats every 210 samples, so an odd
        // number of periods in kLength would leave a seam.
        v *= 0.75 + 0.25 * std::sin(phase / 2.0);  // the propeller beat
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::clamp(v * 6000.0, -32000.0, 32000.0)));
    }
    return samples;
}

void WriteWaveCorpus(const std::string& folder) {
    std::string pcm8(64, '\x80'), pcm16;
    for (int i = 0; i < 32; ++i) pcm16 += static_cast<char>(i * 8), pcm16 += static_cast<char>(i);
    Save(folder, "mono8.wav", WriteWaveFile({{"fmt ", PcmFormatBody(1, 8000, 8)}, {"data", pcm8}}));
    Save(folder, "stereo16.wav", WriteWaveFile({{"fmt ", PcmFormatBody(2, 22050, 16)}, {"data", pcm16}}));
    // Both "INFOabc" (7 bytes) and "x" (1 byte) need a pad, the data comes before its format, and
    // the format body is 18 bytes instead of 16.
    Save(folder, "chunks.wav", WriteWaveFile({{"LIST", "INFOabc"}, {"data", pcm16}, {"junk", "x"},
                                              {"fmt ", PcmFormatBody(1, 11025, 16) + std::string(2, '\0')}}));
    std::string adpcm = PcmFormatBody(1, 8000, 4);
    adpcm[0] = 2;
    adpcm += std::string("\x04\x00\x01\x02\x03\x04", 6);
    Save(folder, "adpcm.wav", WriteWaveFile({{"fmt ", adpcm}, {"fact", "\x10\0\0\0"}, {"data", pcm8}}));
    std::string truncated = WriteWaveFile({{"fmt ", PcmFormatBody(1, 8000, 8)}, {"data", pcm8}});
    // The size fields still describe the full 108-byte file: the data chunk claims 64 bytes but 54
    // remain.
    Save(folder, "truncated.wav", truncated.substr(0, truncated.size() - 10));
    std::string oversized = truncated;
    // The string still holds the uncut file here. Only the RIFF size changes, to 0x7FFFFFFF in
    // little-endian order; the chunk sizes stay correct.
    oversized[4] = '\xFF', oversized[5] = '\xFF', oversized[6] = '\xFF', oversized[7] = '\x7F';
    Save(folder, "oversized_riff.wav", oversized);
}
