/*
 * Adapts a CDPlay8Client to the NetConnection interface. Settings taken from the environment go
 * into the constructor, which passes the queue, factory, clock and options to the client and keeps
 * only the loopback switch. That switch is looked at again at each host search, before a typed
 * address gets to the client.
 */
#include "app/session/enet_net_connection.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr const char* kLoopbackBroadcast = "127.255.255.255";

bool IsLoopback(const NetAddress& address) {
    // The first byte of the address in network order.
    uint8_t first = 0;
    // Copying the byte at the lowest memory address gives the first octet on little- and
    // big-endian machines alike: 127 for 127.0.0.1.
    std::memcpy(&first, &address.ipv4, 1);
    return first == 127;
}

}  // namespace

EnetConnectionSettings EnetConnectionSettingsFromEnvironment() {
    EnetConnectionSettings settings;
    const char* network = std::getenv("VOLANTIS_TEST_NETWORK");
    if (network != nullptr && std::strcmp(network, "loopback") == 0) {
        settings.loopbackOnly = true;
        NetAddress broadcast;
        if (ParseIpv4(kLoopbackBroadcast, broadcast)) settings.options.broadcastIpv4 = broadcast.ipv4;
    }
    const char* port = std::getenv("VOLANTIS_SESSION_PORT");
    if (port != nullptr) {
        unsigned value = 0;
        const char* end = port + std::strlen(port);
        const auto [stop, error] = std::from_chars(port, end, value);
        // The whole text must be a number in range: "2310" is taken, while "2310x", "0" and
        // "65536" leave the default port.
        if (error == std::errc() && stop == end && value > 0 && value <= 65535)
            settings.options.sessionPort = static_cast<uint16_t>(value);
    }
    return settings;
}

EnetNetConnection::EnetNetConnection(PacketQueue& queue, ClientLog& log, EnetConnectionSettings settings)
    : log_(log),
      loopbackOnly_(settings.loopbackOnly),
      connection_(queue, std::move(settings.factory), std::move(settings.clock), settings.options) {
    // The text is an argument of "%s", so a percent sign in it is printed and not read as a
    // format.
    connection_.SetLog([this](int level, const std::string& text) { log_.LogLine(level, "%s", text.c_str()); });
}

int EnetNetConnection::LostReason() const {
    const uint32_t reason = connection_.LostReason();
    // A plain cast could turn a large reason negative; 4294967295 is reported as 2147483647.
    return reason > static_cast<uint32_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                           : static_cast<int>(reason);
}

bool EnetNetConnection::StartHostSearch(const NetSettings& settings) {
    if (loopbackOnly_ && settings.searchLocalSubnet == 0 && settings.useRemoteAddress != 0) {
        NetAddress address;
        // Text that does not parse is refused here as well, so the search is never started with
        // it.
        if (!ParseIpv4(settings.remoteAddress, address) || !IsLoopback(address)) {
            log_.LogLine(2, "Test run: the address '%s' is not searched (not on this machine)",
                         settings.remoteAddress.c_str());
            return false;
        }
    }
    return connection_.StartHostSearch(settings.searchLocalSubnet != 0, settings.useRemoteAddress != 0,
                                       settings.remoteAddress) == kNetOk;
}

void EnetNetConnection::Attach(INetClient* owner, std::function<void()> prepareConnect) {
    connection_.SetOwner(owner);
    connection_.SetConnectPreparation(std::move(prepareConnect));
}
