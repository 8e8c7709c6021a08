// The recognition of a connect request in a raw datagram (the network host reads it before
// ENet does) on arbitrary datagrams. Checks: it reads nothing past the bytes it was given,
// a request has no peer id, and only the header and the first command byte decide.

#include "platform/enet/enet_host.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);  // exactly size bytes for the sanitizers
    const bool request = IsEnetConnectRequest(bytes.data(), bytes.size());
    if (!request) return 0;
    if (size < 3 || (((bytes[0] << 8) | bytes[1]) & 0x0FFF) != 0x0FFF) std::abort();
    const size_t decisive = (bytes[0] & 0x80) != 0 ? 5 : 3;
    if (size < decisive || !IsEnetConnectRequest(bytes.data(), decisive)) std::abort();
    return 0;
}
