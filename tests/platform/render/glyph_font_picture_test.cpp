/*
 * Draws text through the glyph font on the OpenGL device and judges the pixels that come out. Both
 * tests take a font through CreateGlyphTexture and RestoreBuffers, call DrawString between
 * BeginScene and EndScene, and then fetch the picture with ReadBackBuffer. The first holds each
 * pixel against the box that MeasureText reports, so drawing and measuring have to agree. The
 * second stacks several font styles, using the measured height as the line feed between them, and
 * saves the result as a PNG.
 */
#include "platform/render/glyph_font.h"
#include "platform/render/png_codec.h"
#include "tests/platform/render/gl_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool IsBlack(Argb c) { return ColorNear(c, 0x000000); }

// Some shade of yellow: red and green alike, no blue (edges blend the colour with black).
bool IsYellowish(Argb c) {
    int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    // Black passes too, since red and green are then both 0. The caller therefore counts lit
    // pixels separately with IsBlack.
    return std::abs(r - g) <= 2 && b <= 2;
}

TEST_F(GlDeviceTest, AYellowStringLightsYellowPixelsInItsBoxOnly) {
    CD3DGlyphFont font("Arial", 12, GlyphFontFlags::Bold);
    ASSERT_EQ(font.CreateGlyphTexture(device.get()), DeviceResult::Ok);
    ASSERT_EQ(font.RestoreBuffers(), DeviceResult::Ok);
    const int left = 6, top = 10;
    int width = 0, height = 0;
    ASSERT_EQ(font.MeasureText("Hi#", &width, &height), DeviceResult::Ok);
    // An empty measurement would turn the whole picture into "outside", so the box must have some
    // width first. The next two checks keep it within the back buffer, where no part of the text
    // can be clipped.
    ASSERT_GT(width, 10);
    ASSERT_LT(left + width, static_cast<int>(kWidth));
    ASSERT_LT(top + height, static_cast<int>(kHeight));

    // Filtered sampling mixes neighbouring texels, so a misplaced quad would bleed past the box
    // here even if the unfiltered pass were exact.
    for (uint32_t flags : {0u, static_cast<uint32_t>(GlyphDrawFlags::Filtered)}) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
        ASSERT_EQ(device->BeginScene(), DeviceResult::Ok);
        ASSERT_EQ(font.DrawString(left, top, 0xFFFFFF00, "Hi#", flags), DeviceResult::Ok);
        device->EndScene();
        Image image = device->ReadBackBuffer();
        int yellow = 0, lit = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                Argb c = image.Pixel(x, y);
                // The box is half open: with left 6 and a width of 20, columns 6 to 25 are inside
                // and 26 must be black.
                bool inside = static_cast<int>(x) >= left && static_cast<int>(x) < left + width &&
                              static_cast<int>(y) >= top && static_cast<int>(y) < top + height;
                if (!inside) {
                    EXPECT_TRUE(IsBlack(c)) << "outside at " << x << "," << y;
                    continue;
                }
                EXPECT_TRUE(IsYellowish(c)) << "at " << x << "," << y;
                if (!IsBlack(c)) ++lit;
                if (ColorNear(c, 0xFFFF00)) ++yellow;
            }
        EXPECT_GT(yellow, 20);
        EXPECT_LT(lit, width * height / 2);  // glyphs, not a filled box
    }
}

// Draws the character set in a few fonts and writes glyphs.png to the build folder, for
// a person to look at.
TEST(GlyphFontPicture, TheCharacterSetDrawnAndSavedAsPng) {
    constexpr uint32_t kPictureWidth = 800, kPictureHeight = 360;
    // The context has to exist before the device is built on it, and being declared first it is
    // also destroyed last.
    GlTestContext context(kPictureWidth, kPictureHeight);
    ASSERT_TRUE(context.Ok()) << context.Error();
    GlDevice device(kPictureWidth, kPictureHeight);
    struct Sample {
        uint32_t height;
        uint32_t flags;
        Argb color;
    };
    const Sample samples[] = {{12, GlyphFontFlags::Bold, 0xFFFFFF00},
                              {12, 0, 0xFFFFFFFF},
                              {16, GlyphFontFlags::Italic, 0xFF80FF80},
                              {24, GlyphFontFlags::Bold | GlyphFontFlags::Italic, 0xFFFF8080}};
    std::string characters;
    // Codes 32 to 126 make 95 characters, split below into rows of 32, 32 and 31. The end value
    // 127 still fits a signed char, so the loop terminates.
    for (char c = 32; c < 127; ++c) characters += c;
    std::string text = characters.substr(0, 32) + "\n" + characters.substr(32, 32) + "\n" + characters.substr(64);

    device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0x00304050, 1.0f, 0);
    ASSERT_EQ(device.BeginScene(), DeviceResult::Ok);
    float y = 4;
    for (const Sample& sample : samples) {
        // Each font lives for one pass of the loop, so its texture and buffers go away while the
        // scene is still open.
        CD3DGlyphFont font("Arial", sample.height, sample.flags);
        ASSERT_EQ(font.CreateGlyphTexture(&device), DeviceResult::Ok);
        ASSERT_EQ(font.RestoreBuffers(), DeviceResult::Ok);
        EXPECT_EQ(font.DrawString(4, y, sample.color, text.c_str()), DeviceResult::Ok);
        int width = 0, height = 0;
        font.MeasureText(text.c_str(), &width, &height);
        EXPECT_LT(width, static_cast<int>(kPictureWidth));
        // The measured height covers all three rows, and 4 pixels of space follow it. The check
        // after the loop thus includes that last gap.
        y += static_cast<float>(height) + 4;
    }
    device.EndScene();
    EXPECT_LT(y, static_cast<float>(kPictureHeight));
    std::string png;
    ASSERT_TRUE(EncodePng(device.ReadBackBuffer(), png));
    std::ofstream(std::string(VL_TEST_OUTPUT_DIR) + "/glyphs.png", std::ios::binary) << png;
}

}  // namespace
