/*
 * Checks the splash screen in its separate parts: the timed fade, the centring, the blending of
 * picture and shadow over the desktop, the loading of the picture file and the window that uses
 * them. Time is passed in as a number or a callback, so the fade runs without waiting. Images are
 * small and built in memory or in a temporary folder, and single pixels are compared. Load errors
 * are caught by a message sink that is installed for the length of a test.
 */
#include "app/splash_screen.h"
#include "platform/system/messages.h"
#include "platform/ui/ui_shell.h"
#include "tests/platform/render/bmp_writer.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Redirects messages while it exists. The destructor body runs before the members are destroyed,
// so the sink is uninstalled while it is still alive.
struct CaptureMessages {
    CapturingMessageSink sink;
    // Must stay below sink: members are initialised in order, and this one hands out the address
    // of sink.
    MessageSink* previous = SetMessageSink(&sink);
    ~CaptureMessages() { SetMessageSink(previous); }
};

bmap Filled(int width, int height, Argb colour) {
    bmap image;
    image.Assign(MakeImage(static_cast<uint32_t>(width), static_cast<uint32_t>(height), colour));
    return image;
}

// Returns the bytes in memory order, blue, green, red, alpha: 0xFF0000C8 reads back as {200, 0, 0,
// 255}. Row 0 is the bottom row. As int, the values print as numbers in a failure.
std::array<int, 4> PixelOf(const bmap& image, int column, int row) {
    const uint8_t* p = image.PixelAt(column, row);
    return {p[0], p[1], p[2], p[3]};
}

// Update answers whether the splash is still open, so the loop collects 32 levels and the 33rd
// paint ends it.
TEST(SplashSequence, FadesInThenEndsOnTheThirtyThirdPaint) {
    SplashSequence sequence;
    std::vector<int> levels;
    double now = 100.0;
    while (sequence.Update(now, false)) {
        levels.push_back(sequence.Level());
        now += kSplashTickSeconds;
    }
    ASSERT_EQ(levels.size(), 32u);
    // The level grows by 20 per paint, from 20 to 240 over twelve paints; the next step would be
    // 260 and is held at 255.
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(levels[i], 20 * static_cast<int>(i + 1)) << i;
    for (size_t i = 12; i < 32; ++i) EXPECT_EQ(levels[i], 255) << i;
    EXPECT_EQ(sequence.Paints(), 33);
    // Paints 13 to 33 are at full level, which makes 21, the closing one included.
    EXPECT_EQ(sequence.FullCount(), 21);
    EXPECT_FALSE(sequence.Open());
    EXPECT_FALSE(sequence.Update(now + 10.0, false));
}

// The paint count depends on the time since the first update, one more per 0.05 s: at 5.26 after a
// start at 5.0 it is 1 + 5 = 6. It stops at 33 and does not fall when the clock goes back. Input
// closes the sequence without adding a paint.
TEST(SplashSequence, PaintsFollowTheClockAndInputEndsIt) {
    struct Step {
        double time;
        bool input;
        bool open;
        long paints;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"frames faster than ticks", {{5.0, false, true, 1}, {5.01, false, true, 1}, {5.049, false, true, 1},
                                      {5.05, false, true, 2}, {5.26, false, true, 6}}},
        {"a late frame catches up", {{0.0, false, true, 1}, {1.0, false, true, 21}}},
        {"the whole time at once", {{0.0, false, true, 1}, {1.65, false, false, 33}}},
        {"clock going back", {{2.0, false, true, 1}, {1.0, false, true, 1}, {2.1, false, true, 3}}},
        {"click during the fade-in", {{0.0, false, true, 1}, {0.1, false, true, 3}, {0.12, true, false, 3},
                                      {0.5, false, false, 3}}},
        {"key before the first paint", {{0.0, true, false, 0}}},
    };
    for (const Case& c : cases) {
        SplashSequence sequence;
        for (const Step& step : c.steps) {
            EXPECT_EQ(sequence.Update(step.time, step.input), step.open) << c.name << " at " << step.time;
            EXPECT_EQ(sequence.Paints(), step.paints) << c.name << " at " << step.time;
        }
    }
}

// Half the difference, rounded toward zero: (100 - 301) / 2 is -100, where rounding down would
// give -101. A negative result means that the picture is larger than the screen.
TEST(SplashPlacement, CentresTruncatingTowardZero) {
    struct Case {
        int screenW, screenH, pictureW, pictureH, x, y;
    };
    const Case cases[] = {
        {800, 600, 200, 100, 300, 250}, {801, 601, 200, 100, 300, 250}, {100, 100, 301, 131, -100, -15},
        {640, 480, 0, 0, 320, 240},
    };
    for (const Case& c : cases) {
        SplashPlacement at = PlaceSplash(c.screenW, c.screenH, c.pictureW, c.pictureH);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
    }
}

TEST(SplashCompose, PictureCentredWithShadowBelowRight) {
    // Desktop: mid blue. Picture 2 x 2: white with a black (transparent) corner.
    bmap background = Filled(100, 100, 0xFF0000C8);
    // A square of 40 on a desktop of 100 covers columns and rows 30 to 69.
    bmap picture = Filled(40, 40, 0xFFFFFFFF);
    uint8_t* corner = picture.PixelAt(0, 0);
    corner[0] = corner[1] = corner[2] = 0;
    // Copied before MakeAlphaKey changes the picture, so the shadow is made from the plain
    // colours.
    bmap shadow = picture;
    picture.MakeAlphaKey();
    shadow.MakeShadow();
    bmap canvas = Filled(100, 100, 0);
    ComposeSplash(background, picture, shadow, 255, canvas);
    // Picture placed at (30, 30) from the bottom-left.
    EXPECT_EQ(PixelOf(canvas, 45, 45), (std::array<int, 4>{255, 255, 255, 255}));
    // Its black corner shows what lies under it: here the shadow does not reach, the desktop.
    EXPECT_EQ(PixelOf(canvas, 30, 30), (std::array<int, 4>{200, 0, 0, 255}));
    // Under the shadow only (30 right, 30 below): pulled toward grey, never to black.
    const std::array<int, 4> shaded = PixelOf(canvas, 85, 15);
    // Blue falls from 200 while green rises from 0, which tells a grey veil from plain darkening.
    EXPECT_LT(shaded[0], 200);
    EXPECT_GT(shaded[0], 0);
    EXPECT_GT(shaded[1], 0);
    // Outside both: the clean desktop.
    EXPECT_EQ(PixelOf(canvas, 5, 95), (std::array<int, 4>{200, 0, 0, 255}));

    // Opacity 0 (or empty pictures) leaves the desktop; a picture larger than the screen
    // is cut at the edges.
    bmap clean = Filled(100, 100, 0);
    // The whole canvas is composed again from the background on each call, so it can be reused for
    // the next case.
    ComposeSplash(background, picture, shadow, 0, clean);
    EXPECT_EQ(PixelOf(clean, 45, 45), (std::array<int, 4>{200, 0, 0, 255}));
    bmap big = Filled(300, 300, 0xFF00FF00);
    big.MakeAlphaKey();
    // The 300 x 300 picture starts at -100, so both checked corners lie inside it. The empty
    // bitmap stands for having no shadow.
    ComposeSplash(background, big, bmap(), 255, clean);
    EXPECT_EQ(PixelOf(clean, 0, 0), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(PixelOf(clean, 99, 99), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST(SplashPictures, MissingFileShowsNothingAndBadFileReportsTwice) {
    CaptureMessages messages;
    TempFolder folder;
    bmap picture, shadow;
    EXPECT_FALSE(LoadSplashPictures(folder.File("sdata.sys"), picture, shadow));
    EXPECT_EQ(messages.sink.Count(), 0u);

    const std::string bad = folder.Write("bad.sys", "BA not a bitmap at all, padded to pass the header reads....");
    // The result says that a file was there, not that it could be decoded: the picture stays empty
    // and the messages tell the failure.
    EXPECT_TRUE(LoadSplashPictures(bad, picture, shadow));
    EXPECT_TRUE(picture.Empty());
    ASSERT_EQ(messages.sink.Count(), 2u);
    EXPECT_EQ(messages.sink.Messages()[0].title, bad);

    BmpSpec spec;
    spec.width = 4;
    spec.height = 2;
    // Black in column 0 and white elsewhere, so one row shows both the transparent and the opaque
    // result.
    spec.pixels = PackRows(4, 2, 24, false, [](int x, int) -> uint32_t { return x == 0 ? 0 : 0xFFFFFF; });
    const std::string good = folder.Write("sdata.sys", BuildBmp(spec));
    EXPECT_TRUE(LoadSplashPictures(good, picture, shadow));
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(PixelOf(picture, 0, 0)[3], 0);    // black: transparent
    EXPECT_EQ(PixelOf(picture, 1, 0)[3], 255);
    EXPECT_EQ(shadow.Width(), 4);
    // The shadow is at most half opaque, and its colour byte equals its alpha byte.
    EXPECT_LE(PixelOf(shadow, 3, 1)[0], 128);
    EXPECT_EQ(PixelOf(shadow, 3, 1)[0], PixelOf(shadow, 3, 1)[3]);
}

TEST(SplashWindow, WithoutPictureNothingIsShown) {
    UiShell ui;
    TempFolder folder;
    double now = 0.0;
    // No file is written at this path, so Start has nothing to show, and Join must still return.
    SplashWindow splash(ui, folder.File("sdata.sys"), [&] { return now; });
    splash.Start();
    EXPECT_FALSE(splash.Showing());
    splash.Join();
}

}  // namespace
