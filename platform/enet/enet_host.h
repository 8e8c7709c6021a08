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
