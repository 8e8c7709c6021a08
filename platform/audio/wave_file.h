#pragma once
// Reading RIFF WAVE files whole into memory: the format block and all of the sample data.
//
// The format is copied, not interpreted: any format tag is accepted, and the sound buffer
// that receives the data decides whether it can play it. Chunks are found by searching
// the RIFF chunk (chunks before "fmt " and between "fmt " and "data" are skipped; a chunk
// of odd size is followed by one pad byte). Every length is checked against the file and
// the chunk that holds it before anything is copied.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Result codes; 0 is success.
enum WaveResult : int32_t {
    kWaveOk = 0,
    kWaveOutOfMemory = 0xE000,
    kWaveCannotOpen = 0xE100,
    kWaveNotWaveFile = 0xE101,    // not RIFF/WAVE, "fmt " shorter than 16 bytes, extra bytes missing
    kWaveFormatReadShort = 0xE102,
    kWaveDataTruncated = 0xE103,  // the data chunk ends before its stated size
    kWaveChunkNotFound = 0x10D,   // no "RIFF" chunk header, no "fmt " or no "data" chunk
};

// The format block: the 16 bytes of the PCM part, the extra size and the extra bytes.
struct WaveFormat {
    static constexpr uint16_t kPcm = 1;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;          // 0 for PCM
    std::vector<uint8_t> extra;      // extraSize bytes
};

struct WaveSound {
    WaveFormat format;
    std::vector<uint8_t> data;  // the whole "data" chunk
};

// Reads the wave file at path (a regular file). On failure sound is left empty.
int32_t LoadWaveFile(std::string_view path, WaveSound& sound);

// The same on the bytes of a file.
int32_t ParseWaveFile(std::span<const uint8_t> file, WaveSound& sound);
