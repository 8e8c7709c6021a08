// Object3D::Render on the recording device: visibility and the reports of the player's
// parts, placement, the record of placements while recording, and playback.

#include "scene/object3d_draw_support.h"
#include "tests/scene/object3d_draw_fixture.h"

#include <cmath>
#include <limits>

namespace {

class RenderTest : public Object3DDrawTest {
protected:
    // The part index and the record number are distinct, so a report or a recorded entry carrying
    // the wrong one of the two is noticed.
    Object3D PlainMesh(int32_t index = 3) {
        Object3D object = MeshObject({TrianglePartWithNormal()});
        object.IndexInModel = index;
        object.RecordNumber = 42;
        return object;
    }
};

// Visibility is settled before placement. A hidden part sends its flag and then stops, with
// neither a full report nor a draw nor a recorded entry.
TEST_F(RenderTest, HiddenPartOfThePlayerIsStillReportedAndNothingElseHappens) {
    Object3D object = PlainMesh();
    object.Condition = Key("0");
    PlacementLog recorder;
    // A recording is running, so the empty entry list at the end shows that hiding the part
    // prevented the entry.
    CurrentRecording = &recorder;
    RecordingState = 1;
    object.Render(&device, MatrixIdentity(), 0, 0, nullptr, true);
    ASSERT_EQ(sender.reports.size(), 1u);
    EXPECT_FALSE(sender.reports[0].full);
    EXPECT_EQ(sender.reports[0].index, 3);
    EXPECT_EQ(sender.reports[0].visible, 0);
    EXPECT_TRUE(device.Draws().empty());
    EXPECT_TRUE(recorder.entries.empty());
}

TEST_F(RenderTest, VisiblePartOfThePlayerReportsItsFlagAndPlacement) {
    Object3D object = PlainMesh();
    object.Shadow = Key("1");
    object.LightingFactor = Key("0.5");
    object.PositionX = Key("1");
    object.RotationY = Key("90");
    object.ScaleZ = Key("3");
    object.Render(&device, MatrixIdentity(), 0, 0, nullptr, true);
    // The flag goes out first and the full placement second, so the order of the two reports
    // matters to the checks below.
    ASSERT_EQ(sender.reports.size(), 2u);
    EXPECT_FALSE(sender.reports[0].full);
    EXPECT_EQ(sender.reports[0].visible, 1);
    const PartReportLog::Report& full = sender.reports[1];
    EXPECT_TRUE(full.full);
    EXPECT_EQ(full.index, 3);
    EXPECT_EQ(full.visible, 1);
    EXPECT_EQ(full.shadow, 1);
    EXPECT_EQ(full.lighting, 0.5);
    ExpectNear(full.position, {1.0f, 0.0f, 0.0f});
    // The key is given in degrees and reported in radians: 90 becomes about 1.5708.
    ExpectNear(full.rotation, {0.0f, 90.0f * kDegreesToRadians, 0.0f});
    ExpectNear(full.scale, {1.0f, 1.0f, 3.0f});
    ExpectNear(full.colour, {1.0f, 1.0f, 1.0f});
    EXPECT_FALSE(device.Draws().empty());
}

TEST_F(RenderTest, OnlyThePlayersObjectsWithAPartRecordAreReported) {
    // Index 31 is the last one with a record and 32 the first without. The other instance uses
    // index 0, which is in range, so its missing reports come from isPlayer alone.
    struct Case {
        const char* name;
        int32_t index;
        bool isPlayer;
        size_t reports;
    } cases[] = {{"player, record 31", 31, true, 2}, {"player, past the records", 32, true, 0},
                 {"other instance", 0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object3D object = PlainMesh(c.index);
        sender.reports.clear();
        device.ClearLog();
        object.Render(&device, MatrixIdentity(), 0, 0, nullptr, c.isPlayer);
        EXPECT_EQ(sender.reports.size(), c.reports);
        EXPECT_EQ(device.Draws().size(), 1u);  // drawn all the same
    }
}

// With a remote record the object's own keys are set aside: the record's flag first hides the part
// and then shows it, while Condition stays 0 throughout.
TEST_F(RenderTest, RemoteRecordDecidesVisibilityAndPlacement) {
    Object3D object = PlainMesh();
    object.Condition = Key("0");  // not consulted for another player's aircraft
    PartState remote;
    remote.visible = 0;
    object.Render(&device, MatrixIdentity(), 0, 0, &remote, false);
    EXPECT_TRUE(device.Draws().empty());

    remote.visible = 1;
    remote.shadow = 1;
    remote.lightingFactor = 0.5;
    remote.position[1] = 4.0f;
    remote.scale[0] = 2.0f;
    object.Parts[0].Color = {1.0f, 1.0f, 1.0f};
    object.Render(&device, MatrixIdentity(), 0, 0, &remote, false);
    ASSERT_EQ(device.Draws().size(), 2u);  // with its shadow
    // Scaling by 2 takes x from 1 to 2, and the position then adds 4 to y.
    ExpectNear(Vec3TransformCoord({1.0f, 0.0f, 0.0f}, device.Draws()[0].World()), {2.0f, 4.0f, 0.0f});
    // Full red times the record's lighting of 0.5.
    EXPECT_EQ(device.Draws()[0].state.material.Diffuse.r, 0.5f);
    EXPECT_TRUE(sender.reports.empty());
}

// The point (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved to (1, 2, 0); the
// second instance then adds 5 to z. Moving before turning would give (0, 3, 0), so a changed order
// is caught.
TEST_F(RenderTest, PlacementScalesThenTurnsThenMovesThenAppliesTheInstance) {
    Object3D object = PlainMesh();
    object.ScaleX = Key("2");
    object.RotationZ = Key("90");
    object.PositionX = Key("1");
    // The box's far corner is the very point traced above, so the drawn bounds and the drawn
    // vertex must agree. The placed box runs from (1, 0, 0) to (1, 2, 0) before the instance is
    // applied.
    object.BoundsMin = {0.0f, 0.0f, 0.0f};
    object.BoundsMax = {1.0f, 0.0f, 0.0f};
    struct Case {
        Matrix instance;
        Vector3 expected;
    } cases[] = {{MatrixIdentity(), {1.0f, 2.0f, 0.0f}}, {MatrixTranslation(0.0f, 0.0f, 5.0f), {1.0f, 2.0f, 5.0f}}};
    for (const Case& c : cases) {
        device.ClearLog();
        object.Render(&device, c.instance, 0, 1, nullptr, false);
        ASSERT_EQ(device.Draws().size(), 1u);
        ExpectNear(Vec3TransformCoord({1.0f, 0.0f, 0.0f}, device.Draws()[0].World()), c.expected);
        ExpectNear(object.DrawnBoundsMax(), c.expected);
        EXPECT_EQ(device.Draws()[0].RenderStateValue(RenderState::FogEnable), 0u);  // fog off
    }
}

// Entries follow the order of rendering. The flag carries the shadow setting for a mesh, while a
// shape is recorded with 0 even though its Shadow key is 1.
TEST_F(RenderTest, PlacementsAreRecordedWithTheirFlag) {
    PlacementLog recorder;
    CurrentRecording = &recorder;
    RecordingState = 1;
    Object3D mesh = PlainMesh();
    mesh.Shadow = Key("1");
    mesh.PositionY = Key("2");
    Object3D shape = ShapeObject();
    shape.Shadow = Key("1");
    shape.RecordNumber = 7;
    Object3D grid = GridObject(Object3DKind::BackGround, GridTransparency::None);
    grid.RecordNumber = 9;
    mesh.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    shape.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    grid.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    ASSERT_EQ(recorder.entries.size(), 3u);
    EXPECT_EQ(recorder.entries[0].recordNumber, 42);
    EXPECT_EQ(recorder.entries[0].flag, 1);
    // Exact equality is possible because the placement is a pure move without any rotation to
    // round.
    EXPECT_EQ(recorder.entries[0].world, MatrixTranslation(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(recorder.entries[1].recordNumber, 7);
    EXPECT_EQ(recorder.entries[1].flag, 0);
    EXPECT_EQ(recorder.entries[2].recordNumber, 9);
    EXPECT_EQ(recorder.entries[2].flag, 0);
    EXPECT_TRUE(messages.Messages().empty());

    // No recorder while the state says recording: nothing is written, nothing shown.
    CurrentRecording = nullptr;
    // A null recorder with the state still at 1 counts as nothing to do, not as a failed record:
    // the state stays and no message appears.
    mesh.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    EXPECT_EQ(RecordingState, 1);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(RenderTest, RecordThatCannotBeMadeStopsTheRecordingButNotTheDrawing) {
    PlacementLog recorder;
    // Makes the log refuse the entry, which stands in for running out of room.
    recorder.full = true;
    CurrentRecording = &recorder;
    RecordingState = 1;
    Object3D mesh = PlainMesh();
    mesh.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    // The failure resets the recording state, and that is what keeps the message from returning on
    // the next render.
    EXPECT_EQ(RecordingState, 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Please stop your Recording");
    EXPECT_EQ(messages.Messages()[0].title, "System Memory Overflow");
    EXPECT_EQ(device.Draws().size(), 1u);
    mesh.Render(&device, MatrixIdentity(), 0, 0, nullptr, false);
    EXPECT_EQ(messages.Messages().size(), 1u);  // once: the recording has stopped
}

// Playback uses the recorded matrix as it is and draws both passes of a mesh in one call, since no
// separate pass is given.
TEST_F(RenderTest, RecordedPlacementsPlayBackByKind) {
    Object3DMesh blended = TrianglePartWithNormal();
    blended.ColorBlend = 1;
    blended.Color = {0.5f, 0.5f, 0.5f};
    Object3D mesh = MeshObject({TrianglePartWithNormal(), std::move(blended)});
    // A leftover lighting value that playback must replace with 1; if it were kept, the blended
    // part's 0.5 would come out as 0.125.
    mesh.LightingValue = 0.25;
    Object3D grid = GridObject(Object3DKind::Billboard, GridTransparency::Black);
    Object3D shape = ShapeObject();
    const Matrix world = MatrixTranslation(1.0f, 2.0f, 3.0f);

    mesh.DrawRecorded(device, world, 1);
    EXPECT_EQ(mesh.LightingValue, 1.0);
    ASSERT_EQ(DrawsOf(mesh.Parts[0].VertexBuffer).size(), 1u);
    // One joined shadow for the plain part's pass and one for the blended part's.
    EXPECT_EQ(ShadowDrawsOf(mesh).size(), 2u);  // each pass's parts with their shadow
    const std::vector<DrawRecord> blendedDraws = DrawsOf(mesh.Parts[1].VertexBuffer);
    ASSERT_EQ(blendedDraws.size(), 1u);
    EXPECT_EQ(blendedDraws[0].state.material.Diffuse.r, 0.5f);  // full lighting
    EXPECT_EQ(blendedDraws[0].World(), world);

    grid.DrawRecorded(device, world, 0);
    const std::vector<DrawRecord> gridDraws = DrawsOf(grid.GridVertexBuffer);
    ASSERT_EQ(gridDraws.size(), 1u);
    EXPECT_EQ(gridDraws[0].World(), world);  // as recorded: no turning, no queueing
    // The same kinds of grid can be queued for later when rendered live, so an empty list confirms
    // that playback drew it at once.
    EXPECT_TRUE(scene->renderList.empty());

    device.ClearLog();
    // The flag is 1 and still nothing appears: shapes are recorded but not drawn on playback.
    shape.DrawRecorded(device, world, 1);
    EXPECT_TRUE(device.Draws().empty());
}

// Fills a remote record with NaN, infinities and flags beyond 0 and 1, then takes it through a
// mesh, a shape and a grid in both passes, as none of them may rely on the record being sensible.
TEST_F(RenderTest, RemoteRecordWithNonFiniteValuesDrawsWithoutFault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    PartState remote;
    remote.visible = 200;
    remote.shadow = 7;
    remote.lightingFactor = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 3; ++i) {
        remote.scale[i] = inf;
        remote.rotation[i] = nan;
        remote.position[i] = i == 0 ? nan : -inf;
        remote.colour[i] = nan;
    }
    Object3D mesh = PlainMesh();
    Object3D shape = ShapeObject();
    Object3D grid = GridObject(Object3DKind::Billboard3D, GridTransparency::ThreeD);
    for (uint8_t pass : {uint8_t{0}, uint8_t{1}}) {
        mesh.Render(&device, MatrixIdentity(), pass, 0, &remote, false);
        shape.Render(&device, MatrixIdentity(), pass, 0, &remote, false);
        grid.Render(&device, MatrixIdentity(), pass, 0, &remote, false);
    }
    // Two passes leave a single queued entry, so the grid joins the list in just one of them.
    ASSERT_EQ(scene->renderList.size(), 1u);
    // NaN compares false with every number, so a NaN distance would upset any ordering based on
    // it.
    EXPECT_FALSE(std::isnan(scene->renderList[0].Distance));
    // Queued entries are drawn later than Render, so this step has to be run explicitly to cover
    // the grid's drawing with the bad placement.
    scene->renderList[0].Render(device);
    EXPECT_FALSE(device.Draws().empty());
}

}  // namespace
