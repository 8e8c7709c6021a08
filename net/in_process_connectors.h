#pragma once
// The connectors that wire the multiplayer client to the in-process server while no server
// program is reached. The client's side hands each packet to the server at once; the
// server's side puts its packets into the client's received-packet queue, which the main
// thread drains, so a send never re-enters the client.

#include "net/net_interfaces.h"
#include "net/packet_queue.h"

class CMazeServer;

// The server's outbound side: everything goes to the one client's queue.
class CDummyConnectorServer final : public IOutboundServer {
public:
    void SetClientQueue(PacketQueue* queue) { queue_ = queue; }
    int SendTo(uint32_t participantId, const uint8_t* data, size_t size, bool guaranteed,
               uint32_t timeoutMs) override;
    std::string ConnectionInfo(uint32_t) override { return {}; }
    void Reject(uint32_t, uint32_t) override {}

private:
    PacketQueue* queue_ = nullptr;
    uint32_t senderValue_ = 0;  // the sender id the client sees (it does not use it)
};

// The client's outbound side: each packet is handed to the server as from participantId.
class CDummyConnectorClient final : public IOutboundClient {
public:
    void SetServer(CMazeServer* server) { server_ = server; }
    void SetParticipantId(uint32_t id) { participantId_ = id; }
    int Send(const uint8_t* data, size_t size, bool guaranteed, uint32_t timeoutMs) override;
    int Throughput() override { return 0; }
    int LatencyMs() override { return 0; }
    bool IsSessionLost() const override { return false; }
    uint32_t LostReason() const override { return 0; }
    std::string StatsText() override { return {}; }

private:
    CMazeServer* server_ = nullptr;
    uint32_t participantId_ = 2;
};
