// The client wired to the in-process server through the connectors: the whole offline
// login runs through the received-packet queue, and a send never re-enters the client.

#include "net/in_process_connectors.h"
#include "net/maze_server.h"
#include "net/volantis_client.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

size_t Drain(PacketQueue& queue, VolantisClient& client) {
    size_t handled = 0;
    ReceivedPacket packet;
    while (queue.Pop(packet)) {
        client.PacketReceived(packet.from, packet.bytes.data(), packet.bytes.size());
        ++handled;
    }
    return handled;
}

}  // namespace

TEST(InProcessSession, TheLocalPlayerLogsInAsFlyerThroughTheQueue) {
    ClientLog log;
    PacketQueue queue;
    VolantisClient client(&log);
    CMazeServer server(&log);
    CDummyConnectorServer serverConnector;
    CDummyConnectorClient clientConnector;
    server.Setup();
    server.SetFlyerPassword("pw");
    server.SetAcceptAnyVersion(true);
    client.SetLogin("Pilot", "pw");
    clientConnector.SetServer(&server);
    clientConnector.SetParticipantId(2);
    client.SetOutbound(&clientConnector);
    serverConnector.SetClientQueue(&queue);
    server.SetOutbound(&serverConnector);

    server.PlayerConnected(2);
    EXPECT_EQ(queue.Size(), 1u);  // the configuration waits for the drain
    EXPECT_EQ(client.Config().updateIntervalMs, 0);
    EXPECT_EQ(Drain(queue, client), 2u);  // configuration, then the reply to the login it caused
    EXPECT_EQ(client.Config().updateIntervalMs, 150);
    EXPECT_EQ(client.OwnDpnid(), 2u);
    EXPECT_EQ(server.ParticipantIdOf(2), 32u);

    const auto lines = log.QueuedLines();
    for (const char* expected : {"Adding player DPNID 00000002 to Slot 0", "Players connected = 1",
                                 "Got MazeServer config settings", "DPNID 00000002: Client version=200 (Accepted)",
                                 "Pilot has been admitted as a Flyer.", "Server assigned ID: 0x00000002",
                                 "Server accepted client version"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;

    // Flying alone: the relay reaches nobody.
    client.SelectModel(0);
    client.SendPosition({}, Quaternion {}, {1, 2, 3});
    EXPECT_EQ(queue.Size(), 0u);
}
