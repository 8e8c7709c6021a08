// View culling: the box test against the view volume, and 3D objects outside the view that
// are not drawn but still report their parts and record their placements.

#include "scene/view_culling.h"
#include "tests/scene/object3d_draw_fixture.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// A camera at the origin looking along +z, 90 degrees wide and high, near 1, far 100.
Matrix ViewProjection() {
    // The view comes first and the projection second, as points are multiplied from the left. At
    // 90 degrees the view reaches as far sideways as it is deep: at z = 10 it spans -10 to 10 in x
    // and y.
    return MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}) *
           MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 2, 1.0f, 1.0f, 100.0f);
}

// The last value marks the box as known; a default LocalBox lacks it and stands for an unknown box
// below.
LocalBox UnitBox() { return {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true}; }

TEST(ViewCulling, ABoxIsOutsideOnlyWhenWhollyBeyondOnePlane) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Vector3 at;
        bool outside;
    };
    // The boxes are one unit wide, so the cases lie half a unit around each plane. At x = -12 the
    // box ends at -11.5, while the view at its back face, z = 10.5, reaches only to -10.5:
    // outside. At x = -10.2 it ends at -9.7 and is partly in view. In depth, 0.4 ends at 0.9,
    // before the near plane at 1, and 1.2 starts at 0.7 and crosses it. A position that is not a
    // number must count as not outside, so that doubt leads to drawing.
    const Case cases[] = {
        {"straight ahead", {0, 0, 10}, false},
        {"behind the camera", {0, 0, -10}, true},
        {"wholly left", {-12, 0, 10}, true},
        {"wholly right", {12, 0, 10}, true},
        {"wholly above", {0, 12, 10}, true},
        {"wholly below", {0, -12, 10}, true},
        {"across the left edge", {-10.2f, 0, 10}, false},
        {"across the near plane", {0, 0, 1.2f}, false},
        {"wholly before the near plane", {0, 0, 0.4f}, true},
        {"beyond the far plane", {0, 0, 101}, true},
        {"across the far plane", {0, 0, 100.2f}, false},
        {"left of and above the view", {-12, 12, 10}, true},
        {"not finite", {nan, 0, 10}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxOutsideView(UnitBox(), MatrixTranslation(c.at), false, ViewProjection()), c.outside) << c.what;

    // The place is behind the camera, where the unit box counts as outside, so only the missing
    // bounds can give this answer.
    EXPECT_FALSE(BoxOutsideView(LocalBox{}, MatrixTranslation({0, 0, -10}), false, ViewProjection()))
        << "an unknown box is always drawn";
    Matrix projective = MatrixTranslation({0, 0, -10});
    // This entry feeds the fourth coordinate: w becomes 1 + z / 2, from 0.75 to 1.25 across the
    // box. The same translation without it would be outside.
    projective.m[2][3] = 0.5f;
    EXPECT_FALSE(BoxOutsideView(UnitBox(), projective, false, ViewProjection())) << "a projective placement is drawn";
}

TEST(ViewCulling, AnObjectWhoseFlatShadowMayShowIsKept) {
    // A camera 10 m up looking down at the ground 20 m ahead.
    const Matrix viewProjection = MatrixLookAtLH({0, 10, 0}, {0, 0, 20}, {0, 1, 0}) *
                                  MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 4, 1.0f, 1.0f, 1000.0f);
    // High above the point looked at: out of view, but its shadow falls on that point.
    const Matrix high = MatrixTranslation({0, 60, 20});
    // The camera looks about 27 degrees down with 22.5 degrees to either side, so its upper edge
    // stays some 4 degrees below the horizon, and a box 50 m higher than the camera is far out of
    // view.
    EXPECT_TRUE(BoxOutsideView(UnitBox(), high, false, viewProjection));
    // With the third argument set, the box counts as outside only if its shadow on the ground
    // cannot show either.
    EXPECT_FALSE(BoxOutsideView(UnitBox(), high, true, viewProjection));
    // Behind the camera, shadow and all.
    EXPECT_TRUE(BoxOutsideView(UnitBox(), MatrixTranslation({0, 1, -20}), true, viewProjection));
}

// Puts a camera 2 m above the ground, looking level along +z, and forces culling on, so that each
// test decides by an object's position alone whether it is in view.
class CulledObjectTest : public Object3DDrawTest {
protected:
    void SetUp() override {
        Object3DDrawTest::SetUp();
        // The switch is global: it is saved here and put back in TearDown, so that other tests
        // keep the setting they started with.
        saved_ = ViewCullingEnabled;
        ViewCullingEnabled = true;
        // The view opens 45 degrees upwards from a height of 2, so at z = 20 it reaches up to y =
        // 22. An object at y = 40 there is over the top edge.
        device.SetTransform(TransformState::View, MatrixLookAtLH({0, 2, 0}, {0, 2, 1}, {0, 1, 0}));
        device.SetTransform(TransformState::Projection,
                            MatrixPerspectiveFovLH(std::numbers::pi_v<float> / 2, 4.0f / 3.0f, 1.0f, 500.0f));
    }
    void TearDown() override {
        ViewCullingEnabled = saved_;
        Object3DDrawTest::TearDown();
    }
    // A one-triangle mesh of the player at a position, with or without a shadow.
    Object3D PlayerMesh(const Vector3& at, bool shadow) {
        Object3D object = MeshObject({TrianglePartWithNormal()});
        object.CreateDeviceObjects(device);  // the drawn box
        object.IndexInModel = 2;
        object.RecordNumber = 7;
        object.Shadow = Key(shadow ? "1" : "0");
        // Positions are given as text keys and take effect at Render; the tests below move an
        // object by replacing a key, without building it again.
        object.PositionX = Key(std::to_string(at.x));
        object.PositionY = Key(std::to_string(at.y));
        object.PositionZ = Key(std::to_string(at.z));
        return object;
    }

private:
    bool saved_ = true;
};

TEST_F(CulledObjectTest, AnObjectBehindTheCameraIsNotDrawnButReportsAndRecords) {
    Object3D object = PlayerMesh({0.0f, 1.0f, -8.0f}, true);
    ASSERT_TRUE(object.DrawBox.valid);
    PlacementLog recorder;
    CurrentRecording = &recorder;
    RecordingState = 1;
    // The last argument turns the reports on: the tests that pass false expect none from that
    // object.
    for (uint8_t pass = 0; pass < 2; ++pass) object.Render(&device, MatrixIdentity(), pass, 0, nullptr, true);
    EXPECT_TRUE(device.Draws().empty());
    ASSERT_EQ(sender.reports.size(), 4u);  // flag and placement in each pass
    EXPECT_TRUE(sender.reports[1].full);
    // Being culled is not the same as being hidden: the report still calls the object visible.
    EXPECT_EQ(sender.reports[1].visible, 1);
    ExpectNear(sender.reports[1].position, {0.0f, 1.0f, -8.0f});
    EXPECT_EQ(recorder.entries.size(), 2u);
    // The drawn bounds follow the placement even though nothing was drawn.
    ExpectNear(object.DrawnBoundsMin(), {0.0f, 1.0f, -8.0f});

    // Turned round, the camera sees it.
    device.SetTransform(TransformState::View, MatrixLookAtLH({0, 2, 0}, {0, 2, -1}, {0, 1, 0}));
    object.Render(&device, MatrixIdentity(), 0, 0, nullptr, true);
    EXPECT_FALSE(device.Draws().empty());
}

TEST_F(CulledObjectTest, AGridOutOfViewIsRecordedButNotDrawn) {
    for (int32_t kind : {Object3DKind::BillboardStatic, Object3DKind::Billboard}) {
        SCOPED_TRACE(kind);
        Object3D grid;
        grid.Kind = kind;
        grid.TransparencyMode = GridTransparency::None;
        grid.MapPath = WritePicture("grid.bmp");
        grid.BuildGrid();
        ASSERT_EQ(grid.CreateDeviceObjects(device), 0);
        ASSERT_TRUE(grid.DrawBox.valid);
        PlacementLog recorder;
        CurrentRecording = &recorder;
        RecordingState = 1;
        // Clears what was logged while the device objects were made, so that the empty list below
        // speaks for Render alone.
        device.ClearLog();
        grid.PositionZ = Key("-8");  // behind the camera
        grid.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
        EXPECT_TRUE(device.Draws().empty());
        EXPECT_EQ(recorder.entries.size(), 1u);
        grid.PositionZ = Key("8");
        grid.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
        EXPECT_EQ(DrawsOf(grid.GridVertexBuffer).size(), 1u);
        // The log is local to this round of the loop, so the global pointer must let go of it
        // before it is destroyed.
        CurrentRecording = nullptr;
        RecordingState = 0;
    }
}

TEST_F(CulledObjectTest, TheSceneBatchKeepsOnlyPlacementsThatCanShow) {
    Object3D behind = PlayerMesh({0.0f, 1.0f, -8.0f}, true);
    Object3D shadowAhead = PlayerMesh({0.0f, 40.0f, 20.0f}, true);  // over the top edge, its shadow in view
    // While the batch is open, Render only hands placements to it; the draws appear at Close. The
    // empty draw list before Close therefore says nothing about culling, and the counts after it
    // do.
    scene->meshBatch.Open();
    behind.Render(&device, MatrixIdentity(), 0, 0, nullptr, true);
    shadowAhead.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    EXPECT_TRUE(device.Draws().empty());
    EXPECT_EQ(sender.reports.size(), 2u) << "the object out of view still reports";
    scene->meshBatch.Close(device);
    EXPECT_EQ(DrawsOf(behind.Parts[0].VertexBuffer).size(), 0u);
    // The mesh itself is over the top edge, yet it is kept whole for its shadow: one draw of the
    // mesh and one of the shadow.
    EXPECT_EQ(DrawsOf(shadowAhead.Parts[0].VertexBuffer).size(), 1u);
    EXPECT_EQ(ShadowDrawsOf(shadowAhead).size(), 1u);
}

TEST_F(CulledObjectTest, AnObjectOutOfViewIsDrawnForItsShadowOnlyWhenShadowsShow) {
    // High above the ground ahead, over the top edge; its shadow lies on the ground in view.
    Object3D shadowed = PlayerMesh({0.0f, 40.0f, 20.0f}, true);
    shadowed.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    EXPECT_FALSE(device.Draws().empty());

    device.ClearLog();
    // Same object and same place as above; only the global shadow setting differs, so the shadow
    // was the sole reason for drawing it.
    Shadows = 0;
    shadowed.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    EXPECT_TRUE(device.Draws().empty()) << "shadows off";

    Shadows = 1;
    Object3D unshadowed = PlayerMesh({0.0f, 40.0f, 20.0f}, false);
    unshadowed.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    EXPECT_TRUE(device.Draws().empty()) << "no shadow key";

    // Shows that the empty list before came from culling and not from an object that cannot be
    // drawn.
    ViewCullingEnabled = false;
    unshadowed.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    EXPECT_FALSE(device.Draws().empty()) << "culling off draws everything";
}

TEST_F(CulledObjectTest, ShapesAreCulledByTheirOwnBox) {
    Object3D box = ShapeObject();
    ASSERT_TRUE(box.DrawBox.valid);
    box.PositionZ = Key("-5");
    box.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    EXPECT_TRUE(device.Draws().empty());
    // Moving the same shape in front of the camera rules out that it was missing for another
    // reason. At a depth of 5 the view spans y from -3 to 7.
    box.PositionZ = Key("5");
    box.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    EXPECT_FALSE(device.Draws().empty());
}

}  // namespace
