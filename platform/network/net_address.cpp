/*
 * Converts IPv4 addresses between dotted text and the network-order number; only AddressText adds
 * the port, in decimal after a colon.
 */
#include "platform/network/net_address.h"

#include <arpa/inet.h>

bool ParseIpv4(const std::string& text, NetAddress& address) {
    in_addr parsed {};
    if (text.empty() || text.size() > 15 || inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    address.ipv4 = parsed.s_addr;
    return true;
}

std::string Ipv4Text(const NetAddress& address) {
    in_addr value {};
    value.s_addr = address.ipv4;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &value, text, sizeof text) == nullptr) return {};
    return text;
}

std::string AddressText(const NetAddress& address) {
    return Ipv4Text(address) + ":" + std::to_string(address.port);
}

uint32_t LoopbackIpv4() { return htonl(INADDR_LOOPBACK); }
uint32_t BroadcastIpv4() { return htonl(INADDR_BROADCAST); }
