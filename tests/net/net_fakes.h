/*
 * Stands in for the server and client transports so a test can inspect outgoing traffic without a
 * network. Sends are appended to a vector in call order and report 0, and the server double also
 * logs rejections and admissions. The free functions at the end decode a recorded packet's header,
 * so a test can check what was sent.
 */
#pragma once
// Test doubles of the transports: an outbound side that records what was sent.

#include "net/net_interfaces.h"
#include "net/protocol.h"

#include <map>
#include <vector>

struct SentPacket {
    uint32_t to = 0;
    Packet bytes;
    bool guaranteed = false;
};

class RecordingOutboundServer final : public IOutboundServer {
public:
    int SendTo(uint32_t participantId, const uint8_t* data, size_t size, bool guaranteed, uint32_t) override {
        // Copies the bytes, so the record stays valid after the caller reuses its buffer.
        sent.push_back({participantId, Packet(data, data + size), guaranteed});
        return 0;
    }
    std::string ConnectionInfo(uint32_t) override { return {}; }
    void Reject(uint32_t participantId, uint32_t flags) override { rejected.push_back({participantId, flags}); }
    void Admitted(uint32_t participantId) override { admitted.push_back(participantId); }

    std::vector<SentPacket> To(uint32_t dpnid) const {
        std::vector<SentPacket> out;
        for (const auto& p : sent)
            if (p.to == dpnid) out.push_back(p);
        return out;
    }

    std::vector<SentPacket> sent;
    std::vector<std::pair<uint32_t, uint32_t>> rejected;
    std::vector<uint32_t> admitted;
};

class RecordingOutboundClient final : public IOutboundClient {
public:
    int Send(const uint8_t* data, size_t size, bool guaranteed, uint32_t) override {
        // The client interface passes no recipient, so the recorded one is 0.
        sent.push_back({0, Packet(data, data + size), guaranteed});
        return 0;
    }
    int Throughput() override { return 0; }
    int LatencyMs() override { return 0; }
    bool IsSessionLost() const override { return false; }
    uint32_t LostReason() const override { return 0; }
    std::string StatsText() override { return {}; }

    std::vector<SentPacket> sent;
};

// An undecodable packet yields 0xFFFFFFFF, so comparing it with any other expected kind fails.
inline uint32_t KindOf(const Packet& p) {
    GameHeader header;
    return DecodeGameHeader(p.data(), p.size(), header) ? header.kind : 0xFFFFFFFFu;
}
inline uint16_t ParticipantOf(const Packet& p) {
    GameHeader header;
    return DecodeGameHeader(p.data(), p.size(), header) ? header.participant : 0xFFFFu;
}
