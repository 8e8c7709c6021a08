// skyfaircfg as a process: its options, a scripted session on a program folder made by the
// test (the dialog drawn for a few frames on the offscreen video driver), and its exit
// statuses.

#include "platform/system/ini.h"
#include "tests/servercfg/run_program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class SkyfaircfgTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("SCENES/field.sce", "[Main]\n");
        folder.Write("MODELS/trainer.3dm", "[Main]\n");
        folder.Write("MODELS/glider.3dm", "[Main]\n");
        FlushProfileCache();
    }
    void TearDown() override { FlushProfileCache(); }

    ProgramRun Run(std::vector<std::string> arguments) { return RunProgram(SKYFAIRCFG_PATH, arguments, output.Path()); }
    ProgramRun RunScript(const std::string& script) {
        return Run({"--root", folder.Path(), "--script", output.Write("script.txt", script)});
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(folder.File(relative)); }

    TempFolder folder;  // the program folder
    TempFolder output;  // the script and the child's output
};

TEST_F(SkyfaircfgTest, ScriptedSessionWritesBothFiles) {
    folder.Write("server.ctl", "old.sce\r\nold.3dm\r\n");
    ProgramRun run = RunScript(
        "answer dialog \"Configure Skyfair Server\" ok after=3 browse=1 add=1 add=1 select=1 delete=1 "
        "players=6 frequency=200 flyer=secret spectator=watching_you\n"
        "answer file Open ok after=2 path=field.sce\n"
        "answer file Open ok path=trainer.3dm\n"
        "answer file Open ok path=glider.3dm\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder.Read("server.ctl"), "field.sce\nold.3dm\nglider.3dm\n");
    EXPECT_EQ(folder.Read("VLMP.INI"),
              "[Main]\r\nUpdateFrequency=200\r\nNumberPlayers=6\r\nPlayerPassword=secret\r\n"
              "SpectatorPassword=watching\r\n");
}

TEST_F(SkyfaircfgTest, CancelAndUnansweredDialogsWriteNothing) {
    ProgramRun cancelled = RunScript("answer dialog \"Configure Skyfair Server\" cancel after=2 players=9\n");
    EXPECT_EQ(cancelled.status, 0) << cancelled.err;
    ProgramRun unanswered = RunScript("answer dialog Other ok\n");
    EXPECT_EQ(unanswered.status, 3) << unanswered.err;
    EXPECT_NE(unanswered.err.find("UNANSWERED"), std::string::npos);
    EXPECT_FALSE(Exists("server.ctl"));
    EXPECT_FALSE(Exists("VLMP.INI"));
}

TEST_F(SkyfaircfgTest, AFailedSaveShowsTheMessageAndKeepsTheSettings) {
    folder.MakeFolder("server.ctl");
    ProgramRun run = RunScript(
        "answer dialog \"Configure Skyfair Server\" ok players=5\n"
        "answer message \"Server Configuration\" ok\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Configuration File Cannot be Accessed."), std::string::npos) << run.err;
    EXPECT_FALSE(Exists("VLMP.INI"));
}

struct OptionCase {
    std::vector<std::string> arguments;
    int status;
};

TEST_F(SkyfaircfgTest, OptionsAndTheirErrors) {
    const OptionCase cases[] = {
        {{"--help"}, 0},
        {{"--frames", "3"}, 2},
        {{"--root"}, 2},
        {{"--script", "/nonexistent/script.txt"}, 2},
    };
    for (const OptionCase& c : cases) {
        ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[0] << "\n" << run.err;
    }
    EXPECT_NE(Run({"--help"}).out.find("--root DIR"), std::string::npos);
    ProgramRun badScript = RunScript("answer dialog\n");
    EXPECT_EQ(badScript.status, 2);
}

}  // namespace
