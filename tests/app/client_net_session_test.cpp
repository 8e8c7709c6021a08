// The network session the program runs, driven by the connection upkeep as the main loop
// drives it: the first idle pass wires the client to the in-process server and the login
// runs through the received-packet queue.

#include "app/globals.h"
#include "app/session/client_net_session.h"
#include "app/session/connection_upkeep.h"
#include "scene/globals.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

TEST(ClientNetSession, TheFirstIdlePassLogsInToTheInProcessServerAsFlyer) {
    JoiningPlayerName = "tester";
    JoiningPlayerPassword = "pw";
    OfflineMode = 1;
    ConnectionStatus = 0;
    TempFolder temp;
    setenv("TMPDIR", temp.Path().c_str(), 1);
    ClientNetSession net;
    EXPECT_EQ(MultiplayerClient, &net.Client());
    bool sceneReset = false;
    ConnectionUpkeep upkeep(net, [&] { sceneReset = true; });
    ASSERT_TRUE(upkeep.Start(true, ""));
    upkeep.Idle(0.0f);
    // No session has put anything into the scene: it stays as it was loaded.
    EXPECT_FALSE(sceneReset);
    // Each pass hands over what was queued when it began: the configuration, then the
    // reply to the login it answered.
    net.DeliverReceived();
    net.DeliverReceived();

    EXPECT_EQ(net.Client().Config().updateIntervalMs, 150);
    EXPECT_EQ(net.Client().OwnDpnid(), 2u);
    EXPECT_EQ(net.LocalServer().ParticipantIdOf(2), 32u);
    EXPECT_EQ(OfflineMode, 1);
    // The log file lies in the private folder of the temp folder.
    EXPECT_EQ(net.Log().FilePath().rfind(temp.Path() + "/DirectPlayMaze-", 0), 0u) << net.Log().FilePath();
    upkeep.Stop();
    unsetenv("TMPDIR");

    // The stick display's values reach the client.
    net.SendInputState(1, 2, 3, 4);
}

TEST(ClientNetSession, AnotherLoginFindsTheServerAfterEveryFallBack) {
    JoiningPlayerName = "tester";
    JoiningPlayerPassword = "pw";
    ClientNetSession net;
    net.SetupLocalServer();
    net.ConnectLocalServer();
    net.DeliverReceived();
    net.DeliverReceived();
    EXPECT_EQ(net.LocalServer().ParticipantsConnected(), 1);
    net.SetupLocalServer();
    net.ConnectLocalServer();
    net.DeliverReceived();
    net.DeliverReceived();
    EXPECT_EQ(net.LocalServer().ParticipantsConnected(), 1);
    EXPECT_EQ(net.LocalServer().ParticipantIdOf(2), 32u);
}
