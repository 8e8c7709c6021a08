// The multiplayer client's packet handler on a stream of packets from the server (each
// record one packet; the operation byte advances the fake clock and, when odd, makes the
// client choose an aircraft first, so requests and joins are answered with the full state).
// Whatever arrives: nothing sent is over 4096 bytes or of a size its kind does not have,
// and every slot holds finite positions.

#include "net/fuzz_packet_stream.h"
#include "net/volantis_client.h"

#include <cmath>
#include <cstdlib>

namespace {

class CheckingOutbound final : public IOutboundClient {
public:
    int Send(const uint8_t* data, size_t size, bool, uint32_t) override {
        if (size > 4096 || size < 2) std::abort();
        GameHeader header;
        if (DecodeGameHeader(data, size, header) && GameMessageSize(header.kind) != size) std::abort();
        return 0;
    }
    int Throughput() override { return 0; }
    int LatencyMs() override { return 0; }
    bool IsSessionLost() const override { return false; }
    uint32_t LostReason() const override { return 0; }
    std::string StatsText() override { return {}; }
};

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ClientLog log;
    double now = 0.0;
    VolantisClient client(&log, [&now] { return now; });
    CheckingOutbound outbound;
    client.SetOutbound(&outbound);
    client.SetLogin("fuzz", "pw");
    for (const StreamRecord& record : SplitPacketStream(data, size)) {
        now += record.operation * 0.01;
        if ((record.operation & 1) && client.OwnModelIndex() < 0) client.SelectModel(record.operation >> 1);
        client.PacketReceived(0, record.data, record.size);
        client.SendPosition({}, Quaternion {}, {static_cast<float>(now), 0, 0});
    }
    for (int i = 0; i < VolantisClient::kSlotCount; ++i) {
        const ClientThing& thing = client.Slot(i).thing;
        if (!Finite(thing.position) || !Finite(thing.centreOfGravity) || !std::isfinite(thing.senderTime)) std::abort();
        if (thing.updateCount < 0 || thing.updateCount > 2) std::abort();
        if (client.Slot(i).name.size() > 15) std::abort();
    }
    if (client.SessionData().size() > kMaxSessionBlock) std::abort();
    return 0;
}
