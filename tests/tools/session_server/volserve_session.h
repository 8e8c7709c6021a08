#pragma once
// A volserve process with its settings in a folder of its own, and pilots (multiplayer
// clients on real connections) that join it: the fixture of the tests that watch the server
// from outside.

#include "tests/support/temp_folder.h"
#include "tests/support/volserve_process.h"
#include "tests/tools/session_server/pilot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pilot_test {

class VolserveSession : public ::testing::Test {
protected:
    // Starts volserve with these VLMP.INI lines, serving the default field and the trainer.
    void StartWith(const std::string& settings) {
        folder.Write("VLMP.INI", settings);
        folder.Write("server.ctl", "default.sce\ntrainer.3dm\n");
        run = std::make_unique<VolserveRun>(VOLSERVE_PATH, folder.Path(), 240);
        port = run->WaitForPort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        pilots.clear();
        if (run) {
            run->Stop();
            const ProcessResult& result = run->Join();
            EXPECT_EQ(result.status, 0) << result.out << result.err;
        }
    }
    Pilot& AddPilot(const std::string& name, const std::string& password = "") {
        pilots.push_back(std::make_unique<Pilot>(name, password, port));
        return *pilots.back();
    }
    void Step() {
        for (auto& pilot : pilots) pilot->Pump();
    }
    // Finds the server, connects and waits for the login's answer.
    void Join(Pilot& pilot) {
        ASSERT_EQ(pilot.connection->Init(), kNetOk);
        ASSERT_EQ(pilot.connection->StartHostSearch(false, true, "127.0.0.1"), kNetOk);
        ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return pilot.connection->ConnectToFoundHost() == 1; }, 30.0));
        ASSERT_TRUE(WaitFor([&] { Step(); }, [&] { return !pilot.events.logins.empty(); }, 30.0));
    }

    TempFolder folder;
    std::unique_ptr<VolserveRun> run;
    uint16_t port = 0;
    std::vector<std::unique_ptr<Pilot>> pilots;
};

}  // namespace pilot_test
