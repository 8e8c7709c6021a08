/*
 * Gives a drawing test a device that logs its draws, builders for mesh, grid and shape objects,
 * and queries that pick an object's draws out of the log by vertex buffer id. SetUp puts known
 * values into the drawing globals and makes a new scene current; TearDown puts back saved or
 * neutral values, so a test may change them freely. Objects have to be built with the fixture's
 * own device, because the queries compare ids of buffers it made. The sender double is installed
 * by SetUp, whereas a test that wants a recorder must set CurrentRecording itself.
 */
#pragma once
// Shared set-up of the 3D-object drawing tests: a recording device inside a scene, the
// graphics switches and view globals at known values (restored afterwards), an empty
// current scene for the render list, and doubles for the part reports and the recorder.

#include "expr/globals.h"
#include "expr/multiplayer_client.h"
#include "platform/render/recording_device.h"
#include "scene/globals.h"
#include "scene/object3d.h"
#include "scene/scene.h"
#include "scene/scene_hooks.h"
#include "tests/scene/scene_test_support.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Keeps what it is told about the player's parts.
class PartReportLog final : public PlayerStateSender {
public:
    struct Report {
        bool full = false;  // SendPartState; otherwise SendPartFlag
        int32_t index = 0;
        uint8_t visible = 0;
        uint8_t shadow = 0;
        double lighting = 0.0;
        Vector3 scale, rotation, position, colour;
    };
    void SendPosition(const Vector3&, const Quaternion&, const Vector3&) override {}
    // The elements are copied out of the caller's arrays, so a report can still be read after the
    // call that sent it.
    void SendPartState(int32_t index, uint8_t visible, uint8_t shadow, double lighting, const float (&scale)[3],
                       const float (&rotation)[3], const float (&position)[3], float r, float g, float b) override {
        reports.push_back({true, index, visible, shadow, lighting, {scale[0], scale[1], scale[2]},
                           {rotation[0], rotation[1], rotation[2]}, {position[0], position[1], position[2]}, {r, g, b}});
    }
    // A flag report has no placement to store, so the test has to look at full before it reads
    // shadow, lighting or the vectors.
    void SendPartFlag(int32_t index, uint8_t visible) override {
        reports.push_back({false, index, visible, 0, 0.0, {}, {}, {}, {}});
    }
    void SendSoundState(const ReceivedSoundState&) override {}
    std::vector<Report> reports;
};

// Keeps the placements it is given; refuses them while full is set.
class PlacementLog final : public DrawRecorder {
public:
    struct Entry {
        Matrix world;
        int32_t recordNumber = 0;
        uint8_t flag = 0;
    };
    bool RecordFrameHeader(const Matrix&, double) override { return !full; }
    bool RecordMesh(const Matrix& world, int32_t recordNumber, uint8_t flag) override {
        // A refused placement leaves no entry, so the size of entries counts the accepted ones.
        if (full) return false;
        entries.push_back({world, recordNumber, flag});
        return true;
    }
    bool full = false;
    std::vector<Entry> entries;
};

class Object3DDrawTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The order fixes the indices used in TearDown: 0 HighLights, 1 Reflections, 2
        // Transparency, 3 LowDetail, 4 Shadows. The two lists must change together.
        saved_ = {HighLights, Reflections, Transparency, LowDetail, Shadows};
        HighLights = Reflections = Transparency = Shadows = 1;
        LowDetail = 0;
        ZoomWindowPass = 0.0;
        ViewMatrix = MatrixIdentity();
        CameraPosition = {};
        RecordingState = 0;
        CurrentRecording = nullptr;
        // Kept before the double replaces it. The double dies with the fixture, so without the
        // restore in TearDown the global would point at a destroyed object.
        previousSender_ = MultiplayerClient;
        MultiplayerClient = &sender;
        scene = std::make_unique<Scene>(folder.File("none.sce"));
        scene->MakeCurrent();
        BackgroundTexture = device.CreateTexture(2, 2, 1, TextureFormat::A8R8G8B8);
        // The device scene stays open for the whole test, so a test can call Render or DrawGrid
        // directly; TearDown closes it.
        device.BeginScene();
    }
    void TearDown() override {
        device.EndScene();
        // The global texture came from this fixture's device, which is destroyed after TearDown,
        // so it is let go while the device still exists.
        BackgroundTexture.reset();
        scene.reset();
        MultiplayerClient = previousSender_;
        CurrentRecording = nullptr;
        RecordingState = 0;
        ViewMatrix = MatrixIdentity();
        CameraPosition = {};
        ZoomWindowPass = 0.0;
        HighLights = saved_[0];
        Reflections = saved_[1];
        Transparency = saved_[2];
        LowDetail = saved_[3];
        Shadows = saved_[4];
        SceneTest::TearDown();
    }

    // Placement keys are expressions, not numbers, so a test gives them as text: Key("2") is a
    // line that evaluates to 2.
    static std::unique_ptr<MathLine> Key(const std::string& text) { return std::make_unique<MathLine>(text); }

    // A one-triangle part with the given normal on every vertex.
    Object3DMesh TrianglePartWithNormal(const Vector3& normal = {0.0f, 0.0f, -1.0f}) {
        Object3DMesh part;
        // The winding agrees with the default normal: the edges (0, 1, 0) and (1, 0, 0) from the
        // first vertex have the cross product (0, 0, -1).
        part.Vertices = {{{0, 0, 0}, normal, 0.0f, 0.0f}, {{0, 1, 0}, normal, 0.0f, 1.0f}, {{1, 0, 0}, normal, 1.0f, 0.0f}};
        part.Indices = {0, 1, 2};
        return part;
    }
    // Makes the part's buffers (and its texture from a picture when textured).
    void MakeResources(Object3DMesh& part) {
        // The picture is written and its name stored first, so that it is on disk when the device
        // objects are made.
        if (part.HasTexture) part.TextureName = WritePicture("skin.bmp");
        part.CreateDeviceObjects(device);
    }
    Object3D MeshObject(std::vector<Object3DMesh> parts) {
        Object3D object;
        object.Kind = Object3DKind::Mesh3D;
        for (Object3DMesh& part : parts) {
            // Buffers are made before the part is moved into the object; after the move the local
            // part must not be used.
            MakeResources(part);
            object.Parts.push_back(std::move(part));
        }
        return object;
    }
    Object3D GridObject(int32_t kind, int32_t mode) {
        Object3D object;
        object.Kind = kind;
        object.TransparencyMode = mode;
        // Needs Kind, which decides where the grid's corners lie, and must come before the
        // buffers, because it sets the counts they are sized from. With 4 vertices of 24 bytes and
        // 6 indices of 2 bytes the buffers take 96 and 12 bytes.
        object.BuildGrid();
        object.GridVertexBuffer = device.CreateVertexBuffer(object.GridVertexCount * sizeof(GridVertex), kGridVertexFvf);
        object.GridIndexBuffer = device.CreateIndexBuffer(object.GridIndexCount * 2, IndexFormat::Index16);
        object.GridTexture = device.CreateTexture(2, 2, 1, TextureFormat::A8R8G8B8);
        return object;
    }
    Object3D ShapeObject() {
        Object3D object;
        object.Kind = Object3DKind::Box;
        object.CreateDeviceObjects(device);
        return object;
    }

    // The draws that read the buffer (a part's or a grid's vertices).
    std::vector<DrawRecord> DrawsOf(const VertexBufferPtr& buffer) const {
        std::vector<DrawRecord> found;
        // The order of the log is kept, so the first element is the earliest draw. A null buffer
        // matches nothing and gives an empty list.
        for (const DrawRecord& draw : device.Draws())
            if (buffer && draw.vertexBufferId == buffer->Id()) found.push_back(draw);
        return found;
    }

    // The flat shadows drawn of the object's parts (joined, one draw a pass).
    std::vector<DrawRecord> ShadowDrawsOf(const Object3D& object) const {
        std::vector<DrawRecord> found;
        // Shadows are matched by the joined vertex buffers, not by those of the parts; a joined
        // shadow without a buffer is passed over.
        for (const DrawRecord& draw : device.Draws())
            for (const JoinedShadow& joined : object.JoinedShadows)
                if (joined.vertices && draw.vertexBufferId == joined.vertices->Id()) found.push_back(draw);
        return found;
    }

    // Declared before sender and scene, so it is destroyed after them.
    RecordingDevice device;
    PartReportLog sender;
    std::unique_ptr<Scene> scene;

private:
    std::array<uint8_t, 5> saved_{};
    PlayerStateSender* previousSender_ = nullptr;
};

// The tolerance is absolute and applies to one axis at a time. EXPECT lets the other axes be
// checked after one has failed.
inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
