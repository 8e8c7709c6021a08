// A pilot in a session takes a command that loads the scene anew (or, Open Scene of another
// scene, is refused), through the menu command of a scripted volsim run against volserve on
// the loopback network, while bob, a second pilot played by the test's own multiplayer
// client, flies the trainer at his start. After the command (and for Open Scene the Model
// menu's glider, flown from its launch height) the pilot still lists bob, follows him
// ("Status:Looking at Player bob") and sees his trainer drawn where the camera looks; bob is
// told which aircraft the pilot flies now and keeps getting the pilot's reports; the
// aircraft list file holds the session's aircraft. The test waits on what the pilot's trace
// and bob's client say, never on time.

#include "tests/app/volsim/loopback_run_environment.h"
#include "tests/app/volsim/trace_rows.h"
#include "tests/app/volsim/trainer_colours.h"
#include "tests/support/current_folder.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/volserve_process.h"
#include "tests/tools/session_server/pilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>

namespace {

// The script's frames: the trainer flown once joined, the command once bob is listed, bob
// followed once he is listed again, and the screenshot; the run ends by itself at the last.
constexpr long kShotFrame = 700;
constexpr long kLastFrame = 1500;

struct CommandCase {
    const char* name;
    const char* actions;   // the script's lines between flying the trainer and following bob
    const char* answers;   // the dialogs those ask
    std::vector<uint32_t> announced;  // what bob hears the pilot fly, in order
    // The height (m) the pilot's flown aircraft reaches at some frame (0: not checked): the
    // glider is launched at 40 m over the start, the trainer and the scenery stay on the ground.
    double reaches = 0.0;
};

class VolsimSessionSceneCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(VolsimSessionSceneCommands, KeepTheOtherPilotAndTellWhatIsFlown) {
    const CommandCase& c = GetParam();
    TempFolder serverFolder, logs, folder;
    serverFolder.Write("VLMP.INI", "[Main]\r\nUpdateFrequency=150\r\nNumberPlayers=4\r\n");
    serverFolder.Write("server.ctl", "default\\default.sce\ntrainer.3dm\nglider.3dm\n");
    VolserveRun server(VOLSERVE_PATH, serverFolder.Path(), 200);
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Join().err;

    // bob joins first and flies the trainer at his start; the pilot hears of it when it joins.
    pilot_test::Pilot bob("bob", "", port);
    ASSERT_EQ(bob.connection->Init(), kNetOk);
    ASSERT_EQ(bob.connection->StartHostSearch(false, true, "127.0.0.1"), kNetOk);
    ASSERT_TRUE(pilot_test::WaitFor([&] { bob.Pump(); }, [&] { return bob.connection->ConnectToFoundHost() == 1; }, 30.0));
    ASSERT_TRUE(pilot_test::WaitFor([&] { bob.Pump(); }, [&] { return !bob.events.logins.empty(); }, 30.0));
    bob.client.SelectModel(0);
    const Vector3 bobAt {bob.events.logins[0].start.x, bob.events.logins[0].start.y + 0.5f,
                         bob.events.logins[0].start.z};

    std::filesystem::copy(VOLSIM_DATA, folder.Path(), std::filesystem::copy_options::recursive);
    // A scene of its own beside the session's (the same scenery models, its own file).
    std::filesystem::copy(folder.File("SCENES/default"), folder.File("SCENES/other"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::rename(folder.File("SCENES/other/default.sce"), folder.File("SCENES/other/other.sce"));
    folder.Write("VL.INI", "[Main]\nShowHintsOnStart=0\nShowControlPanelOnStart=0\nInterfaceComm=none\n");
    const std::string shot = folder.File("pilot.png");
    const std::string script = folder.Write(
        "script.txt", std::string("answer dialog \"Join Skyfair\" ok name=pilot password= lan=0 address=127.0.0.1\n"
                                  "answer dialog \"Select Interface Port\" ok port=none\n") +
                          c.answers +
                          "answer message * ok repeat\n"
                          "frame 10 when joined: 42001\n" +
                          c.actions + "frame 400 when listed: 44000\n");

    std::optional<LoopbackRunEnvironment> environment(std::in_place, logs.Path(), port);
    // A recording's work file is made in the current folder: this run keeps its own.
    ScopedCurrentFolder inFolder {folder.Path()};
    auto pilotId = [&]() -> std::optional<uint16_t> {
        for (const auto& [id, name] : bob.events.joined)
            if (name == "pilot") return id;
        return std::nullopt;
    };
    auto announced = [&] {
        std::vector<uint32_t> models;
        for (const auto& [id, model] : bob.events.choices)
            if (id == pilotId()) models.push_back(model);
        return models;
    };
    bool ended = false;
    ProcessResult run = RunProcess(
        VOLSIM_PATH,
        {"--root", folder.Path(), "--script", script, "--frames", std::to_string(kLastFrame), "--fixed-step-ms", "16",
         "--trace", "--screenshot", shot + "@" + std::to_string(kShotFrame)},
        [&](pid_t pid, const std::string& out) {
            // bob flies on: his reports go out at the session's rate, on his own clock.
            bob.now = pilot_test::Seconds();
            bob.Pump();
            bob.client.SendPosition({}, Quaternion {}, bobAt);
            // The trainer's airframe (its first part) shown, as it stands in the model file.
            const float one[3] = {1.0f, 1.0f, 1.0f}, zero[3] = {0.0f, 0.0f, 0.0f};
            bob.client.SendPartFlag(0, 1);
            bob.client.SendPartState(0, 1, 1, 1.0, one, zero, zero, 1.0f, 1.0f, 1.0f);
            if (ended) return;
            // Past the screenshot, with everything the pilot announced heard and a report
            // of its flight since: the run is told to end.
            const std::optional<TraceRow> row = LastTraceRow(out);
            const std::optional<uint16_t> id = pilotId();
            const ClientThing* thing = id ? bob.client.GetThing(*id) : nullptr;
            if (!row || row->frame <= kShotFrame || announced().size() < c.announced.size() || !thing || !thing->updated)
                return;
            ended = true;
            kill(pid, SIGTERM);
        },
        180);
    environment.reset();
    server.Stop();
    const ProcessResult& served = server.Join();

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(ended) << "the run ended before bob heard what the pilot flies\n" << run.err << served.out;
    // bob heard the pilot fly the trainer, then what the command flies, and nothing else.
    EXPECT_EQ(announced(), c.announced);

    // At the screenshot the pilot flies, lists bob and follows him.
    const std::vector<TraceRow> rows = ParseTrace(run.out);
    std::optional<TraceRow> atShot;
    for (const TraceRow& row : rows)
        if (row.frame == kShotFrame) atShot = row;
    ASSERT_TRUE(atShot.has_value()) << run.err;
    EXPECT_TRUE(atShot->hasModel);
    EXPECT_EQ(atShot->players, "bob");
    EXPECT_EQ(atShot->status, "Status:Looking at Player bob");
    if (c.reaches > 0.0) {
        double highest = -1e9;
        for (const TraceRow& row : rows)
            if (row.hasModel) highest = std::max(highest, row.position[1]);
        EXPECT_GE(highest, c.reaches) << "the glider is flown from its launch height";
    }

    // bob's trainer is drawn where the camera looks: its red and white around the centre.
    const std::string png = folder.Read("pilot.png");
    std::optional<Image> picture = DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(picture.has_value()) << "no screenshot of frame " << kShotFrame;
    std::filesystem::create_directories(VL_PICTURE_DIR);
    std::filesystem::copy_file(shot, std::string(VL_PICTURE_DIR) + "/session_scene_commands_" + c.name + ".png",
                               std::filesystem::copy_options::overwrite_existing);
    const uint32_t red = CentrePixels(*picture, 50, 30, TrainerRed);
    const uint32_t white = CentrePixels(*picture, 50, 30, TrainerWhite);
    EXPECT_GT(red, 20u) << "bob's trainer is drawn at the centre";
    EXPECT_GT(white, 100u) << "bob's trainer is drawn at the centre";

    // The aircraft list file holds the session's aircraft and no other.
    const std::string trainer = folder.File("MODELS/trainer.3dm") + "\n";
    const std::string glider = folder.File("MODELS/glider.3dm") + "\n";
    const std::string list = folder.Read("modelmp.lst");
    EXPECT_TRUE(list == trainer + glider || list == glider + trainer) << list;
}

// The Model menu's Open Model (the dialog opens in the models folder), Reload, a flight
// recorded and played back in the session, whose end brings the session's scene back, and
// Open Scene of a scene that is not the session's (refused, with a message) followed by the
// Model menu's glider, which is flown from its launch height.
INSTANTIATE_TEST_SUITE_P(
    Commands, VolsimSessionSceneCommands,
    ::testing::Values(
        CommandCase {"OpenModel", "frame 100 when listed: 40030\n", "answer file * ok path=glider.3dm\n", {0, 1}},
        CommandCase {"Reload", "frame 100 when listed: 40033\n", "", {0, 0}},
        CommandCase {"EndOfPlayback",
                     "frame 100 when listed: 40046\nframe 130: 40047\nframe 140: 40048\n",
                     "answer file * ok path=flight.rec\nanswer file * ok path=flight.rec\n"
                     "answer message \"Playback Finished\" ok\n",
                     {0, 0}},
        CommandCase {"OpenScene", "frame 100 when listed: 40029\nframe 150: 42002\n",
                     "answer file * ok path=SCENES/other/other.sce\n", {0, 1}, 39.0}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

}  // namespace
