/*
 * Turns the bytes of a RIFF WAVE file into a WaveSound. LoadWaveFile reads the file into a string
 * and passes its bytes to ParseWaveFile, which checks the 12-byte header and then searches twice
 * from offset 12, once for "fmt " and once for "data", so the two may come in either order. The
 * result is built in a local and moved to the caller last, which is why every failure leaves the
 * caller's sound empty.
 */
#include "platform/audio/wave_file.h"

#include "platform/system/files.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace {

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct Chunk {
    size_t dataOffset = 0;  // first byte after the chunk header
    uint32_t size = 0;      // as stated in the header
};

// Searches [begin, end) for the chunk id; each chunk header must lie whole inside the range.
std::optional<Chunk> FindChunk(std::span<const uint8_t> file, size_t begin, size_t end, const char (&id)[5]) {
    size_t position = begin;
    // Testing end >= 8 first keeps the unsigned end - 8 from wrapping.
    while (end >= 8 && position <= end - 8) {
        const uint8_t* header = file.data() + position;
        const uint32_t size = Read32(header + 4);
        // The first match wins. Its size is returned as stated, so callers must check it against
        // the bytes present.
        if (std::memcmp(header, id, 4) == 0) return Chunk{position + 8, size};
        // Summed in 64 bits so that a huge stated size cannot wrap. At position 12, a size of 5
        // gives 12 + 8 + 5 + 1 = 26, pad byte included.
        const uint64_t next = static_cast<uint64_t>(position) + 8 + size + (size & 1u);
        if (next > end) break;
        position = static_cast<size_t>(next);
    }
    return std::nullopt;
}

int32_t ReadFormat(std::span<const uint8_t> file, const Chunk& fmt, WaveFormat& format) {
    if (fmt.size < 16) return kWaveNotWaveFile;
    // Reads stay inside the chunk and the file.
    const size_t chunkEnd = static_cast<size_t>(std::min<uint64_t>(file.size(), static_cast<uint64_t>(fmt.dataOffset) + fmt.size));
    // Cannot wrap: FindChunk returns only offsets inside the file. It may be less than fmt.size
    // when the file is cut.
    const size_t available = chunkEnd - fmt.dataOffset;
    if (available < 16) return kWaveFormatReadShort;
    const uint8_t* p = file.data() + fmt.dataOffset;
    format.formatTag = Read16(p);
    format.channels = Read16(p + 2);
    format.samplesPerSecond = Read32(p + 4);
    format.averageBytesPerSecond = Read32(p + 8);
    format.blockAlign = Read16(p + 12);
    format.bitsPerSample = Read16(p + 14);
    format.extraSize = 0;
    format.extra.clear();
    // PCM ends here even if the chunk is longer, so extraSize stays 0.
    if (format.formatTag == WaveFormat::kPcm) return kWaveOk;
    // Another format: the extra size follows the first 16 bytes. A chunk of exactly 16
    // bytes has none.
    if (fmt.size == 16) return kWaveOk;
    if (available < 18) return kWaveFormatReadShort;
    format.extraSize = Read16(p + 16);
    // With 40 bytes available, up to 22 extra bytes fit.
    if (available - 18 < format.extraSize) return kWaveNotWaveFile;
    format.extra.assign(p + 18, p + 18 + format.extraSize);
    return kWaveOk;
}

}  // namespace

int32_t ParseWaveFile(std::span<const uint8_t> file, WaveSound& sound) {
    sound = {};
    try {
        if (file.size() < 8) return kWaveChunkNotFound;
        // The length test stands before the second comparison, which reads bytes 8 to 11.
        if (std::memcmp(file.data(), "RIFF", 4) != 0 || file.size() < 12 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
            return kWaveNotWaveFile;
        // The RIFF chunk as stated, cut at the end of the file.
        const size_t riffEnd = static_cast<size_t>(std::min<uint64_t>(file.size(), 8 + static_cast<uint64_t>(Read32(file.data() + 4))));

        WaveSound loaded;
        const std::optional<Chunk> fmt = FindChunk(file, 12, riffEnd, "fmt ");
        if (!fmt) return kWaveChunkNotFound;
        if (const int32_t result = ReadFormat(file, *fmt, loaded.format); result != kWaveOk) return result;

        const std::optional<Chunk> data = FindChunk(file, 12, riffEnd, "data");
        if (!data) return kWaveChunkNotFound;
        // Compared by subtraction, so offset plus size cannot overflow.
        if (file.size() - data->dataOffset < data->size) return kWaveDataTruncated;
        loaded.data.assign(file.begin() + static_cast<std::ptrdiff_t>(data->dataOffset),
                           file.begin() + static_cast<std::ptrdiff_t>(data->dataOffset + data->size));
        sound = std::move(loaded);
        return kWaveOk;
    } catch (const std::bad_alloc&) {
        sound = {};
        return kWaveOutOfMemory;
    }
}

int32_t LoadWaveFile(std::string_view path, WaveSound& sound) {
    sound = {};
    std::string bytes;
    try {
        // Files above the reader's limit (256 MiB) do not fit either.
        if (!ReadWholeFile(path, bytes)) return kWaveCannotOpen;
    } catch (const std::bad_alloc&) {
        return kWaveOutOfMemory;
    }
    // The parser copies what it keeps, so bytes may go afterwards.
    return ParseWaveFile(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), sound);
}
