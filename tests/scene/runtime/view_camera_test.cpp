// The view camera the scene keeps for drawing is always one a look-at matrix can be built
// from, whatever a model's view gives.

#include "scene/view_camera.h"
#include "tests/scene/runtime/scene_fixture.h"

#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ViewCameraTest, AUsableViewIsKeptAsItIs) {
    const SceneViewCamera previous;
    const SceneViewCamera c = UsableViewCamera(previous, {1, 2, 3}, {1, 2, 4}, {0, 2, 0});
    EXPECT_EQ(c.eye, (Vector3{1, 2, 3}));
    EXPECT_EQ(c.target, (Vector3{1, 2, 4}));
    EXPECT_EQ(c.up, (Vector3{0, 2, 0}));  // not normalised
}

TEST(ViewCameraTest, DegenerateViewsKeepThePreviousDirectionOrAFallbackUp) {
    SceneViewCamera previous;
    previous.eye = {0, 0, 0};
    previous.target = {1, 0, 0};
    const struct {
        const char* what;
        Vector3 eye, target, up;
        Vector3 keptEye, keptTarget, keptUp;
    } cases[] = {
        {"no keys at all", {5, 5, 5}, {5, 5, 5}, {0, 0, 0}, {5, 5, 5}, {6, 5, 5}, {0, 1, 0}},
        {"up along the direction", {0, 0, 0}, {0, 0, 2}, {0, 0, 3}, {0, 0, 0}, {0, 0, 2}, {0, 1, 0}},
        {"looking straight down", {0, 9, 0}, {0, 0, 0}, {0, 0, 0}, {0, 9, 0}, {0, 0, 0}, {0, 0, 1}},
        {"eye not finite", {kNaN, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"target not finite", {0, 0, 0}, {kInf, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {"up not finite", {0, 0, 0}, {0, 0, 1}, {0, kNaN, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const SceneViewCamera kept = UsableViewCamera(previous, c.eye, c.target, c.up);
        EXPECT_EQ(kept.eye, c.keptEye) << c.what;
        EXPECT_EQ(kept.target, c.keptTarget) << c.what;
        EXPECT_EQ(kept.up, c.keptUp) << c.what;
        const Matrix view = MatrixLookAtLH(kept.eye, kept.target, kept.up);
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(view.Data()[i])) << c.what;
    }
}

// The drawn camera of a view rises just so far that its near plane clears the ground: how far
// depends on its height, where it looks and how it is rolled, since the lowest corner of the
// near plane is what reaches into the ground.
TEST(ViewCameraTest, ACameraRisesUntilItsNearPlaneClearsTheGround) {
    constexpr float kNear = 0.5f, kClearance = 0.05f;
    const Matrix projection = MatrixPerspectiveFovLH(0.75f, 4.0f / 3.0f, kNear, 10000.0f);
    const float halfHeight = kNear * std::tan(0.375f), halfWidth = halfHeight * 4.0f / 3.0f;
    const struct {
        const char* what;
        Vector3 eye, direction, up;
        float rise;
    } cases[] = {
        {"level at 2 m", {3, 2, 4}, {0, 0, 1}, {0, 1, 0}, 0.0f},
        {"level at 0.1 m", {3, 0.1f, 4}, {0, 0, 1}, {0, 1, 0}, kClearance - (0.1f - halfHeight)},
        {"level on the ground", {3, 0, 4}, {1, 0, 0}, {0, 1, 0}, kClearance + halfHeight},
        {"level 1 m in the ground", {3, -1, 4}, {0, 0, -1}, {0, 1, 0}, kClearance + 1.0f + halfHeight},
        {"rolled onto its side at 0.1 m", {3, 0.1f, 4}, {0, 0, 1}, {1, 0, 0}, kClearance - (0.1f - halfWidth)},
        {"straight down from 0.3 m", {3, 0.3f, 4}, {0, -1, 0}, {0, 0, 1}, kClearance - (0.3f - kNear)},
        {"straight down from 2 m", {3, 2, 4}, {0, -1, 0}, {0, 0, 1}, 0.0f},
        {"straight up from 0.3 m in the ground", {3, -0.3f, 4}, {0, 1, 0}, {0, 0, 1}, 0.0f},
    };
    for (const auto& c : cases) {
        const Matrix view = MatrixLookAtLH(c.eye, c.eye + c.direction, c.up);
        EXPECT_NEAR(RiseToClearTheGround(view, projection, kClearance), c.rise, 1e-5f) << c.what;
    }
    // Matrices that cannot be inverted give no height to rise by.
    Matrix flat = MatrixIdentity();
    flat.m[1][1] = 0.0f;
    EXPECT_EQ(RiseToClearTheGround(flat, projection, kClearance), 0.0f);
}

}  // namespace
