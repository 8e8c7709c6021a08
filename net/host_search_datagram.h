#pragma once
// The host search on the local network or at one address: a client sends a query
// datagram to the session port; every session server of the application answers it on
// the same port with its instance and its port. Fixed layouts, little-endian:
//
//   query  (22 bytes): "VLSQ", version u16, application id (16 bytes)
//   answer (40 bytes): "VLSA", version u16, application id (16 bytes),
//                      instance id (16 bytes), port u16
//
// Both magics begin with 'V' (0x56): read as the connection protocol's header, that byte
// marks a compressed datagram, which our hosts never use and never accept, so a search
// datagram cannot be mistaken for a connection packet.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

using SessionGuid = std::array<uint8_t, 16>;

constexpr uint16_t kHostSearchVersion = 1;
constexpr size_t kHostSearchQueryBytes = 22;
constexpr size_t kHostSearchAnswerBytes = 40;

// The application's id, {C8078137-D0BD-444A-9CF3-4CFB2A0B759E}, in its usual byte order
// (first three fields little-endian).
const SessionGuid& VolantisApplicationGuid();

struct HostSearchQuery {
    SessionGuid application {};
};

struct HostSearchAnswer {
    SessionGuid application {};
    SessionGuid instance {};
    uint16_t port = 0;
};

std::vector<uint8_t> EncodeHostSearchQuery(const HostSearchQuery& query);
std::vector<uint8_t> EncodeHostSearchAnswer(const HostSearchAnswer& answer);

// Nothing unless the bytes are exactly one datagram of that kind and version.
std::optional<HostSearchQuery> ParseHostSearchQuery(const uint8_t* data, size_t size);
std::optional<HostSearchAnswer> ParseHostSearchAnswer(const uint8_t* data, size_t size);
// True when the bytes carry the magic of either kind (they belong to the host search,
// whether or not they are valid).
bool IsHostSearchDatagram(const uint8_t* data, size_t size);
