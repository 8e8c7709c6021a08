#pragma once
// RIFF WAVE files from chunks: the sample sound of the shipped models and the wave
// reader's fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

// One chunk: a four-character id and its body (a pad byte follows an odd body).
struct WaveChunk {
    std::string id;
    std::string body;
};

// "RIFF", the size of the rest, "WAVE", then the chunks in the order given.
std::string WriteWaveFile(const std::vector<WaveChunk>& chunks);

// The 16-byte body of a PCM "fmt " chunk.
std::string PcmFormatBody(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);

// A PCM wave file of 16-bit samples.
std::string WritePcm16Wave(uint32_t samplesPerSecond, uint16_t channels, const std::vector<int16_t>& samples);

// The engine sound of the sample aircraft: a buzzing motor tone that loops without a
// seam, 16-bit mono at 11025 samples per second.
std::vector<int16_t> EngineSound();
constexpr uint32_t kEngineSampleRate = 11025;

// The seed corpus of the wave reader: valid files of each PCM kind, chunk orders,
// padding, a non-PCM format, truncated and oversized lengths.
void WriteWaveCorpus(const std::string& folder);
