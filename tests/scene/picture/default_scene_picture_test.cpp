// The shipped default field drawn with OpenGL (offscreen, Mesa's software renderer) as the
// application draws it: the sky at the top, the ground below the horizon, the trainer where
// it stands, the yellow status line at the bottom left, and in the zoom-window mode the inset
// in the top-right third. The pictures are written to pictures/ in the build folder for a
// person to look at.

#include "platform/render/glyph_font.h"
#include "platform/render/png_codec.h"
#include "model/view.h"
#include "platform/render/recording_device.h"
#include "tests/scene/picture/default_field_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

constexpr uint32_t kWidth = kFieldWidth;
constexpr uint32_t kHeight = kFieldHeight;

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

class DefaultScenePicture : public DefaultFieldOnGl {
protected:
    void SetUp() override {
        DefaultFieldOnGl::SetUp();
        if (HasFatalFailure()) return;
        font = std::make_unique<CD3DGlyphFont>("Arial", 12, GlyphFontFlags::Bold);
        fontReady = font->CreateGlyphTexture(device.get()) == 0 && font->RestoreBuffers() == 0;
        ScreenFont = font.get();
    }
    void TearDown() override {
        ScreenFont = nullptr;
        font.reset();
        DefaultFieldOnGl::TearDown();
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

    std::unique_ptr<CD3DGlyphFont> font;
    bool fontReady = false;
};

TEST_F(DefaultScenePicture, TheSkyAtTheTopAndTheYellowStatusLineAtTheBottomLeft) {
    const Image picture = Draw();
    WritePicture(picture, "default_scene.png");

    // The sky across the top (away from the screen-display text): blue, bluer than it is red.
    for (uint32_t x = 100; x < kWidth; x += 60) {
        const Argb c = picture.Pixel(x, 30);
        EXPECT_GT(c & 0xFF, ((c >> 16) & 0xFF) + 30) << x;
    }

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

namespace {

// Mean of red, green and blue over a square of 2r+1 pixels round a point.
struct Mean {
    double r = 0, g = 0, b = 0;
    double Luminance() const { return 0.3 * r + 0.59 * g + 0.11 * b; }
};

Mean MeanAround(const Image& picture, int x, int y, int r) {
    Mean mean;
    int count = 0;
    for (int j = y - r; j <= y + r; ++j)
        for (int i = x - r; i <= x + r; ++i) {
            if (i < 0 || j < 0 || i >= static_cast<int>(picture.width) || j >= static_cast<int>(picture.height)) continue;
            const Argb c = picture.Pixel(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
            mean.r += (c >> 16) & 0xFF;
            mean.g += (c >> 8) & 0xFF;
            mean.b += c & 0xFF;
            ++count;
        }
    if (count > 0) {
        mean.r /= count;
        mean.g /= count;
        mean.b /= count;
    }
    return mean;
}

bool PureBlack(Argb c) { return ((c >> 16) & 0xFF) < 8 && ((c >> 8) & 0xFF) < 8 && (c & 0xFF) < 8; }

class DefaultFieldLook : public DefaultScenePicture {
protected:
    // The picture drawn with the model of a slot left out.
    Image DrawWithout(Model& model) {
        std::vector<std::unique_ptr<ModelObject3D>> objects;
        std::swap(objects, model.Objects3D);
        const Image picture = Draw();
        std::swap(objects, model.Objects3D);
        return picture;
    }
    bool Screen(const Vector3& world, int& x, int& y) {
        return ScreenPoint(world, device->GetTransform(TransformState::Projection), x, y);
    }
    void TearDown() override {
        Shadows = 1;
        DefaultScenePicture::TearDown();
    }
};

TEST_F(DefaultFieldLook, TheGrassIsAsBrightAsMownGrassAndTheRunwayLighter) {
    if (!ObjectsDraw()) GTEST_SKIP() << "needs object drawing";
    const Image picture = Draw();
    // Grass beyond the runway, in front of the pilot, and the runway near the trainer.
    for (const Vector3& point : {Vector3{25, 0, 0}, Vector3{30, 0, 6}, Vector3{22, 0, -6}}) {
        int x = 0, y = 0;
        ASSERT_TRUE(Screen(point, x, y));
        const Mean grass = MeanAround(picture, x, y, 3);
        SCOPED_TRACE(::testing::Message() << "grass at " << x << "," << y << ": " << grass.r << " " << grass.g << " "
                                          << grass.b);
        EXPECT_GT(grass.Luminance(), 100.0) << "sunlit mown grass, not a dark green";
        EXPECT_LT(grass.Luminance(), 175.0);
        EXPECT_GT(grass.g, grass.r + 20.0);
        EXPECT_GT(grass.g, grass.b + 40.0);
    }
    int gx = 0, gy = 0, rx = 0, ry = 0;
    ASSERT_TRUE(Screen({25, 0, 0}, gx, gy));
    ASSERT_TRUE(Screen({-6, 0, -3}, rx, ry));
    EXPECT_GT(MeanAround(picture, rx, ry, 3).Luminance(), MeanAround(picture, gx, gy, 3).Luminance() + 5.0)
        << "the mown runway strip is lighter than the grass";
}

// A tree's green: clearly greener than it is red or blue (sky and haze are bluest).
bool Leafy(Argb c) {
    const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>(c & 0xFF);
    return g > r + 15 && g > b + 15;
}

TEST_F(DefaultFieldLook, WoodsRingTheFieldAndTheHangarAndWindsockAreInView) {
    if (!ObjectsDraw()) GTEST_SKIP() << "needs object drawing";
    const Image picture = Draw();
    // Just above the horizon ahead, in the band of the crowns, the wood is drawn in groups:
    // many columns show trees, yet gaps between the groups show the sky.
    int fx = 0, fy = 0;
    ASSERT_TRUE(Screen({230, 0, 0}, fx, fy));
    ASSERT_NE(scene->ModelInSlot(503), nullptr) << "no wood";
    Model& wood = *scene->ModelInSlot(503);
    ASSERT_EQ(wood.ShortTitle, "Wood");
    auto wooded = [&](const Image& p) {
        uint32_t columns = 0;
        for (uint32_t x = 0; x < kWidth; ++x)
            for (int y = fy - 24; y < fy - 4; y += 2)
                if (Leafy(p.Pixel(x, static_cast<uint32_t>(y)))) {
                    ++columns;
                    break;
                }
        return columns;
    };
    const uint32_t withTrees = wooded(picture);
    EXPECT_GT(withTrees, kWidth / 3) << "rows " << fy - 24 << " to " << fy - 4;
    EXPECT_LT(withTrees, kWidth - 20) << "the groups have gaps between them";
    EXPECT_GT(withTrees, wooded(DrawWithout(wood)) + kWidth / 4) << "without the wood: sky between";

    // The hangar and the windsock: their points are in the picture, and the picture differs
    // there from the one drawn without them.
    struct Landmark {
        int32_t slot;
        Vector3 point;
    };
    for (const Landmark& landmark : {Landmark{501, {45, 3, -16}}, Landmark{502, {30, 5.6f, 14}}}) {
        Model& model = *scene->ModelInSlot(landmark.slot);
        SCOPED_TRACE(model.ShortTitle);
        int x = 0, y = 0;
        ASSERT_TRUE(Screen(landmark.point, x, y)) << "in view from the pilot's spot";
        EXPECT_GT(x, 20);
        EXPECT_LT(x, static_cast<int>(kWidth) - 20);
        const Image without = DrawWithout(model);
        const uint32_t x0 = static_cast<uint32_t>(std::max(x - 12, 0)), y0 = static_cast<uint32_t>(std::max(y - 12, 0));
        EXPECT_GT(DifferingPixels(picture, without, x0, y0, x0 + 24, y0 + 24), 20u);
    }
}

TEST_F(DefaultFieldLook, TheTrainersShadowShowsOnTheGroundAtTheStart) {
    if (!ObjectsDraw()) GTEST_SKIP() << "needs object drawing";
    Shadows = 1;
    const Image with = Draw();
    Shadows = 0;
    const Image without = Draw();
    int x = 0, y = 0;
    ASSERT_TRUE(Screen(scene->mainInstance->position, x, y));
    // Below the trainer the shadow darkens the ground.
    uint32_t darker = 0;
    for (uint32_t j = static_cast<uint32_t>(y); j < static_cast<uint32_t>(y) + 30 && j < kHeight; ++j)
        for (uint32_t i = static_cast<uint32_t>(std::max(x - 40, 0)); i < static_cast<uint32_t>(x + 40) && i < kWidth; ++i) {
            const Argb a = with.Pixel(i, j), b = without.Pixel(i, j);
            if (((a >> 8) & 0xFF) + 40 < ((b >> 8) & 0xFF)) ++darker;
        }
    EXPECT_GT(darker, 30u) << "shadow pixels under the trainer at " << x << "," << y;
}

TEST_F(DefaultFieldLook, NoFaceIsPureBlackSeenFromTheShadySide) {
    if (!ObjectsDraw()) GTEST_SKIP() << "needs object drawing";
    Shadows = 0;  // flat shadows are black by design
    ViewMode = 0;
    struct View {
        const char* name;
        Vector3 eye, target;
    };
    // The sun shines towards +x and +z: the faces towards +x, +z and below are in the shade.
    const Vector3 trainer = scene->mainInstance->position;
    const View views[] = {
        {"trainer from the front right, low", trainer + Vector3{1.6f, 0.35f, 1.2f}, trainer + Vector3{0, 0.1f, 0}},
        {"trainer from behind, low", trainer + Vector3{0.4f, 0.3f, -2.0f}, trainer + Vector3{0, 0.1f, 0}},
        {"hangar and windsock from beyond", {80, 4, 30}, {40, 3, -5}},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        scene->eye = view.eye;
        scene->target = view.target;
        const Image picture = Draw();
        if (&view == &views[0]) WritePicture(picture, "default_scene_trainer_shady_side.png");
        if (&view == &views[2]) WritePicture(picture, "default_scene_hangar_shady_side.png");
        uint32_t black = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                if (PureBlack(picture.Pixel(x, y))) ++black;
        EXPECT_LT(black, 10u);
    }
}

}  // namespace

namespace {

// A pixel of grass: green over red and blue (the haze is bluish, the sky blue).
bool Grassy(Argb c) {
    const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>(c & 0xFF);
    return g > r + 10 && g > b + 10;
}

using DefaultFieldEdges = DefaultFieldLook;

// A model flown far out and coming in to land, watched from close by (as an aircraft view
// watches it): the ground still lies under it and reaches the hazy horizon, with no edge or
// empty band between.
TEST_F(DefaultFieldEdges, FarOutInEveryDirectionTheGroundLiesUnderTheModelUpToTheHorizon) {
    if (!ObjectsDraw()) GTEST_SKIP() << "needs object drawing";
    ViewMode = 0;
    struct Place {
        const char* name;
        Vector3 model;
        Vector3 heading;  // where the camera looks, level
    };
    const Place places[] = {
        {"1.5 km up the runway", {0, 8, 1500}, {0, 0, 1}},
        {"8 km up the runway", {0, 8, 8000}, {0, 0, 1}},
        {"8 km behind the pilot", {0, 8, -8000}, {0, 0, -1}},
        {"8 km to the right", {8000, 8, 0}, {1, 0, 0}},
        {"8 km to the left, looking back", {-8000, 8, 300}, {1, 0, 0}},
        {"12 km out on a diagonal", {-8500, 10, 8500}, {-0.7071f, 0, 0.7071f}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        // The camera 25 m behind the model and 6 m above it, looking at it.
        scene->eye = place.model - place.heading * 25.0f + Vector3{0, 6, 0};
        scene->target = place.model;
        const Image picture = Draw();
        if (&place == &places[3]) WritePicture(picture, "default_scene_far_out.png");
        int x = 0, y = 0;
        ASSERT_TRUE(Screen(place.model + Vector3{0, -place.model.y, 0}, x, y)) << "the ground under the model in view";
        EXPECT_TRUE(Grassy(picture.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y))))
            << "ground under the model at " << x << "," << y;
        // Every row from the bottom of the picture up to a little below the horizon is
        // grass across the whole width: no edge of the world and no empty band.
        int hx = 0, hy = 0;
        ASSERT_TRUE(Screen(scene->eye + place.heading * 9000.0f + Vector3{0, -scene->eye.y, 0}, hx, hy));
        for (uint32_t row = kHeight - 40; row > static_cast<uint32_t>(hy) + 25; row -= 10) {
            uint32_t grassy = 0;
            for (uint32_t column = 0; column < kWidth; column += 8)
                if (Grassy(picture.Pixel(column, row))) ++grassy;
            EXPECT_GE(grassy, kWidth / 8 - 2) << "row " << row;
        }
        // Beyond, up to the horizon, the ground fades into the haze with no band of another
        // colour: each row is at least as hazy (as blue against green) as the one below it.
        auto haze = [&](uint32_t row) {
            const Mean m = MeanAround(picture, static_cast<int>(kWidth / 2), static_cast<int>(row), 2);
            return m.b - m.g;
        };
        for (uint32_t row = static_cast<uint32_t>(hy) + 24; row > static_cast<uint32_t>(std::max(hy - 2, 0)); --row)
            EXPECT_GE(haze(row - 1), haze(row) - 3.0) << "row " << row - 1;
    }
}

// After a crash about a kilometre out the eye circles the wreck from hundreds of metres at
// the pilot's height. Whether the camera stands there (zoom window) or close to the wreck on
// the line to the eye (auto zoom, a few centimetres over the ground), the ground fills the
// picture from its bottom edge up to the horizon: no band of the sky's colour below it.
TEST_F(DefaultFieldEdges, TheCrashOrbitFarOutShowsGroundDownToTheBottomOfThePicture) {
    if (!ObjectsDraw()) GTEST_SKIP() << "needs object drawing";
    const Vector3 wreck{0, 0, 970};
    struct Orbit {
        const char* name;
        int32_t viewMode;
        Vector3 eye;
    };
    const Orbit orbits[] = {
        {"auto zoom, 400 m out", 1, {400, 1.5f, 970}},
        {"auto zoom, 550 m out", 1, {-330, 1.5f, 530}},
        {"auto zoom, 700 m out", 1, {420, 1.5f, 1530}},
        {"auto zoom, 880 m out", 1, {844, 1.53f, 1195}},
        {"zoom window, 700 m out", 2, {420, 1.5f, 1530}},
    };
    for (const Orbit& orbit : orbits) {
        SCOPED_TRACE(orbit.name);
        ViewMode = orbit.viewMode;
        scene->eye = orbit.eye;
        scene->target = wreck;
        const Image picture = Draw();
        if (&orbit == &orbits[3]) WritePicture(picture, "default_scene_crash_orbit_far_out.png");
        const Vector3 heading = Vec3Normalize(Vector3{wreck.x - orbit.eye.x, 0, wreck.z - orbit.eye.z});
        int hx = 0, hy = 0;
        ASSERT_TRUE(Screen(CameraPosition + heading * 9000.0f + Vector3{0, -CameraPosition.y, 0}, hx, hy));
        // Every row from the bottom edge up to a little below the horizon is grass (or the
        // yellow status line over it) across the whole width.
        for (uint32_t row = kHeight - 1; row > static_cast<uint32_t>(hy) + 25; row -= 6) {
            uint32_t other = 0;
            for (uint32_t column = 0; column < kWidth; column += 4) {
                const Argb c = picture.Pixel(column, row);
                if (!Grassy(c) && !Yellow(c)) ++other;
            }
            EXPECT_EQ(other, 0u) << "row " << row;
        }
    }
}

// The sky is not one colour: clouds across it, and a haze that thickens towards the horizon.
TEST_F(DefaultFieldEdges, TheSkyHasCloudsAndFadesIntoHazeAtTheHorizon) {
    if (!ObjectsDraw()) GTEST_SKIP() << "needs object drawing";
    ViewMode = 0;
    // The pilot looks up the runway and a little up, as when the trainer climbs away.
    scene->eye = scene->viewerStart;
    scene->target = scene->eye + Vector3{0, 70, 400};
    const Image picture = Draw();
    WritePicture(picture, "default_scene_sky.png");
    int hx = 0, hy = 0;
    ASSERT_TRUE(Screen(scene->eye + Vector3{0, 0, 9000}, hx, hy));
    ASSERT_GT(hy, 200) << "the horizon low in the picture";
    // Clouds: along a row high in the sky the colour changes from blue to white and back.
    uint32_t blue = 0, white = 0;
    for (uint32_t row = 60; row < 160; row += 20)
        for (uint32_t x = 0; x < kWidth; x += 4) {
            const Argb c = picture.Pixel(x, row);
            const int r = static_cast<int>((c >> 16) & 0xFF), b = static_cast<int>(c & 0xFF);
            if (b > r + 80) ++blue;
            if (b < r + 50 && r > 190) ++white;
        }
    EXPECT_GT(blue, 40u) << "blue sky between the clouds";
    EXPECT_GT(white, 40u) << "white clouds";
    // Towards the horizon the sky turns to the haze: a little above it (over the trees) the
    // sky is the fog's colour, and overhead it is not.
    const uint32_t lowRow = static_cast<uint32_t>(hy - 50);
    uint32_t hazy = 0;
    for (uint32_t x = 0; x < kWidth; ++x)
        if (ColorNear(picture.Pixel(x, lowRow), 0xFFB5B5FFu, 14)) ++hazy;
    EXPECT_GT(hazy, kWidth * 3 / 4) << "row " << lowRow;
    const Mean high = MeanAround(picture, static_cast<int>(kWidth / 2), 40, 20);
    EXPECT_GT(std::fabs(high.r - 181.0) + std::fabs(high.g - 181.0) + std::fabs(high.b - 255.0), 40.0)
        << "the sky overhead differs from the haze at the horizon";
}

}  // namespace

namespace {

// The sky's colour: light and clearly bluer than it is red or green (the background, the
// haze and the blue between the clouds). The ground, the trainer's paint and its dark canopy
// are not.
bool SkyColoured(Argb c) {
    const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>(c & 0xFF);
    return b > 200 && b > r + 30 && b > g + 30;
}

// Of a picture's pixels whose ray meets the ground near the camera (nearer than the haze
// begins): how many there are, and how many show the sky's colour.
struct GroundBelowTheHorizon {
    uint32_t groundPixels = 0;
    uint32_t skyColoured = 0;
    uint32_t lowestSkyRow = 0;
};

// The trainer's own views, cycled as Cycle Aircraft Views (F11) cycles them: chasing from
// behind and above, from the cockpit, and beside the right main wheel looking across the
// gear, whose eye stands a few centimetres over the runway. Wherever a view's eye stands, at
// the wheels or in the ground after a crash, the ground fills the picture below the horizon
// down to its bottom edge: no pixel there has the sky's colour.
class DefaultFieldAircraftViews : public DefaultFieldLook {
protected:
    static constexpr float kNearGround = 200.0f;  // metres; the haze begins at 250

    GroundBelowTheHorizon Look(const Image& picture) const {
        GroundBelowTheHorizon look;
        Matrix toWorld;
        if (!MatrixInverse(ViewMatrix * device->GetTransform(TransformState::Projection), toWorld)) return look;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                const float sx = (static_cast<float>(x) + 0.5f) / kWidth * 2.0f - 1.0f;
                const float sy = 1.0f - (static_cast<float>(y) + 0.5f) / kHeight * 2.0f;
                const Vector3 ray = Vec3TransformCoord({sx, sy, 1.0f}, toWorld) - Vec3TransformCoord({sx, sy, 0.0f}, toWorld);
                if (!(ray.y < 0.0f)) continue;
                // From a camera in the ground every ray that points down belongs to the ground.
                const float reach = CameraPosition.y / -ray.y;
                if (CameraPosition.y > 0.0f && Vec3Length(ray * reach) > kNearGround) continue;
                ++look.groundPixels;
                if (SkyColoured(picture.Pixel(x, y))) {
                    ++look.skyColoured;
                    look.lowestSkyRow = std::max(look.lowestSkyRow, y);
                }
            }
        return look;
    }

    // Each of the flown model's views in turn, as the first press of F11 shows the current
    // view and each further press the next; the picture of each is written for a person.
    void ExpectGroundBelowTheHorizonInEveryView(const std::string& pose) {
        ASSERT_EQ(scene->mainModel->Views.size(), 3u);
        for (const auto& view : scene->mainModel->Views) {
            const auto* described = dynamic_cast<const View*>(view.get());
            ASSERT_NE(described, nullptr);
            const std::string name = described->Description;
            if (!scene->groundViewer) scene->NextView();
            scene->groundViewer = 0;
            scene->FrameMove(1.0 / 60.0);
            const Image picture = Draw();
            WritePicture(picture, "aircraft_view_" + pose + "_" + name + ".png");
            const GroundBelowTheHorizon look = Look(picture);
            std::printf("%s, view %s: eye at %.3f m, drawn from %.3f m; %u of %u pixels below the horizon sky-coloured\n",
                        pose.c_str(), name.c_str(), scene->viewEye.y, CameraPosition.y, look.skyColoured,
                        look.groundPixels);
            SCOPED_TRACE(pose + ", view " + name);
            EXPECT_GT(look.groundPixels, kWidth * kHeight / 5) << "the view shows the ground near it";
            EXPECT_EQ(look.skyColoured, 0u) << "sky-coloured pixels below the horizon, down to row " << look.lowestSkyRow;
        }
    }
};

TEST_F(DefaultFieldAircraftViews, ParkedOnTheRunwayEveryViewShowsTheGroundDownToTheBottom) {
    if (!ObjectsDraw()) GTEST_SKIP() << "needs object drawing";
    ASSERT_NE(scene->mainInstance->contactState, Airborne) << "on its wheels";
    ExpectGroundBelowTheHorizonInEveryView("parked");
}

// A dive into the ground nose first: the wreck lies nose down, its cockpit and wheels at
// the ground, and the views it carries are tilted with it.
TEST_F(DefaultFieldAircraftViews, AfterANoseInCrashEveryViewShowsTheGroundDownToTheBottom) {
    if (!ObjectsDraw()) GTEST_SKIP() << "needs object drawing";
    ModelSpawn& trainer = *scene->mainInstance;
    const float pitch = 0.9f;  // nose down
    trainer.startPosition = {0, 4, 40};
    trainer.startRotation = {pitch, 0, 0};
    trainer.startVelocity = Vector3{0, -std::sin(pitch), std::cos(pitch)} * 20.0f;
    scene->Reset();
    for (int frame = 0; frame < 600 && CrashLatched == 0; ++frame) scene->FrameMove(1.0 / 60.0);
    ASSERT_EQ(CrashLatched, 1) << "no crash";
    ASSERT_EQ(StatusText, "Status:Collision-Dived into the ground - Press F12 to Reload");
    ExpectGroundBelowTheHorizonInEveryView("crashed");
}

}  // namespace
