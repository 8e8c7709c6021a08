#pragma once
// The network host on ENet: one ENet host, one channel, serviced by its own network thread.

#include "platform/network/network_host.h"

// A host bound as the options say, its network thread running. nullptr (and the reason in
// error) when the socket cannot be made or bound.
std::unique_ptr<NetworkHost> CreateEnetHost(const NetworkHostOptions& options, NetworkHostEvents& events, std::string& error);

// True when a received datagram asks for a new connection: ENet sends that with no peer id
// yet and the connect command first. Reads only within size.
bool IsEnetConnectRequest(const uint8_t* data, size_t size);
// The same, and true only for a request ENet would take (a whole connect command with a
// channel count it accepts); connectId is the request's own id, as it travels (a repeated
// request carries the id of the first).
bool ReadEnetConnectRequest(const uint8_t* data, size_t size, uint32_t& connectId);

// The peer number and session that a received datagram's header names (its first two bytes),
// as ENet reads them before it takes the datagram for that peer's: it does so only when the
// datagram also comes from that peer's address and port, in its session. False when the
// datagram is too short for them or names no peer (a request for a new connection).
struct EnetPeerHeader {
    uint16_t peer = 0;    // below 4095
    uint8_t session = 0;  // 0 to 3
};
bool ReadEnetPeerHeader(const uint8_t* data, size_t size, EnetPeerHeader& header);
