/*
 * Rebuilds the body of a compressed .x file from its chain of deflate blocks. InflateXBody reads
 * the stated total, then walks the blocks, checks each header against the input left and the
 * output still allowed, and passes the deflate data to InflateBlock. That appends to the shared
 * output, which also serves as history for the next block, so blocks must be inflated in order. On
 * failure the output may still hold the blocks done so far.
 */
#include "platform/xfile/x_inflate.h"

#include <zlib.h>

#include <algorithm>

namespace {

constexpr size_t kHeaderBytes = 16;
constexpr size_t kHistoryBytes = 32768;

bool Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

// One block: a raw deflate stream that must end exactly at expected bytes of output.
bool InflateBlock(std::span<const uint8_t> input, std::vector<uint8_t>& out, size_t expected, std::string* error) {
    z_stream stream{};
    // A negative window size asks zlib for raw deflate data, without the zlib header and checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return Fail(error, "inflate cannot start");
    size_t start = out.size();
    if (start > 0) {
        // Each block starts a new stream that knows nothing of earlier output, so the last 32 KB
        // are handed over as its dictionary. With 40000 bytes done, bytes 7232 to 39999 are given.
        size_t history = std::min(start, kHistoryBytes);
        if (inflateSetDictionary(&stream, out.data() + start - history, static_cast<uInt>(history)) != Z_OK) {
            inflateEnd(&stream);
            return Fail(error, "inflate refuses the history");
        }
    }
    // Growing may move the buffer, so this comes before next_out is taken from it; zlib has
    // already copied the history.
    out.resize(start + expected);
    // One spare byte of room shows a block that inflates past its stated size.
    uint8_t spare = 0;
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data() + start;
    stream.avail_out = static_cast<uInt>(expected);
    int result = inflate(&stream, Z_FINISH);
    if (result != Z_STREAM_END && stream.avail_out == 0) {
        stream.next_out = &spare;
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
        if (stream.avail_out == 0) {
            inflateEnd(&stream);
            return Fail(error, "a compressed block inflates past its stated size");
        }
    }
    bool ended = result == Z_STREAM_END;
    size_t produced = expected - stream.avail_out;
    inflateEnd(&stream);
    if (!ended) return Fail(error, "a compressed block is damaged or cut short");
    if (produced != expected) return Fail(error, "a compressed block inflates to less than its stated size");
    return true;
}

}  // namespace

bool InflateXBody(std::span<const uint8_t> afterHeader, std::vector<uint8_t>& out, size_t maxBytes,
                  std::string* error) {
    out.clear();
    if (afterHeader.size() < 4) return Fail(error, "compressed file without its size");
    const uint8_t* p = afterHeader.data();
    uint64_t total = static_cast<uint64_t>(U16(p)) | (static_cast<uint64_t>(U16(p + 2)) << 16);
    if (total < kHeaderBytes) return Fail(error, "compressed file states a size smaller than its header");
    // The total counts the file header, which is not in the output: 1040 stated leaves 1024 for
    // the blocks.
    uint64_t bodyBytes = total - kHeaderBytes;
    if (bodyBytes > maxBytes) return Fail(error, "compressed file states a size above the limit");
    size_t position = 4;
    while (position < afterHeader.size()) {
        if (afterHeader.size() - position < 6) return Fail(error, "compressed block header cut short");
        const uint8_t* block = afterHeader.data() + position;
        uint32_t inflated = U16(block), stored = U16(block + 2);
        if (stored < 2 || block[4] != 'C' || block[5] != 'K') return Fail(error, "compressed block without its mark");
        if (afterHeader.size() - position - 4 < stored) return Fail(error, "compressed block cut short");
        if (out.size() + inflated > bodyBytes) return Fail(error, "compressed blocks inflate past the stated size");
        if (!InflateBlock(afterHeader.subspan(position + 6, stored - 2), out, inflated, error)) return false;
        // The stored size counts the mark but not the two size fields: 102 means 100 bytes of
        // deflate data and a step of 106.
        position += 4 + static_cast<size_t>(stored);
    }
    if (out.size() != bodyBytes) return Fail(error, "compressed blocks inflate to less than the stated size");
    return true;
}
