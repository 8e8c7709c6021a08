#pragma once
// The stream form the network fuzz targets and their seed corpora share: a sequence of
// records, each one operation byte, a little-endian u16 length and that many bytes (cut at
// the end of the input). One input so drives a whole exchange of packets.

#include <cstddef>
#include <cstdint>
#include <vector>

struct StreamRecord {
    uint8_t operation = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

inline std::vector<StreamRecord> SplitPacketStream(const uint8_t* data, size_t size) {
    std::vector<StreamRecord> records;
    size_t pos = 0;
    while (data && pos + 3 <= size) {
        StreamRecord record;
        record.operation = data[pos];
        size_t length = static_cast<size_t>(data[pos + 1]) | (static_cast<size_t>(data[pos + 2]) << 8);
        pos += 3;
        if (length > size - pos) length = size - pos;
        record.data = data + pos;
        record.size = length;
        pos += length;
        records.push_back(record);
    }
    return records;
}

inline void AppendStreamRecord(std::vector<uint8_t>& stream, uint8_t operation, const std::vector<uint8_t>& bytes) {
    stream.push_back(operation);
    stream.push_back(static_cast<uint8_t>(bytes.size()));
    stream.push_back(static_cast<uint8_t>(bytes.size() >> 8));
    stream.insert(stream.end(), bytes.begin(), bytes.end());
}
