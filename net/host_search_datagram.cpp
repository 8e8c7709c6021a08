/*
 * Writes and reads the two host search datagrams byte by byte, so that the layout does not depend
 * on byte order or struct padding. The encoders append magic, version and ids in order; the
 * parsers let HasHeader check the size first and then read at fixed offsets.
 */
#include "net/host_search_datagram.h"

#include <cstring>

namespace {

constexpr uint8_t kQueryMagic[4] = {'V', 'L', 'S', 'Q'};
constexpr uint8_t kAnswerMagic[4] = {'V', 'L', 'S', 'A'};

// Low byte first: 0x1234 goes out as 0x34, 0x12, which GetU16 joins again.
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutGuid(std::vector<uint8_t>& out, const SessionGuid& guid) { out.insert(out.end(), guid.begin(), guid.end()); }

SessionGuid GetGuid(const uint8_t* p) {
    SessionGuid guid;
    std::memcpy(guid.data(), p, guid.size());
    return guid;
}

// Magic and version of a datagram of the given kind and exact size.
bool HasHeader(const uint8_t* data, size_t size, const uint8_t (&magic)[4], size_t expectedSize) {
    // The size test comes before the reads: once it holds, the parsers need no bounds checks of
    // their own.
    return data != nullptr && size == expectedSize && std::memcmp(data, magic, 4) == 0 &&
           GetU16(data + 4) == kHostSearchVersion;
}

}  // namespace

const SessionGuid& VolantisApplicationGuid() {
    static const SessionGuid guid = {0x37, 0x81, 0x07, 0xC8, 0xBD, 0xD0, 0x4A, 0x44,
                                     0x9C, 0xF3, 0x4C, 0xFB, 0x2A, 0x0B, 0x75, 0x9E};
    return guid;
}

std::vector<uint8_t> EncodeHostSearchQuery(const HostSearchQuery& query) {
    std::vector<uint8_t> out(kQueryMagic, kQueryMagic + 4);
    PutU16(out, kHostSearchVersion);
    PutGuid(out, query.application);
    return out;
}

std::vector<uint8_t> EncodeHostSearchAnswer(const HostSearchAnswer& answer) {
    std::vector<uint8_t> out(kAnswerMagic, kAnswerMagic + 4);
    PutU16(out, kHostSearchVersion);
    PutGuid(out, answer.application);
    PutGuid(out, answer.instance);
    PutU16(out, answer.port);
    return out;
}

std::optional<HostSearchQuery> ParseHostSearchQuery(const uint8_t* data, size_t size) {
    if (!HasHeader(data, size, kQueryMagic, kHostSearchQueryBytes)) return std::nullopt;
    HostSearchQuery query;
    query.application = GetGuid(data + 6);
    return query;
}

std::optional<HostSearchAnswer> ParseHostSearchAnswer(const uint8_t* data, size_t size) {
    if (!HasHeader(data, size, kAnswerMagic, kHostSearchAnswerBytes)) return std::nullopt;
    HostSearchAnswer answer;
    answer.application = GetGuid(data + 6);
    // The application id takes bytes 6 to 21, the instance id 22 to 37 and the port 38 and 39, 40
    // bytes in all.
    answer.instance = GetGuid(data + 22);
    answer.port = GetU16(data + 38);
    return answer;
}

bool IsHostSearchDatagram(const uint8_t* data, size_t size) {
    // Four bytes are enough here, so a query that is cut short or of another version still counts.
    return data != nullptr && size >= 4 && (std::memcmp(data, kQueryMagic, 4) == 0 || std::memcmp(data, kAnswerMagic, 4) == 0);
}
