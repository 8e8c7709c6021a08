#pragma once
// The connection to session server programs over the network (CDPlay8Client on ENet), as
// the network session uses it: host search as the join choices say, connect attempts that
// never block a frame, the received packets handed to the multiplayer client on the main
// thread, the end of a session with its reason, statistics; every connection line goes
// to the client log.

#include "app/session/net_connection.h"
#include "net/client_log.h"
#include "net/dplay8_client.h"

#include <functional>

struct EnetConnectionSettings {
    ConnectionOptions options;
    // Test runs: the local-network search goes to 127.255.255.255 and a typed address
    // outside 127.0.0.0/8 is refused, so nothing ever leaves this machine.
    bool loopbackOnly = false;
    NetworkHostFactory factory;      // nullptr: ENet's host
    std::function<double()> clock;   // nullptr: the frame clock's application time
};

// The settings of the program's connection. Two variables of the environment serve test
// runs: VOLANTIS_TEST_NETWORK=loopback (see loopbackOnly) and VOLANTIS_SESSION_PORT=N (the
// port searched and connected to in place of 2309).
EnetConnectionSettings EnetConnectionSettingsFromEnvironment();

class EnetNetConnection final : public NetConnection {
public:
    EnetNetConnection(PacketQueue& queue, ClientLog& log, EnetConnectionSettings settings = {});

    bool Init() override { return connection_.Init() == kNetOk; }
    void Shutdown() override { connection_.Shutdown(); }
    bool SessionLost() const override { return connection_.IsSessionLost(); }
    int LostReason() const override;
    // False (the search did not start) for an address that is not numeric, and in a
    // loopback-only run for an address outside 127.0.0.0/8.
    bool StartHostSearch(const NetSettings& settings) override;
    void CancelHostSearch() override { connection_.CancelEnumeration(); }
    bool ConnectToFoundHost() override { return connection_.ConnectToFoundHost() == 1; }
    uint32_t TakeAttemptRefusal() override { return connection_.TakeAttemptRefusal(); }
    IOutboundClient* Outbound() override { return &connection_; }
    std::string StatsText() override { return connection_.StatsText(); }
    void Attach(INetClient* owner, std::function<void()> prepareConnect) override;
    void Deliver() override { connection_.Pump(); }

    CDPlay8Client& Connection() { return connection_; }

private:
    ClientLog& log_;
    bool loopbackOnly_;
    CDPlay8Client connection_;
};
