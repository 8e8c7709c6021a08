// What the network host reads of a raw datagram before ENet does, on arbitrary datagrams:
// whether it is a connect request, a whole request (before the host may make room for it),
// and the peer and session its header names (before the host may give up what that peer
// sent). Checks: they read nothing past the bytes they were given, a request has no peer id,
// only the header and the first command byte decide whether it is one, a request read whole
// is one, with a whole connect command, and the first two bytes alone name a peer (never one
// of a request) within ENet's peer numbers and sessions.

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
    EnetPeerHeader header;
    const bool named = ReadEnetPeerHeader(bytes.data(), bytes.size(), header);
    if (named && (request || size < 2 || header.peer >= 0x0FFF || header.session > 3)) std::abort();
    if (size >= 2) {
        EnetPeerHeader firstTwo;
        if (ReadEnetPeerHeader(bytes.data(), 2, firstTwo) != named) std::abort();
        if (named && (firstTwo.peer != header.peer || firstTwo.session != header.session)) std::abort();
    }
    if (!request) return 0;
    if (size < 3 || (((bytes[0] << 8) | bytes[1]) & 0x0FFF) != 0x0FFF) std::abort();
    const size_t decisive = (bytes[0] & 0x80) != 0 ? 5 : 3;
    if (size < decisive || !IsEnetConnectRequest(bytes.data(), decisive)) std::abort();
    return 0;
}
