// skyfaircfg as a process: its options, a scripted session on a program folder made by the
// test (the dialog drawn for a few frames on the offscreen video driver), and its exit
// statuses.

#include "platform/render/png_codec.h"
#include "platform/system/ini.h"
#include "tests/support/process.h"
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

    ProcessResult Run(std::vector<std::string> arguments) { return RunProcess(SKYFAIRCFG_PATH, arguments); }
    ProcessResult RunScript(const std::string& script, std::vector<std::string> more = {}) {
        // The script goes into the output folder, so the program folder holds just the test's data
        // and what the program writes.
        std::vector<std::string> arguments = {"--root", folder.Path(), "--script", output.Write("script.txt", script)};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return Run(arguments);
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(folder.File(relative)); }

    TempFolder folder;  // the program folder
    TempFolder output;  // the script and the child's output
};

TEST_F(SkyfaircfgTest, ScriptedSessionWritesBothFiles) {
    folder.Write("server.ctl", "old.sce\r\nold.3dm\r\n");
    // The "answer file" lines are used up in order: the first serves browse, the next two serve
    // the two adds.
    ProcessResult run = RunScript(
        "answer dialog \"Configure Skyfair Server\" ok after=3 browse=1 add=1 add=1 select=1 delete=1 "
        "players=6 frequency=200 flyer=secret spectator=watching\n"
        "answer file Open ok after=2 path=field.sce\n"
        "answer file Open ok path=trainer.3dm\n"
        "answer file Open ok path=glider.3dm\n",
        {"--screenshot", output.File("dialog.png")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The list starts as old.3dm and grows by trainer.3dm and glider.3dm. select=1 marks
    // trainer.3dm, counted from 0, and delete removes it. The file had CRLF line ends and is
    // written back with LF.
    EXPECT_EQ(folder.Read("server.ctl"), "field.sce\nold.3dm\nglider.3dm\n");
    EXPECT_EQ(folder.Read("VLMP.INI"),
              "[Main]\r\nUpdateFrequency=200\r\nNumberPlayers=6\r\nPlayerPassword=secret\r\n"
              "SpectatorPassword=watching\r\n");


    // The dialog was drawn: a light box in the middle of the dark window, and not one colour.
    std::string png = output.Read("dialog.png");
    std::optional<Image> picture = DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(picture);
    ASSERT_GT(picture->width, 100u);
    ASSERT_GT(picture->height, 100u);
    // Red, green and blue are added up, giving 0 to 765; the alpha bits are left out.
    auto brightness = [&](uint32_t x, uint32_t y) {
        Argb pixel = picture->Pixel(x, y);
        return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    };
    // The corner lies in the window outside the dialog and must be nearly black; more than 500 of
    // 765 in the middle means a light colour.
    EXPECT_LT(brightness(1, 1), 100u);
    EXPECT_GT(brightness(picture->width / 2, picture->height / 2), 500u);
    bool varied = false;
    // Every third pixel of every third row is enough. A pixel counts if it differs from the middle
    // and is above 100, so the dark window around the dialog cannot pass as variety.
    for (uint32_t y = 0; y < picture->height && !varied; y += 3)
        for (uint32_t x = 0; x < picture->width && !varied; x += 3)
            varied = brightness(x, y) != brightness(picture->width / 2, picture->height / 2) && brightness(x, y) > 100u;
    EXPECT_TRUE(varied);
}

TEST_F(SkyfaircfgTest, CancelAndUnansweredDialogsWriteNothing) {
    ProcessResult cancelled = RunScript("answer dialog \"Configure Skyfair Server\" cancel after=2 players=9\n");
    EXPECT_EQ(cancelled.status, 0) << cancelled.err;
    ProcessResult unanswered = RunScript("answer dialog Other ok\n");
    // Cancel is a normal end with status 0. A dialog that the script has no answer for ends the
    // process with status 3; here the one answer is for a dialog named "Other".
    EXPECT_EQ(unanswered.status, 3) << unanswered.err;
    EXPECT_NE(unanswered.err.find("UNANSWERED"), std::string::npos);
    EXPECT_FALSE(Exists("server.ctl"));
    EXPECT_FALSE(Exists("VLMP.INI"));
}

TEST_F(SkyfaircfgTest, AFailedSaveShowsTheMessageAndKeepsTheSettings) {
    folder.MakeFolder("server.ctl");
    // The folder under the list's name makes Save fail. The process then shows the message and
    // opens the dialog again, so the script needs a third answer, a cancel, to end with status 0.
    ProcessResult run = RunScript(
        "answer dialog \"Configure Skyfair Server\" ok players=5\n"
        "answer message \"Server Configuration\" ok\n"
        "answer dialog \"Configure Skyfair Server\" cancel\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Configuration File Cannot be Accessed."), std::string::npos) << run.err;
    EXPECT_FALSE(Exists("VLMP.INI"));
}

struct OptionCase {
    std::vector<std::string> arguments;
    int status;
};

TEST_F(SkyfaircfgTest, OptionsAndTheirErrors) {
    // Status 2 covers an option without its value, a script that cannot be opened and, below, a
    // script line that cannot be parsed.
    const OptionCase cases[] = {
        {{"--help"}, 0},
        {{"--frames", "3"}, 2},
        {{"--root"}, 2},
        {{"--script", "/nonexistent/script.txt"}, 2},
        {{"--screenshot"}, 2},
    };
    for (const OptionCase& c : cases) {
        ProcessResult run = Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[0] << "\n" << run.err;
    }
    EXPECT_NE(Run({"--help"}).out.find("--root DIR"), std::string::npos);
    ProcessResult badScript = RunScript("answer dialog\n");
    EXPECT_EQ(badScript.status, 2);
    // A screenshot of a dialog that was never drawn (answered at once) is not written.
    ProcessResult noPicture = RunScript("answer dialog * cancel\n", {"--screenshot", output.File("none.png")});
    // Status 4 tells a missing screenshot apart from usage errors (2) and unanswered dialogs (3),
    // although the dialog itself was cancelled normally.
    EXPECT_EQ(noPicture.status, 4);
}

}  // namespace
