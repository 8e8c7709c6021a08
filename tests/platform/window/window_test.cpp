/*
 * Runs the window layer against a headless video system: display listing, window and context
 * creation, reading pixels back, PNG output, multisampling and full screen. The fixture acquires
 * the video system before each of its tests and releases it afterwards, once the window is gone.
 * The screenshot test needs no window and works on a picture made in memory.
 */
#include "platform/window/display_modes.h"
#include "platform/window/screenshot.h"
#include "platform/window/video.h"
#include "platform/window/window.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/resource.h>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(VideoSystem::Acquire(error)) << error;
        acquired = true;
    }
    void TearDown() override {
        // The window goes before the video system it was created on. GoogleTest calls TearDown
        // even when SetUp failed, so the flag keeps a failed Acquire from being followed by a
        // Release.
        window.Destroy();
        if (acquired) VideoSystem::Release();
    }
    bool acquired = false;
    Window window;
};

TEST_F(WindowTest, OffersAtLeastOneDisplayWithItsDesktopMode) {
    EXPECT_TRUE(VideoSystem::IsHeadless());
    std::vector<DisplayInfo> displays = EnumerateDisplays();
    ASSERT_FALSE(displays.empty());
    EXPECT_FALSE(displays[0].name.empty());
    EXPECT_GE(displays[0].desktop.width, 640);
    EXPECT_EQ(displays[0].desktop.bitsPerPixel, 32);
}

TEST_F(WindowTest, ClearsAndReadsTheBackBufferTopRowFirst) {
    std::string error;
    WindowSettings settings;
    settings.title = "Caf\xe9";
    settings.width = 320;
    settings.height = 200;
    ASSERT_TRUE(window.Create(settings, error)) << error;
    EXPECT_EQ(window.Title(), "Caf\xe9");
    EXPECT_EQ(window.DrawableWidth(), 320);
    EXPECT_EQ(window.DrawableHeight(), 200);
    EXPECT_GE(window.DepthBits(), 16);
    window.Clear(10, 200, 30);
    RgbaImage image = ReadBackBuffer(window.DrawableWidth(), window.DrawableHeight());
    ASSERT_EQ(image.width, 320);
    // The pixel is packed with red in the highest byte: 10, 200, 30 give 0A, C8, 1E, and the alpha
    // byte reads FF.
    EXPECT_EQ(image.At(0, 0), 0x0AC81EFFu);
    EXPECT_EQ(image.At(319, 199), 0x0AC81EFFu);
    // Column 320 is one past the right edge. It must read as 0 and not run on into the next row,
    // which has the clear colour.
    EXPECT_EQ(image.At(320, 0), 0u);

    TempFolder folder;
    ASSERT_TRUE(WritePng(folder.File("shot.png"), image, error)) << error;
    std::string bytes = folder.Read("shot.png");
    ASSERT_GT(bytes.size(), 8u);
    // A PNG signature begins with a byte that is not text, so the letters are at positions 1 to 3.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_FALSE(WritePng(folder.File("missing/shot.png"), image, error));
    EXPECT_FALSE(WritePng(folder.File("empty.png"), RgbaImage {}, error));
}

TEST(Screenshot, APictureThatCannotBeWrittenWhollyLeavesNoFile) {
    // A full disk, as a file-size limit of 4 KiB: the noise picture needs far more.
    RgbaImage image;
    image.width = image.height = 256;
    // These are 262144 bytes, and random bytes hardly compress. The fixed seed below gives the
    // same picture on each run.
    image.pixels.resize(256 * 256 * 4);
    std::mt19937 noise(7);
    for (uint8_t& byte : image.pixels) byte = static_cast<uint8_t>(noise());
    TempFolder folder;
    // A file already stands at the path, so the test also shows that a failed write does not leave
    // the older picture there.
    const std::string path = folder.Write("shot.png", "an older picture");

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that WritePng can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The result is checked only after the limit and the handler are restored, because both hold
    // for the whole process, including any test report it writes.
    const bool written = WritePng(path, image, error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, "cannot write " + path);
    EXPECT_FALSE(std::ifstream(path).good()) << "a partial picture is left behind";
    // With room it is written.
    EXPECT_TRUE(WritePng(path, image, error)) << error;
    // A size above 4096 proves that the limit really stood in the way of the first attempt.
    EXPECT_GT(folder.Read("shot.png").size(), 4096u);
}

TEST_F(WindowTest, RecreatesWithMultisamplingAndKeepsItsPlace) {
    std::string error;
    WindowSettings settings;
    settings.width = 400;
    settings.height = 300;
    ASSERT_TRUE(window.Create(settings, error)) << error;
    EXPECT_EQ(window.Samples(), 0);
    ASSERT_GE(window.MaxSamples(), 2) << "the software renderer offers multisampling";
    // Kept only to compare addresses; Recreate replaces the context, so this pointer must not be
    // used afterwards.
    void* firstContext = window.GlContext();
    ASSERT_TRUE(window.Recreate(window.MaxSamples(), error)) << error;
    EXPECT_NE(window.GlContext(), nullptr);
    EXPECT_NE(window.GlContext(), firstContext);
    EXPECT_EQ(window.RequestedSamples(), window.MaxSamples());
    EXPECT_GE(window.Samples(), 2);
    EXPECT_EQ(window.DrawableWidth(), 400);
    // A count no context offers falls back to none instead of failing.
    ASSERT_TRUE(window.Recreate(64, error)) << error;
    EXPECT_EQ(window.Samples(), 0);
    EXPECT_EQ(window.DrawableHeight(), 300);
}

TEST_F(WindowTest, EntersAndLeavesFullScreen) {
    std::string error;
    WindowSettings settings;
    settings.width = 400;
    settings.height = 300;
    ASSERT_TRUE(window.Create(settings, error)) << error;
    DisplayInfo display = EnumerateDisplays().at(0);
    ASSERT_TRUE(window.EnterFullscreen(0, display.desktop, error)) << error;
    EXPECT_TRUE(window.IsFullscreen());
    // Recreating in full screen must keep that mode and also the windowed size, since leaving it
    // afterwards has to bring back 400 x 300.
    ASSERT_TRUE(window.Recreate(0, error)) << error;
    EXPECT_TRUE(window.IsFullscreen());
    ASSERT_TRUE(window.LeaveFullscreen(error)) << error;
    EXPECT_FALSE(window.IsFullscreen());
    int width = 0, height = 0;
    window.GetSize(width, height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
}

}  // namespace
