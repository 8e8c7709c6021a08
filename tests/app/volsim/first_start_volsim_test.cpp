// A first start on a fresh program folder as a pilot meets it: after the join dialog (and
// the port dialog of a first start) the control panel that opens at start lists the
// program folder's aircraft with the trainer chosen, and Start puts it on the runway. The
// next start lists them again, the last choice first. A session joined while the panel is
// open puts the session's aircraft in it.

#include "tests/app/volsim/loopback_run_environment.h"
#include "tests/app/volsim/trace_rows.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/volserve_process.h"
#include "tests/tools/session_server/pilot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

constexpr const char* kJoin = "answer dialog \"Join Skyfair\" ok name=pilot password=pw lan=1\n";

class VolsimFirstStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(VOLSIM_DATA, folder.Path(), std::filesystem::copy_options::recursive);
    }
    // One run of a fixed number of frames; its trace rows.
    std::vector<TraceRow> Run(const std::string& script, int frames) {
        ProcessResult run = RunProcess(VOLSIM_PATH, {"--root", folder.Path(), "--script", folder.Write("script.txt", script),
                                                     "--frames", std::to_string(frames), "--fixed-step-ms", "16", "--trace"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("script: dialog \"Control Panel\""), std::string::npos) << run.err;
        std::vector<TraceRow> rows = ParseTrace(run.out);
        EXPECT_EQ(rows.size(), static_cast<size_t>(frames)) << run.err;
        return rows;
    }

    TempFolder folder;
};

TEST_F(VolsimFirstStartTest, TheControlPanelAtStartPutsTheTrainerOnTheRunwayInTwoActions) {
    ASSERT_FALSE(std::filesystem::exists(folder.File("VL.INI")));
    ASSERT_FALSE(std::filesystem::exists(folder.File("modelmp.lst")));
    // A first start: the join dialog, the port dialog, then the panel: the first aircraft
    // (already chosen) and Start.
    std::vector<TraceRow> rows = Run(std::string(kJoin) +
                                         "answer dialog \"Select Interface Port\" ok port=none\n"
                                         "answer dialog \"Control Panel\" ok aircraft=0\n",
                                     40);
    ASSERT_EQ(rows.size(), 40u);
    // The trainer sits on the runway and is stepped: on its wheels, near the ground.
    const TraceRow& last = rows.back();
    ASSERT_TRUE(last.hasModel);
    EXPECT_GT(last.subSteps, 0);
    EXPECT_LT(last.position[1], 1.0);
    EXPECT_GE(last.contact, 0);
    const std::string trainer = folder.File("MODELS/trainer.3dm");
    const std::string glider = folder.File("MODELS/glider.3dm");
    EXPECT_EQ(folder.Read("modelmp.lst"), trainer + "\n" + glider + "\n");

    // The next start lists them again; the glider chosen there flies, 40 m up as released
    // from a tow, and is listed first afterwards.
    rows = Run(std::string(kJoin) + "answer dialog \"Control Panel\" ok aircraft=1\n", 10);
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(rows.back().hasModel);
    EXPECT_GT(rows.back().position[1], 30.0);
    EXPECT_EQ(folder.Read("modelmp.lst"), glider + "\n" + trainer + "\n");
}

// A start on a program folder that lists the trainer first, with the control panel open,
// while volserve offers only the glider: the session is joined while the panel is open, and
// the pilot takes Start without choosing a line. The glider flies, an observer in the
// session is told the pilot flies the session's aircraft 0, and the aircraft list file
// holds only the glider while the pilot flies and after the run. Before, Start flew the
// trainer, the observer heard of no aircraft (only positions), and the panel wrote the
// program folder's list over the session's file. The test waits on what the observer hears
// and on the pilot's trace.
TEST_F(VolsimFirstStartTest, JoinedWhileThePanelIsOpenStartFliesTheSessionsAircraft) {
    TempFolder serverFolder, logs;
    serverFolder.Write("VLMP.INI", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\n");
    serverFolder.Write("server.ctl", "default\\default.sce\nglider.3dm\n");
    VolserveRun server(VOLSERVE_PATH, serverFolder.Path(), 150);
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Join().err;

    // Someone already in the session, who hears what the pilot announces.
    pilot_test::Pilot observer("observer", "", port);
    ASSERT_EQ(observer.connection->Init(), kNetOk);
    ASSERT_EQ(observer.connection->StartHostSearch(false, true, "127.0.0.1"), kNetOk);
    ASSERT_TRUE(pilot_test::WaitFor([&] { observer.Pump(); },
                                    [&] { return observer.connection->ConnectToFoundHost() == 1; }, 30.0));
    ASSERT_TRUE(pilot_test::WaitFor([&] { observer.Pump(); }, [&] { return !observer.events.logins.empty(); }, 30.0));

    folder.Write("VL.INI", "[Main]\nShowHintsOnStart=0\nInterfaceComm=none\n");
    const std::string script = folder.Write(
        "script.txt", "answer dialog \"Join Skyfair\" ok name=pilot password= lan=0 address=127.0.0.1\n"
                      "answer dialog \"Control Panel\" ok after=1 when=joined\n"
                      "answer message * ok repeat\n");
    std::optional<LoopbackRunEnvironment> environment(std::in_place, logs.Path(), port);
    // The pilot as the observer knows it, once it has joined.
    auto pilotId = [&]() -> std::optional<uint16_t> {
        for (const auto& [id, name] : observer.events.joined)
            if (name == "pilot") return id;
        return std::nullopt;
    };
    std::optional<TraceRow> flying;
    std::string listWhileFlying;
    ProcessResult run = RunProcess(
        VOLSIM_PATH,
        {"--root", folder.Path(), "--script", script, "--frames", "1000000", "--fixed-step-ms", "16", "--trace"},
        [&](pid_t pid, const std::string& out) {
            observer.Pump();
            if (flying) return;  // told to end once
            // The pilot flies, and the observer has had a report of its flight: what the
            // pilot announced before it has arrived too.
            const std::optional<TraceRow> row = LastTraceRow(out);
            const std::optional<uint16_t> id = pilotId();
            const ClientThing* thing = id ? observer.client.GetThing(*id) : nullptr;
            if (!row || !row->hasModel || !thing || !thing->updated) return;
            flying = row;
            listWhileFlying = folder.Read("modelmp.lst");
            kill(pid, SIGTERM);
        },
        120);
    environment.reset();
    server.Stop();
    const ProcessResult& served = server.Join();

    ASSERT_TRUE(flying.has_value()) << run.err << served.out;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("script: dialog \"Control Panel\""), std::string::npos) << run.err;
    // The glider, released high as from a tow (the trainer stands on the runway).
    EXPECT_GT(flying->position[1], 30.0);
    // The observer was told of the session's aircraft 0, the glider, and of no other.
    std::vector<uint32_t> announced;
    for (const auto& [id, model] : observer.events.choices)
        if (id == pilotId()) announced.push_back(model);
    EXPECT_FALSE(announced.empty());
    for (uint32_t model : announced) EXPECT_EQ(model, 0u);
    // Only the session's aircraft in the list file, while flying and afterwards.
    const std::string glider = folder.File("MODELS/glider.3dm") + "\n";
    EXPECT_EQ(listWhileFlying, glider);
    EXPECT_EQ(folder.Read("modelmp.lst"), glider);
}

}  // namespace
