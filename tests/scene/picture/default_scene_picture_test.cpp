// The shipped default field drawn with OpenGL (offscreen, Mesa's software renderer) as the
// application draws it: the sky at the top, the ground below the horizon, the trainer where
// it stands, the yellow status line at the bottom left, and in the zoom-window mode the inset
// in the top-right third. The pictures are written to pictures/ in the build folder for a
// person to look at.

#include "platform/render/glyph_font.h"
#include "platform/render/png_codec.h"
#include "platform/render/recording_device.h"
#include "scene/frame_device_states.h"
#include "scene/object3d_maker.h"
#include "tests/platform/render/gl_context.h"
#include "tests/scene/runtime/scene_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// The device states the application sets after each device creation and reset.
void PrepareDevice(Scene& scene, Device& device) {
    scene.SetLights(device);
    SetFrameDeviceStates(device, scene.fov, scene.fogStart, scene.fogEnd);
}

// The pixel where a world point shows, with the view and projection of the frame.
bool ScreenPoint(const Vector3& world, const Matrix& projection, int& x, int& y) {
    const Vector3 view = Vec3TransformCoord(world, ViewMatrix);
    if (view.z <= 0.5f) return false;
    const Vector3 clip = Vec3TransformCoord(view, projection);
    x = static_cast<int>((clip.x + 1.0f) * 0.5f * kWidth);
    y = static_cast<int>((1.0f - clip.y) * 0.5f * kHeight);
    return x >= 0 && y >= 0 && x < static_cast<int>(kWidth) && y < static_cast<int>(kHeight);
}

bool Yellow(Argb c) { return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) > 180 && (c & 0xFF) < 100; }

// Pixels of a rectangle that differ between two pictures by more than the tolerance.
uint32_t DifferingPixels(const Image& a, const Image& b, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    uint32_t count = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            if (!ColorNear(a.Pixel(x, y), b.Pixel(x, y), 8)) ++count;
    return count;
}

void WritePicture(const Image& picture, const std::string& name) {
    std::filesystem::create_directories(VL_PICTURE_DIR);
    std::string png;
    ASSERT_TRUE(EncodePng(picture, png));
    const std::string path = std::string(VL_PICTURE_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary) << png;
    std::printf("picture of the default field: %s\n", path.c_str());
}

class DefaultScenePicture : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        SetProgramFolder(VL_DATA_FOLDER);
        InstallObject3DMaker();
        RenderMode = 4;
        ViewMode = 1;
        ConnectionStatus = 3;
        RecordingState = 0;
        TextAreaHeight = static_cast<int32_t>(kHeight);
        ScreenFont = nullptr;
        ScreenDisplayText.clear();

        scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
        scene->Load();
        scene->LoadMainModel("trainer.3dm");
        ASSERT_NE(scene->mainInstance, nullptr);
        // The trainer settles on its wheels and the camera turns to it.
        for (int i = 0; i < 60; ++i) scene->FrameMove(1.0 / 60.0);

        context = std::make_unique<GlTestContext>(static_cast<int>(kWidth), static_cast<int>(kHeight));
        ASSERT_TRUE(context->Ok()) << context->Error();
        device = std::make_unique<GlDevice>(kWidth, kHeight);
        ASSERT_EQ(scene->CreateDeviceObjects(*device), 0);
        PrepareDevice(*scene, *device);
        font = std::make_unique<CD3DGlyphFont>("Arial", 12, GlyphFontFlags::Bold);
        fontReady = font->CreateGlyphTexture(device.get()) == 0 && font->RestoreBuffers() == 0;
        ScreenFont = font.get();
    }
    void TearDown() override {
        ScreenFont = nullptr;
        font.reset();
        if (scene) scene->ReleaseDeviceObjects();
        scene.reset();
        device.reset();
        context.reset();
        MakeObject3D = nullptr;
        ViewMode = 1;
        SceneTest::TearDown();
    }

    // Whether the scene's objects draw anything at all (on a recording device).
    bool ObjectsDraw() {
        RecordingDevice recorder(kWidth, kHeight);
        scene->CreateDeviceObjects(recorder);
        CD3DGlyphFont* const saved = ScreenFont;
        ScreenFont = nullptr;
        const Matrix view = ViewMatrix;
        scene->Render(recorder);
        ScreenFont = saved;
        ViewMatrix = view;
        scene->ReleaseDeviceObjects();
        scene->CreateDeviceObjects(*device);
        return !recorder.Draws().empty();
    }
    Image Draw() {
        scene->Render(*device);
        return device->ReadBackBuffer();
    }
    Argb Sky() const { return scene->backgroundColour; }

    std::unique_ptr<GlTestContext> context;
    std::unique_ptr<GlDevice> device;
    std::unique_ptr<CD3DGlyphFont> font;
    bool fontReady = false;
};

TEST_F(DefaultScenePicture, TheSkyAtTheTopAndTheYellowStatusLineAtTheBottomLeft) {
    const Image picture = Draw();
    WritePicture(picture, "default_scene.png");

    // The sky: the background colour across the top (away from the screen-display text).
    for (uint32_t x = 100; x < kWidth; x += 60) EXPECT_TRUE(ColorNear(picture.Pixel(x, 30), Sky())) << x;

    if (!fontReady) GTEST_SKIP() << "needs the glyph font";
    // The trainer's screen displays at the top left and the status line at the bottom left,
    // both yellow; no yellow in between.
    ASSERT_FALSE(ScreenDisplayText.empty());
    uint32_t top = 0, bottom = 0, between = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            if (!Yellow(picture.Pixel(x, y))) continue;
            if (y < 24) ++top;
            else if (x < 200 && y >= kHeight - 30 && y < kHeight - 4) ++bottom;
            else ++between;
        }
    EXPECT_GT(top, 100u);
    EXPECT_GT(bottom, 40u);
    EXPECT_EQ(between, 0u);
}

TEST_F(DefaultScenePicture, TheGroundBelowTheHorizonAndTheTrainerWhereItStands) {
    if (!ObjectsDraw()) GTEST_SKIP() << "needs object drawing";
    const Image picture = Draw();
    // The ground below the horizon: not the sky's colour.
    uint32_t ground = 0;
    for (uint32_t x = 20; x < kWidth; x += 40)
        if (!ColorNear(picture.Pixel(x, 400), Sky(), 8)) ++ground;
    EXPECT_GE(ground, 14u) << "the lower part shows the ground";
    EXPECT_FALSE(ColorNear(picture.Pixel(320, 400), picture.Pixel(320, 30), 8)) << "the ground differs from the sky";

    // The trainer where it stands: around its screen point the picture differs from the same
    // frame drawn without it.
    int tx = 0, ty = 0;
    ASSERT_TRUE(ScreenPoint(scene->mainInstance->position, device->GetTransform(TransformState::Projection), tx, ty));
    Model& trainer = *scene->mainModel;
    std::vector<std::unique_ptr<ModelObject3D>> objects;
    std::swap(objects, trainer.Objects3D);
    const Image without = Draw();
    std::swap(objects, trainer.Objects3D);
    const uint32_t x0 = static_cast<uint32_t>(std::max(tx - 30, 0)), y0 = static_cast<uint32_t>(std::max(ty - 30, 0));
    const uint32_t x1 = std::min<uint32_t>(x0 + 60, kWidth), y1 = std::min<uint32_t>(y0 + 60, kHeight);
    EXPECT_GT(DifferingPixels(picture, without, x0, y0, x1, y1), 200u) << "trainer at " << tx << "," << ty;
    EXPECT_LT(DifferingPixels(picture, without, 0, 0, kWidth, kHeight / 4), 50u) << "nothing of it in the sky";
}

TEST_F(DefaultScenePicture, TheZoomInsetInTheTopRightThird) {
    if (!ObjectsDraw()) GTEST_SKIP() << "needs object drawing";
    // The pilot steps back to 60 m: farther than the trainer's ZoomActiveDistance of 30.
    const Vector3 towards = Vec3Normalize(scene->eye - scene->target);
    scene->eye = scene->target + towards * 60.0f;
    ViewMode = 0;  // no auto zoom, no inset
    const Image plain = Draw();
    ViewMode = 2;
    const Image zoomed = Draw();
    WritePicture(zoomed, "default_scene_zoom_window.png");

    const Viewport inset = ZoomViewport;
    // The inset shows the trainer big, over its own background: many pixels of the top-right
    // third are neither that background nor what the main view has there (sky and trees).
    auto insetPixels = [&](const Image& picture) {
        uint32_t count = 0;
        for (uint32_t y = inset.Y; y < inset.Y + inset.Height; ++y)
            for (uint32_t x = inset.X; x < inset.X + inset.Width; ++x)
                if (!ColorNear(picture.Pixel(x, y), scene->zoomBackgroundColour, 8)) ++count;
        return count;
    };
    EXPECT_GT(insetPixels(zoomed), inset.Width * inset.Height / 15);
    EXPECT_GT(DifferingPixels(zoomed, plain, inset.X, inset.Y, inset.X + inset.Width, inset.Y + inset.Height),
              inset.Width * inset.Height / 15);
    // A thin dark frame around it, and no flat shadow: with no ground in the inset a shadow
    // would be a black shape floating in the sky.
    for (uint32_t y = inset.Y; y < inset.Y + inset.Height; ++y)
        EXPECT_TRUE(ColorNear(zoomed.Pixel(inset.X, y), kInsetBorderColour)) << "left edge, row " << y;
    for (uint32_t x = inset.X; x < inset.X + inset.Width; ++x)
        EXPECT_TRUE(ColorNear(zoomed.Pixel(x, inset.Y + inset.Height - 1), kInsetBorderColour)) << "bottom, column " << x;
    uint32_t black = 0;
    for (uint32_t y = inset.Y + 1; y + 1 < inset.Y + inset.Height; ++y)
        for (uint32_t x = inset.X + 1; x + 1 < inset.X + inset.Width; ++x)
            if (ColorNear(zoomed.Pixel(x, y), 0xFF000000u, 12)) ++black;
    EXPECT_LT(black, 60u) << "black pixels in the inset: a shadow without ground under it";
    // The rest of the picture is the main view as before.
    EXPECT_LT(DifferingPixels(zoomed, plain, 0, inset.Height + 2, kWidth, kHeight), 20u);
    EXPECT_LT(DifferingPixels(zoomed, plain, 0, 0, inset.X - 2, inset.Height), 20u);
}

}  // namespace
