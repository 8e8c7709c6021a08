// The in-process server's packet handler on a stream of operations: the low two bits of
// each record's operation byte choose a packet from a network peer, a packet from the
// in-process connector, a connection or a disconnection, the rest the participant (DPNID 0
// to 63). A disconnection of DPNID 63 instead moves the clock on by the record's first two
// bytes in milliseconds (little-endian) and runs the upkeep (a step over a second is reported
// as a stall), so the login deadline and the budget's refills come into play. Whatever
// arrives: nothing sent is over 4096 bytes, every relayed message keeps the size of the game
// message it came from and has its kind's size, every id
// given fits the wire and is not 255, and no more than 32 participants are counted.

#include "net/fuzz_packet_stream.h"
#include "net/maze_server.h"
#include "platform/system/ini.h"

#include <cstdlib>

namespace {

class CheckingOutbound final : public IOutboundServer {
public:
    int SendTo(uint32_t, const uint8_t* data, size_t size, bool, uint32_t) override {
        if (size > 4096 || size < 2) std::abort();
        uint16_t type = 0;
        if (!DecodePacketType(data, size, type)) std::abort();
        if (type == 4 && expectedRelaySize != 0 && size != expectedRelaySize && size != 8 && size != 24) std::abort();
        // Every relayed message has its kind's size (Join and Leave, which the server makes, too).
        GameHeader header;
        if (type == 4 && (!DecodeGameHeader(data, size, header) || GameMessageSize(header.kind) != size)) std::abort();
        LoginReplyData reply;
        if (type == 2 && DecodeLoginReply(data, size, reply) &&
            (reply.participantId > 0xFFFFu || reply.participantId == kAllParticipants))
            std::abort();
        return 0;
    }
    std::string ConnectionInfo(uint32_t) override { return {}; }
    void Reject(uint32_t, uint32_t) override {}
    size_t expectedRelaySize = 0;
};

double gNow = 0.0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ClientLog log;
    // The start positions are read once: from a folder that does not exist (no
    // "servers.pos": the defaults), so that no file of the current folder is searched.
    static CMazeServer& server = *[] {
        SetProfileFolder("/nonexistent-volantis-fuzz-folder");
        auto* made = new CMazeServer(&log, [] { return gNow; });
        made->SetFlyerPassword("pw");
        made->SetLoginDeadline(1.0);
        return made;
    }();
    CheckingOutbound outbound;
    server.SetOutbound(&outbound);
    gNow = 0.0;
    server.Reset();
    for (const StreamRecord& record : SplitPacketStream(data, size)) {
        const uint32_t dpnid = record.operation >> 2;
        outbound.expectedRelaySize = record.size;
        switch (record.operation & 3) {
            case 0: server.PacketReceived(dpnid, record.data, record.size); break;
            case 1: server.PacketReceivedInProcess(dpnid, record.data, record.size); break;
            case 2: server.PlayerConnected(dpnid); break;
            case 3:
                if (dpnid == 63) {
                    const unsigned ms = record.size >= 2 ? record.data[0] | (record.data[1] << 8) : 0;
                    gNow += ms / 1000.0;
                    // A long step is a stall of the server's loop, as its owner reports one.
                    if (ms > 1000) server.ServerStalled(ms / 1000.0);
                    server.Upkeep();
                } else {
                    server.PlayerDisconnected(dpnid);
                }
                break;
        }
        if (server.ParticipantsConnected() < 0 || server.ParticipantsConnected() > CMazeServer::kMaxParticipants)
            std::abort();
    }
    server.SetOutbound(nullptr);
    log.TakeQueuedLines();
    return 0;
}
