// View culling on the shipped default field drawn with OpenGL (offscreen, Mesa's software
// renderer): a crowd of trainers, half of them behind the pilot, looks the same with and
// without culling in the auto-zoom view, the zoom window, without shadows and without
// reflections, and drawn part by part as drawn trainer by trainer; a trainer just outside
// the left edge still casts its shadow into the view.

#include "bench/scene_draw/trainer_crowd.h"
#include "platform/render/recording_device.h"
#include "scene/view_culling.h"
#include "tests/scene/picture/default_field_fixture.h"

namespace {

constexpr uint32_t kWidth = kFieldWidth;
constexpr uint32_t kHeight = kFieldHeight;

// Pixels whose red, green or blue differ by more than 2.
uint32_t DifferingPixels(const Image& a, const Image& b) {
    uint32_t count = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            if (!ColorNear(a.Pixel(x, y), b.Pixel(x, y), 2)) ++count;
    return count;
}

class ViewCullingPicture : public DefaultFieldOnGl {
protected:
    void SetUp() override {
        Shadows = Reflections = 1;
        DefaultFieldOnGl::SetUp();
    }
    void TearDown() override {
        ViewCullingEnabled = true;
        Shadows = Reflections = 1;
        LowDetail = 0;
        DefaultFieldOnGl::TearDown();
    }

    Image Draw(bool culling) {
        ViewCullingEnabled = culling;
        scene->Render(*device);
        ViewCullingEnabled = true;
        return device->ReadBackBuffer();
    }
    // The draws of one frame on a recording device.
    size_t RecordedDraws(bool culling) {
        RecordingDevice recorder(kWidth, kHeight);
        scene->ReleaseDeviceObjects();
        scene->CreateDeviceObjects(recorder);
        PrepareDevice(*scene, recorder);
        ViewCullingEnabled = culling;
        scene->Render(recorder);
        ViewCullingEnabled = true;
        scene->ReleaseDeviceObjects();
        scene->CreateDeviceObjects(*device);
        return recorder.Draws().size();
    }
    // The point of the ground (y = 0) that shows at a pixel of the last drawn frame.
    Vector3 GroundAt(float x, float y) const {
        Matrix inverse;
        const Matrix viewProjection = ViewMatrix * device->GetTransform(TransformState::Projection);
        EXPECT_TRUE(MatrixInverse(viewProjection, inverse));
        const float nx = 2.0f * x / kWidth - 1.0f, ny = 1.0f - 2.0f * y / kHeight;
        const Vector3 nearPoint = Vec3TransformCoord({nx, ny, 0.0f}, inverse);
        const Vector3 farPoint = Vec3TransformCoord({nx, ny, 1.0f}, inverse);
        const float t = nearPoint.y / (nearPoint.y - farPoint.y);
        return nearPoint + (farPoint - nearPoint) * t;
    }

};

TEST_F(ViewCullingPicture, ACrowdHalfBehindThePilotLooksTheSameWithAndWithoutCulling) {
    AddTrainerCrowd(*scene, 64);
    EXPECT_LT(RecordedDraws(true) * 3, RecordedDraws(false) * 2) << "culling leaves out the trainers behind";

    EXPECT_EQ(DifferingPixels(Draw(true), Draw(false)), 0u) << "auto zoom";
    Shadows = 0;
    EXPECT_EQ(DifferingPixels(Draw(true), Draw(false)), 0u) << "without shadows";
    Shadows = 1;
    Reflections = 0;
    EXPECT_EQ(DifferingPixels(Draw(true), Draw(false)), 0u) << "without reflections";
    Reflections = 1;
    // The pilot steps back beyond the zoom distance: the inset culls against its own view.
    scene->eye = scene->target + Vec3Normalize(scene->eye - scene->target) * 60.0f;
    ViewMode = 2;
    EXPECT_EQ(DifferingPixels(Draw(true), Draw(false)), 0u) << "zoom window";
}

TEST_F(ViewCullingPicture, ACrowdDrawnPartByPartLooksAsDrawnTrainerByTrainer) {
    AddTrainerCrowd(*scene, 64);
    const auto oneByOne = [&] {
        scene->batchMeshes = false;
        Image picture = Draw(true);
        scene->batchMeshes = true;
        return picture;
    };
    EXPECT_EQ(DifferingPixels(Draw(true), oneByOne()), 0u) << "auto zoom";
    LowDetail = 1;
    EXPECT_EQ(DifferingPixels(Draw(true), oneByOne()), 0u) << "low detail";
    LowDetail = 0;
    Reflections = 0;
    EXPECT_EQ(DifferingPixels(Draw(true), oneByOne()), 0u) << "without reflections";
}

TEST_F(ViewCullingPicture, ATrainerJustOutsideTheLeftEdgeStillCastsItsShadowIntoTheView) {
    // The ground sinks out of sight, so a shadow shows against the background; the pilot
    // looks down at the trainer from 8 m up.
    for (ModelSpawn& instance : scene->instances)
        if (instance.model->ShortTitle == "Ground") instance.position.y = -100.0f;
    Vector3 back = scene->eye - scene->target;
    back.y = 0.0f;
    scene->eye = scene->target + Vec3Normalize(back) * 14.0f + Vector3{0.0f, 8.0f, 0.0f};
    ViewMode = 0;
    Draw(true);
    const Vector3 ground = GroundAt(30.0f, kHeight * 0.7f);
    ModelSpawn* other = scene->SpawnModel(scene->mainModel, ground, {}, {}, {}, false);
    ASSERT_NE(other, nullptr);

    // The picture without the other trainer: it stands far behind the pilot.
    auto away = [&] { other->position = scene->eye + Vec3Normalize(back) * 200.0f; };
    away();
    Shadows = 0;
    const Image bareWithoutShadows = Draw(false);
    Shadows = 1;
    const Image bare = Draw(false);

    // Raised over the ground point near the left edge until nothing of it shows.
    float height = 0.0f;
    for (float h = 1.0f; h < 80.0f && height == 0.0f; h += 1.0f) {
        other->position = ground + Vector3{0.0f, h, 0.0f};
        Shadows = 0;
        if (DifferingPixels(Draw(false), bareWithoutShadows) == 0) height = h;
        Shadows = 1;
    }
    ASSERT_GT(height, 1.0f) << "the trainer leaves the view over the left edge";

    const Image shadowed = Draw(true);
    EXPECT_GT(DifferingPixels(shadowed, bare), 30u) << "its shadow shows";
    EXPECT_EQ(DifferingPixels(shadowed, Draw(false)), 0u);
    away();
}

}  // namespace
