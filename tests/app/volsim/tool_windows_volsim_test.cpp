// volsim as a process: the splash screen over the first frames and the hints window.

#include "platform/render/png_codec.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kAnswers =
    "answer dialog \"Join Skyfair\" ok name=tester password=pw lan=1\n"
    "answer dialog \"Select Interface Port\" ok port=none\n"
    "answer message \"Scene Not Found\" ok\n";

class ToolWindowsVolsimTest : public ::testing::Test {
protected:
    // The hints window that a first start shows is off, so that it covers no other picture.
    void SetUp() override {
        std::filesystem::copy(VOLSIM_DATA, folder.Path(), std::filesystem::copy_options::recursive);
        folder.Write("VL.INI", "[Main]\nShowHintsOnStart=0\n");
    }

    // The picture of one frame (colours as 0xRRGGBB by position from the top-left).
    Image Frame(long frame, const std::string& script, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {"--root", folder.Path(), "--script", folder.Write("script.txt", script),
                                              "--frames", std::to_string(frame + 1), "--fixed-step-ms", "16",
                                              "--screenshot", folder.File("f.png") + "@" + std::to_string(frame)};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        ProcessResult run = RunProcess(VOLSIM_PATH, arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string png = folder.Read("f.png");
        std::optional<Image> image = DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
        return image ? *image : Image();
    }
    static uint32_t Pixel(const Image& image, uint32_t x, uint32_t y) {
        if (x >= image.width || y >= image.height) return 0xFFFFFFFF;
        const uint8_t* p = &image.bgra[(static_cast<size_t>(y) * image.width + x) * 4];
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    static int Distance(uint32_t a, uint32_t b) {
        int most = 0;
        for (int shift : {16, 8, 0})
            most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
        return most;
    }

    TempFolder folder;
};

TEST_F(ToolWindowsVolsimTest, SplashFadesInOverTheFirstFramesUnlessQuickStart) {
    // Frame 10 at 16 ms a frame: the fourth paint, opacity 80. The picture is centred on the
    // 640 x 480 window; its middle is a white stripe.
    const Image shown = Frame(10, kAnswers);
    const Image quick = Frame(10, kAnswers, {"/L"});
    std::filesystem::remove(folder.File("sdata.sys"));
    const Image without = Frame(10, kAnswers);
    ASSERT_EQ(shown.width, 640u);
    ASSERT_EQ(quick.width, 640u);
    ASSERT_EQ(without.width, 640u);
    EXPECT_GT(Distance(Pixel(shown, 320, 240), Pixel(without, 320, 240)), 20);
    EXPECT_LE(Distance(Pixel(quick, 320, 240), Pixel(without, 320, 240)), 2);
    // Outside the picture and its shadow nothing changes.
    EXPECT_LE(Distance(Pixel(shown, 20, 460), Pixel(without, 20, 460)), 2);
    // The splash is over after 33 paints (1.65 s): frame 110 is the plain scene.
    std::filesystem::copy(VOLSIM_DATA "/sdata.sys", folder.File("sdata.sys"));
    const Image later = Frame(110, kAnswers);
    const Image laterQuick = Frame(110, kAnswers, {"/L"});
    EXPECT_LE(Distance(Pixel(later, 320, 240), Pixel(laterQuick, 320, 240)), 2);
}

TEST_F(ToolWindowsVolsimTest, HintsCommandOpensTheSkinnedWindow) {
    // The window (340 x 430) is centred: its skin's blue border starts at x = 150.
    const Image image = Frame(6, std::string(kAnswers) + "frame 2: command 40091\n", {"/L"});
    ASSERT_EQ(image.width, 640u);
    EXPECT_LE(Distance(Pixel(image, 152, 300), 0x465A96), 8) << std::hex << Pixel(image, 152, 300);
    // Below the text, the skin's light panel.
    EXPECT_LE(Distance(Pixel(image, 450, 344), 0xDADAE4), 16) << std::hex << Pixel(image, 450, 344);
}

// The check box's label "Show Hints on Startup" ends inside the window's frame.
TEST_F(ToolWindowsVolsimTest, TheShowOnStartupLabelStaysInsideTheHintsWindow) {
    const Image image = Frame(6, std::string(kAnswers) + "frame 2: command 40091\n", {"/L"});
    ASSERT_EQ(image.width, 640u);
    std::filesystem::create_directories(VL_PICTURE_DIR);
    std::filesystem::copy_file(folder.File("f.png"), std::string(VL_PICTURE_DIR) + "/volsim_hints.png",
                               std::filesystem::copy_options::overwrite_existing);
    // The window spans x = 150..490; the label's row lies near its foot. Its dark ink is
    // left of the frame's last 10 columns.
    auto inkIn = [&](uint32_t x0, uint32_t x1) {
        int count = 0;
        for (uint32_t y = 380; y < 450; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                if (Distance(Pixel(image, x, y), 0x000000) < 60) ++count;
        return count;
    };
    EXPECT_GT(inkIn(330, 480), 40) << "the label";
    EXPECT_EQ(inkIn(480, 490), 0) << "ink at or over the right frame";
}

TEST_F(ToolWindowsVolsimTest, AFirstStartShowsTheHintsWindow) {
    std::filesystem::remove(folder.File("VL.INI"));
    const Image image = Frame(6, kAnswers, {"/L"});
    ASSERT_EQ(image.width, 640u);
    EXPECT_LE(Distance(Pixel(image, 152, 300), 0x465A96), 8) << std::hex << Pixel(image, 152, 300);
    // The check box was left on: the next start shows it again.
    EXPECT_NE(folder.Read("VL.INI").find("ShowHintsOnStart=1"), std::string::npos);
}

TEST_F(ToolWindowsVolsimTest, TheControlPanelOpensAtStartWhenTheSettingIsOn) {
    // A scripted run meets the panel when its script names it.
    const std::string script =
        folder.Write("script.txt", std::string(kAnswers) + "answer dialog \"Control Panel\" cancel\n");
    const std::string met = "script: dialog \"Control Panel\"\n";
    for (const char* setting : {"1", "0"}) {
        folder.Write("VL.INI", std::string("[Main]\nShowHintsOnStart=0\nInterfaceComm=none\nShowControlPanelOnStart=") +
                                   setting + "\n");
        ProcessResult run = RunProcess(VOLSIM_PATH, {"--root", folder.Path(), "--script", script, "--frames", "5", "/L"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find(met) != std::string::npos, std::string(setting) == "1") << setting << ": " << run.err;
    }
}

// The shipped hint text tells a new pilot how to choose an aircraft and take off, and how
// the glider starts and flies, and all of it fits above the window's check box (line i at
// y = 50 + 15 i, the box at y = 358).
TEST(ShippedHints, TellHowToPickAnAircraftAndTakeOff) {
    std::ifstream file(VOLSIM_DATA "/genhint.txt");
    std::string text, line;
    int lines = 0;
    while (std::getline(file, line)) {
        text += line + "\n";
        ++lines;
    }
    EXPECT_LE(50 + 15 * lines, 358) << lines << " lines";
    for (const char* part : {"File > Open Model", "trainer.3dm", "full throttle", "Q", "glider.3dm", "40 m up", "thermal"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

}  // namespace

// A scripted answer with after=FRAMES keeps the control panel on screen for that many
// frames before it is taken (as the modal dialogs do), so a scripted run can see it.
TEST_F(ToolWindowsVolsimTest, AScriptedControlPanelStaysOpenForItsFramesThenCloses) {
    const std::string script = std::string(kAnswers) +
                               "answer dialog \"Control Panel\" cancel after=8\n"
                               "frame 2: command 40078\n";
    // The panel (570 x 460) is centred; near its bottom left, its skin's light face.
    const Image open = Frame(6, script, {"/L"});
    const Image closed = Frame(14, script, {"/L"});
    ASSERT_EQ(open.width, 640u);
    ASSERT_EQ(closed.width, 640u);
    EXPECT_LE(Distance(Pixel(open, 60, 440), 0xC0CAD9), 8) << std::hex << Pixel(open, 60, 440);
    EXPECT_GT(Distance(Pixel(closed, 60, 440), 0xC0CAD9), 8) << std::hex << Pixel(closed, 60, 440);
}
