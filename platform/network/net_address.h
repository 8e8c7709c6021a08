#pragma once
// An IPv4 address and UDP port as the network layer passes them around. Addresses are
// numeric only: no name is ever looked up (a lookup could block the main thread).

#include <cstdint>
#include <string>

struct NetAddress {
    uint32_t ipv4 = 0;  // network byte order, as on the wire
    uint16_t port = 0;  // host byte order

    bool operator==(const NetAddress&) const = default;
};

// "a.b.c.d" into address (port unchanged). False for anything else, names included.
bool ParseIpv4(const std::string& text, NetAddress& address);
// "a.b.c.d" of the address alone; "a.b.c.d:port" with the port.
std::string Ipv4Text(const NetAddress& address);
std::string AddressText(const NetAddress& address);
// 127.0.0.1, 255.255.255.255, 0.0.0.0 (any) in network byte order.
uint32_t LoopbackIpv4();
uint32_t BroadcastIpv4();
