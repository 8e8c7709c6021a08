// Network traffic and receive cost of one flying client: the shipped trainer flies a
// scripted path over the default field (sticks swept slowly, 60 frames a second, every
// frame drawn on the recording device, which is where the flown model reports its position
// and parts) for one simulated minute, its client logged in to the in-process server
// through the in-process connectors. The client's clock is the simulated time. Then every
// game message it sent is relayed, as from another participant, into a second client, whose
// packet handler is timed:
//   net: B bytes/simulated minute sent by one flying client, P packets, handler N ns/packet
//   net_bench [simulated seconds]   (default 60; B is scaled to one minute)
//   net_bench --check               10 simulated seconds, and checks the figures

#include "bench/bench_support.h"
#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/channels.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model.h"
#include "net/in_process_connectors.h"
#include "net/maze_server.h"
#include "net/volantis_client.h"
#include "platform/render/recording_device.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "platform/system/text.h"
#include "scene/globals.h"
#include "scene/scene.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Counts and keeps what the client sends, then hands it on.
class CountingOutbound final : public IOutboundClient {
public:
    explicit CountingOutbound(IOutboundClient& next) : next_(next) {}
    int Send(const uint8_t* data, size_t size, bool guaranteed, uint32_t timeoutMs) override {
        bytes += size;
        ++packets;
        sent.emplace_back(data, data + size);
        return next_.Send(data, size, guaranteed, timeoutMs);
    }
    int Throughput() override { return 0; }
    int LatencyMs() override { return 0; }
    bool IsSessionLost() const override { return false; }
    uint32_t LostReason() const override { return 0; }
    std::string StatsText() override { return {}; }

    size_t bytes = 0;
    size_t packets = 0;
    std::vector<Packet> sent;

private:
    IOutboundClient& next_;
};

void Drain(PacketQueue& queue, VolantisClient& client) {
    ReceivedPacket packet;
    while (queue.Pop(packet)) client.PacketReceived(packet.from, packet.bytes.data(), packet.bytes.size());
}

int Fail(const char* what) {
    std::fprintf(stderr, "net_bench: check failed: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    double seconds = check ? 10.0 : 60.0;
    if (!check && argc > 1) {
        const double parsed = ParseDouble(argv[1]);
        if (std::isfinite(parsed) && parsed > 0.0 && parsed < 3600.0) seconds = parsed;
    }

    static BenchMessageSink messages("net_bench");
    SetMessageSink(&messages);
    SetProgramFolder(VL_DATA_FOLDER);
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    CollisionsEnabled = 0;

    // The session: the client, the in-process server and their connectors.
    double now = 0.0;
    ClientLog log;
    PacketQueue queue;
    VolantisClient client(&log, [&now] { return now; });
    CMazeServer server(&log, [&now] { return now; });
    CDummyConnectorServer serverConnector;
    CDummyConnectorClient clientConnector;
    CountingOutbound counter(clientConnector);
    server.Setup();
    server.SetFlyerPassword("pw");
    server.SetAcceptAnyVersion(true);
    clientConnector.SetServer(&server);
    clientConnector.SetParticipantId(2);
    serverConnector.SetClientQueue(&queue);
    server.SetOutbound(&serverConnector);
    client.SetOutbound(&counter);
    client.SetLogin("bench", "pw");
    client.Install();
    server.PlayerConnected(2);
    Drain(queue, client);
    if (client.Config().updateIntervalMs != 150 || client.OwnDpnid() != 2) return Fail("the offline login");
    counter.bytes = counter.packets = 0;
    counter.sent.clear();

    // The flight.
    {
        auto scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
        scene->Load();
        scene->LoadMainModel("trainer.3dm");
        RecordingDevice device;
        scene->CreateDeviceObjects(device);
        const int frames = static_cast<int>(seconds / kFrame);
        for (int i = 0; i < frames; ++i) {
            const double t = i * kFrame;
            TransmitterChannels[0].store(0.6f);                                            // throttle
            TransmitterChannels[1].store(0.5f + 0.2f * static_cast<float>(std::sin(t * 0.7)));  // aileron
            TransmitterChannels[2].store(0.5f + 0.1f * static_cast<float>(std::sin(t * 0.3)));  // elevator
            TransmitterChannels[3].store(0.5f);
            now = t;
            scene->FrameMove(kFrame);
            device.ClearLog();
            scene->Render(device);
            Drain(queue, client);
        }
        scene->ReleaseDeviceObjects();
    }
    const double scale = 60.0 / seconds;
    const double bytesPerMinute = static_cast<double>(counter.bytes) * scale;
    const double packetsPerMinute = static_cast<double>(counter.packets) * scale;
    size_t positions = 0;
    for (const Packet& p : counter.sent)
        if (p.size() == 56 && p[4] == 3) ++positions;

    // The receive handler: everything sent, relayed as from participant 65 into a second
    // client (after its aircraft choice, so the slot is active).
    VolantisClient receiver(nullptr, [&now] { return now; });
    std::vector<Packet> relayed;
    const Packet choice = EncodeModelChoice(NetPacketType::GameMessage, 255, 0);
    relayed.push_back(RelayedFrom(choice.data(), choice.size(), 65));
    for (const Packet& p : counter.sent) relayed.push_back(RelayedFrom(p.data(), p.size(), 65));
    const int rounds = check ? 20 : 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const Packet& p : relayed) receiver.PacketReceived(0, p.data(), p.size());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double handled = static_cast<double>(rounds) * static_cast<double>(relayed.size());
    const double nsPerPacket = handled > 0.0 ? elapsed * 1e9 / handled : 0.0;

    std::printf("net: %.0f bytes/simulated minute sent by one flying client, %.0f packets, handler %.0f ns/packet\n",
                bytesPerMinute, packetsPerMinute, nsPerPacket);
    std::fflush(stdout);

    int result = messages.count == 0 ? 0 : 1;
    if (check) {
        // One position per interval: a frame every 1/60 s sends when more than 150 ms have passed.
        const double expected = seconds / 0.1667;
        if (positions < expected * 0.9 || positions > expected * 1.1) result |= Fail("one position per interval");
        const ClientThing* thing = receiver.GetThing(65);
        if (!thing || thing->updateCount != 2 || receiver.DroppedPackets() != 0) result |= Fail("the relayed stream");
        if (server.ParticipantsConnected() != 1) result |= Fail("one participant");
        if (queue.Size() != 0) result |= Fail("nothing relayed back to a lone flyer");
    }
    SystemCalcTable.Clear();
    return result;
}
