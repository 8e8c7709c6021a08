// Grid objects on the recording device: drawn at once or queued by TransparencyMode and
// pass, blend states, the render entries, and billboards turning towards the camera.

#include "tests/scene/object3d_draw_fixture.h"

#include <algorithm>
#include <cmath>

namespace {

class GridDrawTest : public Object3DDrawTest {};

// The table also pins the combinations that do nothing: a grid without blending leaves pass 1
// empty, and Black and ThreeD leave pass 0 empty, so a grid is not handled twice in a frame.
TEST_F(GridDrawTest, OpaqueGridsAreDrawnInPassZeroAndBlendedOnesQueuedInPassOne) {
    struct Case {
        int32_t mode;
        uint8_t pass;
        size_t drawsNow, queued;
    } cases[] = {
        {GridTransparency::None, 0, 1, 0},  {GridTransparency::None, 1, 0, 0},  {GridTransparency::Black, 0, 0, 0},
        {GridTransparency::Black, 1, 0, 1}, {GridTransparency::White, 1, 0, 1}, {GridTransparency::ThreeD, 0, 0, 0},
        {GridTransparency::ThreeD, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " pass " << int(c.pass));
        Object3D grid = GridObject(Object3DKind::BackGround, c.mode);
        // Entries point at their grid, which dies at the end of the loop body. Clearing the list
        // drops the pointer to the previous case's grid and makes the count below belong to this
        // case alone.
        scene->renderList.clear();
        device.ClearLog();
        grid.Render(&device, MatrixIdentity(), c.pass, 0, nullptr, false);
        EXPECT_EQ(device.Draws().size(), c.drawsNow);
        EXPECT_EQ(scene->renderList.size(), c.queued);
    }
}

TEST_F(GridDrawTest, QueuedEntryKeepsTheInstanceAndTheDistanceOfTheAnchorFromTheEye) {
    Object3D grid = GridObject(Object3DKind::Billboard, GridTransparency::Black);
    grid.PositionX = Key("1");
    grid.IndexInModel = 2;
    // The difference from the anchor is (3, 4, 0), so the distance is exactly 5 and needs no
    // tolerance.
    scene->eye = {4.0f, 4.0f, 3.0f};
    const Matrix instance = MatrixTranslation(0.0f, 0.0f, 3.0f);
    grid.Render(&device, instance, 1, 1, nullptr, true);
    ASSERT_EQ(scene->renderList.size(), 1u);
    const RenderEntry& entry = scene->renderList[0];
    EXPECT_EQ(entry.Target, &grid);
    EXPECT_DOUBLE_EQ(entry.Distance, 5.0);  // anchor (1, 0, 3), eye (4, 4, 3)
    // The instance is stored as given, without the grid's own PositionX; that is added when the
    // entry is drawn.
    EXPECT_EQ(entry.InstanceMatrix, instance);
    EXPECT_EQ(entry.FogOff, 1);
    EXPECT_TRUE(device.Draws().empty());
    // The player's grid reports its flag and position.
    ASSERT_EQ(sender.reports.size(), 2u);
    // The second report carries the placement. It gives the grid's own position, without the
    // instance's shift of 3 along z.
    ExpectNear(sender.reports[1].position, {1.0f, 0.0f, 0.0f});

    // Drawn from the list: placed again now, with fog off and its blending.
    entry.Render(device);
    const std::vector<DrawRecord> draws = DrawsOf(grid.GridVertexBuffer);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].RenderStateValue(RenderState::FogEnable), 0u);
    // The local origin shows where the grid was put: 1 from PositionX and 3 from the instance, the
    // same anchor the distance was measured from.
    ExpectNear(Vec3TransformCoord({}, draws[0].World()), {1.0f, 0.0f, 3.0f});
}

TEST_F(GridDrawTest, BlendStatesFollowTheTransparencyMode) {
    struct Case {
        int32_t mode;
        uint32_t blending, source, destination;
    } cases[] = {
        {GridTransparency::Black, 1, Blend::SrcAlpha, Blend::InvSrcAlpha},
        {GridTransparency::White, 1, Blend::SrcAlpha, Blend::InvSrcAlpha},
        {GridTransparency::ThreeD, 1, Blend::SrcColor, Blend::InvSrcColor},
        {GridTransparency::None, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Object3D grid = GridObject(Object3DKind::BillboardStatic, c.mode);
        device.ClearLog();
        // Calling DrawGrid directly goes round the choice between drawing and queuing, so the
        // blended modes draw at once here too.
        grid.DrawGrid(device, MatrixIdentity());
        ASSERT_EQ(device.Draws().size(), 1u);
        const DrawRecord& draw = device.Draws()[0];
        EXPECT_EQ(draw.RenderStateValue(RenderState::AlphaBlendEnable), c.blending);
        // The blend factors have no effect while blending is off, so the zeros in the None row are
        // not compared.
        if (c.blending) {
            EXPECT_EQ(draw.RenderStateValue(RenderState::SrcBlend), c.source);
            EXPECT_EQ(draw.RenderStateValue(RenderState::DestBlend), c.destination);
        }
        EXPECT_EQ(draw.RenderStateValue(RenderState::SpecularEnable), 0u);
        EXPECT_EQ(draw.textureIds[0], grid.GridTexture->Id());
        // SelectArg1 takes its first argument alone: the alpha is the texture's, with no share
        // from the vertex colour.
        EXPECT_EQ(draw.StageStateValue(0, TextureStageState::AlphaOp), TextureOp::SelectArg1);
        EXPECT_EQ(draw.StageStateValue(0, TextureStageState::AlphaArg1), TextureArg::Texture);
        EXPECT_EQ(draw.state.material.Diffuse, (ColorValue{1.0f, 1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(draw.state.material.Power, 40.0f);
        EXPECT_EQ(draw.state.vertexFormat, kGridVertexFvf);
        // Three floats of position, a 32-bit colour and two texture coordinates: 12 + 4 + 8 bytes.
        EXPECT_EQ(draw.state.streamStride, 24u);
        // Three indices make a triangle, so a grid of one cell with 6 indices draws 2.
        EXPECT_EQ(draw.primitiveCount, static_cast<uint32_t>(grid.GridIndexCount / 3));
    }
}

// Grids placed at the origin (instance identity) seen from a camera; the expected places
// of the local points (1, 0, 0) and (0, 1, 0) after turning.
struct FacingCase {
    const char* name;
    int32_t kind;
    Vector3 camera;
    const char* rotationY;
    Vector3 right, top;
};

TEST_F(GridDrawTest, BillboardsTurnTowardsTheCameraAndOtherGridsKeepTheirRotation) {
    // The sine and cosine of 45 degrees. A camera at (0, 10, -10) looks down at that angle, so the
    // top point (0, 1, 0) leans back to (0, h, h), at right angles to the line of sight.
    const float h = std::sqrt(0.5f);
    // An unturned grid faces -z, so a camera at (0, 0, -10) leaves both points in place. For a
    // camera at (10, 0, 0) the front turns from -z to +x, which carries the right point from +x to
    // +z. In the 180 degree case the diagonal holds the cosine, -1, so the width is mirrored
    // although the grid still faces the camera.
    const FacingCase cases[] = {
        {"billboard, camera in front", Object3DKind::Billboard, {0, 0, -10}, "0", {1, 0, 0}, {0, 1, 0}},
        {"billboard, camera behind", Object3DKind::Billboard, {0, 0, 10}, "0", {-1, 0, 0}, {0, 1, 0}},
        {"billboard, camera to the right", Object3DKind::Billboard, {10, 0, 0}, "0", {0, 0, 1}, {0, 1, 0}},
        // RotationY does not turn a billboard, but its size is the diagonal of the turned
        // placement: a quarter turn leaves it no width.
        {"billboard, RotationY 90", Object3DKind::Billboard, {0, 0, -10}, "90", {0, 0, 0}, {0, 1, 0}},
        {"billboard, RotationY 180", Object3DKind::Billboard, {0, 0, -10}, "180", {-1, 0, 0}, {0, 1, 0}},
        {"billboard does not tilt", Object3DKind::Billboard, {0, 10, -10}, "0", {1, 0, 0}, {0, 1, 0}},
        {"3D billboard tilts 45 degrees", Object3DKind::Billboard3D, {0, 10, -10}, "0", {1, 0, 0}, {0, h, h}},
        {"3D billboard, camera straight above", Object3DKind::Billboard3D, {0, 10, 0}, "0", {1, 0, 0}, {0, 0, 1}},
        {"background keeps RotationY", Object3DKind::BackGround, {0, 0, -10}, "90", {0, 0, -1}, {0, 1, 0}},
    };
    for (const FacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Object3D grid = GridObject(c.kind, GridTransparency::None);
        grid.RotationY = Key(c.rotationY);
        CameraPosition = c.camera;
        device.ClearLog();
        grid.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
        ASSERT_EQ(device.Draws().size(), 1u);
        const Matrix& world = device.Draws()[0].World();
        // A camera straight above has no horizontal direction to turn to, a case where normalising
        // a zero vector would give NaN. The first row is where the local x axis ends up.
        for (float value : world.m[0]) EXPECT_FALSE(std::isnan(value));
        ExpectNear(Vec3TransformCoord({1, 0, 0}, world), c.right);
        ExpectNear(Vec3TransformCoord({0, 1, 0}, world), c.top);
    }
}

TEST_F(GridDrawTest, BillboardKeepsItsPlacedOriginAndSizeButNotTheInstanceTurn) {
    Object3D grid = GridObject(Object3DKind::Billboard, GridTransparency::None);
    grid.ScaleX = Key("2");
    grid.ScaleY = Key("3");
    grid.PositionY = Key("1");
    // The camera shares x and y with the placed origin (5, 1, 0), so facing it takes no turn and
    // the points below show the size alone.
    CameraPosition = {5.0f, 1.0f, -100.0f};
    // The instance stands at (5, 0, 0) turned half round: the grid still faces the camera.
    const Matrix instance = MatrixRotationY(static_cast<float>(M_PI)) * MatrixTranslation(5.0f, 0.0f, 0.0f);
    grid.Render(&device, instance, 0, 0, nullptr, false);
    ASSERT_EQ(device.Draws().size(), 1u);
    const Matrix& world = device.Draws()[0].World();
    ExpectNear(Vec3TransformCoord({0, 0, 0}, world), {5.0f, 1.0f, 0.0f});
    // The size is the diagonal of the first placement: ScaleX turned by the instance is -2.
    ExpectNear(Vec3TransformCoord({1, 0, 0}, world), {3.0f, 1.0f, 0.0f}, 1e-4f);
    // The height comes from ScaleY, which a turn about y leaves alone: 1 + 3 = 4. The looser
    // tolerance allows for pi being rounded to a float.
    ExpectNear(Vec3TransformCoord({0, 1, 0}, world), {5.0f, 4.0f, 0.0f}, 1e-4f);
    // This is the local minimum corner (-1, 0, 0) after placing, not the smallest coordinate: x is
    // 5 + (-1)(-2) = 7, while the opposite side lies at 3.
    ExpectNear(grid.WorldBoundsMin, {7.0f, 1.0f, 0.0f}, 1e-4f);
}

}  // namespace
