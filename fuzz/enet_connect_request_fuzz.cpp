// The recognition of a connect request in a raw datagram (the network host reads it before
// ENet does) on arbitrary datagrams, and the reading of a whole request (before the host
// may make room for it). Checks: they read nothing past the bytes they were given, a request
// has no peer id, only the header and the first command byte decide whether it is one, and
// a request read whole is one, with a whole connect command.

#include "platform/enet/enet_host.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);  // exactly size bytes for the sanitizers
    const bool request = IsEnetConnectRequest(bytes.data(), bytes.size());
    uint32_t connectId = 0;
    const bool read = ReadEnetConnectRequest(bytes.data(), bytes.size(), connectId);
    if (read && (!request || size < 2 + 48)) std::abort();
    if (!request) return 0;
    if (size < 3 || (((bytes[0] << 8) | bytes[1]) & 0x0FFF) != 0x0FFF) std::abort();
    const size_t decisive = (bytes[0] & 0x80) != 0 ? 5 : 3;
    if (size < decisive || !IsEnetConnectRequest(bytes.data(), decisive)) std::abort();
    return 0;
}
