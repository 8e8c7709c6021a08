// The scene's frame drawing on the recording device: fill mode, the cameras, the order of
// clear, frame header, passes and texts, the zoom inset, the render list's order and the
// status line. The models carry probe objects that draw one triangle each and note how
// they were asked to draw.

#include "model/model_object3d.h"
#include "platform/render/recording_device.h"
#include "scene/frame_device_states.h"
#include "scene/object3d.h"
#include "scene/render_list.h"
#include "scene/screen_text.h"
#include "tests/scene/runtime/scene_fixture.h"

#include <algorithm>
#include <cstring>

namespace {

// How a probe was drawn.
struct ProbeVisit {
    std::string name;
    uint8_t pass = 0;
    uint8_t fogOff = 0;
    double zoomPass = -1.0;
    const ExpressionInstance* current = nullptr;
    uint8_t shadows = 0;  // the flat-shadow setting while it was drawn
};

// A 3D object that draws one triangle from a buffer of its own (so each draw tells which
// probe made it) and notes each call.
class Probe final : public ModelObject3D {
public:
    Probe(std::string name, std::vector<ProbeVisit>& visits) : name_(std::move(name)), visits_(visits) {}
    int CreateDeviceObjects(Device&) override { return 0; }
    int ReleaseDeviceObjects() override {
        buffer_.reset();
        return 0;
    }
    int32_t PartIndex() const override { return 0; }
    void Render(Device* device, const Matrix&, uint8_t pass, uint8_t fogOff, const PartState*, bool) override {
        visits_.push_back({name_, pass, fogOff, ZoomWindowPass, CurrentModelInstance, Shadows});
        if (!buffer_) buffer_ = device->CreateVertexBuffer(3 * 12, Fvf::Xyz);
        device->SetVertexFormat(Fvf::Xyz);
        device->SetStreamSource(buffer_, 12);
        device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    }
    uint32_t BufferId() const { return buffer_ ? buffer_->Id() : 0; }

private:
    std::string name_;
    std::vector<ProbeVisit>& visits_;
    VertexBufferPtr buffer_;
};

// The frame headers written, with the number of draws made before each.
class HeaderRecorder final : public DrawRecorder {
public:
    explicit HeaderRecorder(const RecordingDevice& device) : device_(device) {}
    bool RecordFrameHeader(const Matrix& viewMatrix, double clockSeconds) override {
        headers.push_back({viewMatrix, clockSeconds, device_.Draws().size()});
        return accept;
    }
    bool RecordMesh(const Matrix&, int32_t, uint8_t) override { return true; }

    struct Header {
        Matrix view;
        double clock;
        size_t drawsBefore;
    };
    std::vector<Header> headers;
    bool accept = true;

private:
    const RecordingDevice& device_;
};

// The view on another participant: looks at a fixed point and shows a given instance.
class FixedPlayerView final : public FollowedPlayerView {
public:
    Vector3 ViewedPosition() override { return position; }
    std::string StatusText() override { return status; }
    ModelSpawn* CurrentState() override { return instance; }
    Vector3 position;
    std::string status = "Status:Looking at Player Bob";
    ModelSpawn* instance = nullptr;
};

const Vector3 kUp{0, 1, 0};

void ExpectMatrixNear(const Matrix& actual, const Matrix& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-4f) << r << "," << c;
}

bool SameViewport(const Viewport& a, const Viewport& b) {
    return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}

class SceneRenderTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        RenderMode = 4;
        ViewMode = 1;
        MainViewport = {0, 0, 640, 480, 0.0f, 1.0f};
        ZoomViewport = {426, 0, 213, 160, 0.0f, 1.0f};
        device.SetViewport(MainViewport);
        // The projection of a frame (the default field of view): the ground viewer's camera
        // rises where its near plane would reach into the ground, which the identity
        // projection's plane at the camera itself would do from a metre up.
        SetFrameDeviceStates(device, 0.75, 250.0, 6000.0);
        TextAreaHeight = 480;
        ConnectionStatus = 3;
        RecordingClock = 0.0;
        FrameDeltaSeconds = 0.0;
        ZoomWindowPass = 0.0;
        ViewMatrix = MatrixIdentity();
        CameraPosition = {};
        CurrentRecording = nullptr;
        ScreenFont = nullptr;
        ScreenDisplayText.clear();

        WriteModel("rock.3dm", "Rock");
        WriteModel("post.3dm", "Post");
        WriteModel("plane.3dm", "Plane");
        LoadScene(
            "[Main]\nShortTitle=Field\n[Models]\nRock\nPost\n[Rock]\nFileName=rock.3dm\n[Post]\nFileName=post.3dm\n"
            "[SpawnList]\nA\nB\n[A]\nModelName=Rock\nPositionX=5\n[B]\nModelName=Post\nPositionZ=8\n");
        scene->LoadMainModel("plane.3dm");
        ASSERT_NE(scene->mainInstance, nullptr);
        ASSERT_EQ(scene->instances.size(), 3u);
        rock = AddProbe(*scene->ModelInSlot(500), "rock");
        post = AddProbe(*scene->ModelInSlot(501), "post");
        plane = AddProbe(*scene->mainModel, "plane");
        scene->groundViewer = 1;
        scene->target = {0, 1, 0};
        scene->eye = {6, 1, 8};  // 10 m away
        scene->backgroundColour = 0x00405060;
        scene->zoomBackgroundColour = 0;
        scene->fogOff = 0;
    }
    void TearDown() override {
        CurrentRecording = nullptr;
        FollowParticipant = 0;
        SceneTest::TearDown();
    }

    Probe* AddProbe(Model& model, const std::string& name) {
        auto probe = std::make_unique<Probe>(name, visits);
        Probe* raw = probe.get();
        model.Objects3D.push_back(std::move(probe));
        return raw;
    }
    void Render() {
        device.ClearLog();
        visits.clear();
        scene->Render(device);
    }
    // Index of the first log line that starts with prefix (the log's size when none does).
    size_t FirstCall(const std::string& prefix) const {
        const auto& log = device.Log();
        auto it = std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        return static_cast<size_t>(it - log.begin());
    }
    std::vector<std::string> VisitNames(double zoomPass) const {
        std::vector<std::string> names;
        for (const ProbeVisit& v : visits)
            if (v.zoomPass == zoomPass) names.push_back(v.name + std::to_string(v.pass));
        return names;
    }

    RecordingDevice device{640, 480};
    std::vector<ProbeVisit> visits;
    Probe* rock = nullptr;
    Probe* post = nullptr;
    Probe* plane = nullptr;
};

TEST_F(SceneRenderTest, FillAndShadeModeFollowTheRenderMode) {
    const struct {
        int32_t mode;
        uint32_t fill;
        uint32_t shade;  // 0: left as it was
    } cases[] = {
        {1, FillMode::Point, 0},          {2, FillMode::Wireframe, 0},      {3, FillMode::Solid, ShadeMode::Flat},
        {4, FillMode::Solid, ShadeMode::Gouraud}, {0, FillMode::Solid, ShadeMode::Gouraud},
        {7, FillMode::Solid, ShadeMode::Gouraud}, {-1, FillMode::Solid, ShadeMode::Gouraud},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Start from the opposite shading, so that a mode that sets none shows it.
        device.SetRenderState(RenderState::ShadeMode, ShadeMode::Flat);
        RenderMode = c.mode;
        Render();
        ASSERT_FALSE(device.Draws().empty());
        for (const DrawRecord& draw : device.Draws()) {
            EXPECT_EQ(draw.RenderStateValue(RenderState::FillMode), c.fill);
            EXPECT_EQ(draw.RenderStateValue(RenderState::ShadeMode), c.shade ? c.shade : ShadeMode::Flat);
        }
    }
}

TEST_F(SceneRenderTest, OneFrameClearsBeginsDrawsBothPassesAndEnds) {
    device.SetTexture(0, device.CreateTexture(4, 4, 1, TextureFormat::A8R8G8B8));
    device.SetRenderState(RenderState::FogEnable, 1);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    scene->fogOff = 1;
    Render();

    ASSERT_EQ(device.Clears().size(), 1u);
    EXPECT_EQ(device.Clears()[0].flags, ClearFlags::Target | ClearFlags::ZBuffer);
    EXPECT_EQ(device.Clears()[0].color, 0x00405060u);
    EXPECT_EQ(device.Clears()[0].z, 1.0f);
    const size_t view = FirstCall("SetTransform View"), clear = FirstCall("Clear"), begin = FirstCall("BeginScene"),
                 draw = FirstCall("DrawPrimitive"), end = FirstCall("EndScene");
    EXPECT_LT(view, clear);
    EXPECT_LT(clear, begin);
    EXPECT_LT(begin, draw);
    EXPECT_LT(draw, end);
    EXPECT_EQ(end, device.Log().size() - 1) << "nothing after the scene without a zoom window";
    EXPECT_EQ(device.CountCalls("BeginScene"), 1u);

    // Pass 0 over the instances in list order, then pass 1; each instance current while drawn.
    EXPECT_EQ(VisitNames(0.0), (std::vector<std::string>{"rock0", "post0", "plane0", "rock1", "post1", "plane1"}));
    const std::vector<ModelSpawn*> all = Instances();
    for (size_t i = 0; i < visits.size(); ++i) {
        EXPECT_EQ(visits[i].current, all[i % 3]) << i;
        EXPECT_EQ(visits[i].fogOff, 1);
    }
    // The drawing states of the frame.
    for (const DrawRecord& d : device.Draws()) {
        EXPECT_EQ(d.RenderStateValue(RenderState::SpecularEnable), 1u);
        EXPECT_EQ(d.RenderStateValue(RenderState::EdgeAntialias), 1u);
        EXPECT_EQ(d.RenderStateValue(RenderState::MultisampleAntialias), 1u);
        EXPECT_EQ(d.RenderStateValue(RenderState::FogEnable), 0u);
        EXPECT_EQ(d.RenderStateValue(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(d.RenderStateValue(RenderState::ZEnable), 1u);
        EXPECT_EQ(d.textureIds[0], 0u);
        ExpectMatrixNear(d.state.Transform(TransformState::View), ViewMatrix);
    }
    EXPECT_EQ(ZoomWindowPass, 0.0);
}

TEST_F(SceneRenderTest, TheGroundViewerCamera) {
    const struct {
        const char* what;
        int32_t viewMode;
        Vector3 eye;
        Vector3 camera;
    } cases[] = {
        // Auto zoom: never farther than MaxEyeDist (15) from the model, on the line to the eye.
        {"auto zoom, 50 m level", 1, {30, 1, 40}, {9, 1, 12}},
        {"auto zoom, 50 m above", 1, {0, 31, 40}, {0, 10, 12}},
        {"auto zoom, 10 m", 1, {6, 1, 8}, {6, 1, 8}},
        {"auto zoom, 15 m", 1, {9, 1, 12}, {9, 1, 12}},
        // Any other view mode: at the eye.
        {"zoom window, 50 m", 2, {30, 1, 40}, {30, 1, 40}},
        {"mode 0, 50 m", 0, {30, 1, 40}, {30, 1, 40}},
    };
    ZoomActiveDistanceDefault = 15.0;
    PlayerZoomActiveDistance = 1000.0;  // no inset
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewMode = c.viewMode;
        scene->eye = c.eye;
        Render();
        ExpectNear(CameraPosition, c.camera, 1e-3f);
        ExpectMatrixNear(ViewMatrix, MatrixLookAtLH(c.camera, scene->target, kUp));
        ExpectMatrixNear(device.GetTransform(TransformState::View), ViewMatrix);
        EXPECT_EQ(scene->eye, c.eye) << "the eye itself stays";
    }
}

// After a crash far from the pilot the eye circles the wreck lying on the ground from
// hundreds of metres at the pilot's height; the auto-zoom camera stands 15 m from the wreck
// on the line to the eye, which there runs a few centimetres over the ground. The picture's
// lowest rows must still show ground: the near plane's bottom edge (where the projection
// starts to draw) stays above the ground, so the ground under the camera lies beyond it and
// is drawn, not clipped away.
TEST_F(SceneRenderTest, TheAutoZoomCameraOverAFarWreckStandsHighEnoughToSeeTheGroundBelow) {
    SetFrameDeviceStates(device, 0.75, 250.0, 6000.0);
    Matrix viewProjectionToWorld;
    ZoomActiveDistanceDefault = 15.0;
    PlayerZoomActiveDistance = 1000.0;  // no inset
    scene->target = {0, 0, 970};  // the wreck's centre on the ground
    const struct {
        const char* what;
        int32_t viewMode;
        Vector3 eye;
    } cases[] = {
        {"auto zoom, 400 m out at 1.5 m", 1, {400, 1.5f, 970}},
        {"auto zoom, 550 m out at 1.5 m", 1, {-330, 1.5f, 530}},
        {"auto zoom, 700 m out at 1.5 m", 1, {420, 1.5f, 1530}},
        {"auto zoom, 880 m out at 1.53 m", 1, {844, 1.53f, 1195}},
        {"zoom window, 700 m out at 1.5 m", 2, {420, 1.5f, 1530}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewMode = c.viewMode;
        scene->eye = c.eye;
        Render();
        ASSERT_TRUE(MatrixInverse(ViewMatrix * device.GetTransform(TransformState::Projection), viewProjectionToWorld));
        // The bottom corners and middle of the near plane (depth 0 in the projection).
        for (const float x : {-1.0f, 0.0f, 1.0f}) {
            const Vector3 nearEdge = Vec3TransformCoord({x, -1.0f, 0.0f}, viewProjectionToWorld);
            EXPECT_GT(nearEdge.y, 0.0f) << "the near plane's bottom edge at x " << x << " lies under the ground";
        }
        EXPECT_GE(CameraPosition.y, kMinimumEyeHeight);
        // Still 15 m from the wreck, on its line to the eye seen from above.
        if (c.viewMode == 1) {
            const Vector3 across = CameraPosition - scene->target;
            EXPECT_NEAR(Vec3Length(across), 15.0f, 0.01f);
            const Vector3 towardsEye = Vec3Normalize(Vector3{c.eye.x, 0, c.eye.z - 970});
            EXPECT_NEAR(Vec3Dot(Vec3Normalize(Vector3{across.x, 0, across.z}), towardsEye), 1.0f, 1e-5f);
        }
        EXPECT_EQ(scene->eye, c.eye) << "the eye itself stays";
    }
}

// Zoomed in as far as the keys go, the ground viewer's eye stands a metre from the point it
// looks at. On a wreck lying on the ground the eye keeps its lowest height and so looks
// steeply down, and the near plane's lower edge would reach into the ground: the camera is
// drawn from straight above the eye, just so high that the near plane's lowest corner keeps
// its clearance, looking the same way. A parked model's centre stands high enough for its
// camera to stay at the eye, and so does a camera farther out.
TEST_F(SceneRenderTest, TheGroundViewerZoomedInOnAWreckIsDrawnFromJustAboveTheEye) {
    SetFrameDeviceStates(device, 0.75, 250.0, 6000.0);
    const Matrix projection = device.GetTransform(TransformState::Projection);
    PlayerZoomActiveDistance = 1000.0;  // no inset
    ZoomActiveDistanceDefault = 40.0;
    const struct {
        const char* what;
        int32_t viewMode;
        Vector3 target, eye;
        bool raised;
    } cases[] = {
        {"auto zoom, a metre from a wreck", 1, {0, 0.05f, 0}, {0.968f, 0.3f, 0}, true},
        {"zoom window, a metre from a wreck", 2, {0, 0.05f, 0}, {0.6f, 0.3f, 0.77f}, true},
        {"auto zoom, a metre from a parked model", 1, {0, 0.206f, 0}, {-0.992f, 0.33f, 0}, false},
        {"auto zoom, 12 m from a parked model", 1, {0, 0.206f, 0}, {-12, 1.7f, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewMode = c.viewMode;
        scene->target = c.target;
        scene->eye = c.eye;
        Render();
        Matrix toWorld;
        ASSERT_TRUE(MatrixInverse(ViewMatrix * projection, toWorld));
        float lowest = 1e9f;
        for (const float x : {-1.0f, 1.0f})
            for (const float y : {-1.0f, 1.0f}) lowest = std::min(lowest, Vec3TransformCoord({x, y, 0.0f}, toWorld).y);
        const Vector3 lift{0, CameraPosition.y - c.eye.y, 0};
        if (c.raised) {
            EXPECT_NEAR(lowest, kNearPlaneGroundClearance, 1e-4f) << "the near plane's lowest corner";
            EXPECT_GT(lift.y, 0.0f);
            EXPECT_LT(lift.y, 0.1f);
        } else {
            EXPECT_GT(lowest, kNearPlaneGroundClearance);
            EXPECT_NEAR(lift.y, 0.0f, 1e-5f);
        }
        EXPECT_NEAR(CameraPosition.x, c.eye.x, 1e-5f);
        EXPECT_NEAR(CameraPosition.z, c.eye.z, 1e-5f);
        ExpectMatrixNear(ViewMatrix, MatrixLookAtLH(CameraPosition, c.target + lift, kUp));
        EXPECT_EQ(scene->eye, c.eye) << "the eye itself stays";
    }
}

TEST_F(SceneRenderTest, TheFollowedParticipantIsLookedAt) {
    FixedPlayerView view;
    view.position = {100, 1, 0};
    PlayerViews = &view;
    FollowParticipant = 1;
    scene->eye = {100, 1, 50};
    Render();
    ExpectNear(CameraPosition, {100, 1, 15}, 1e-3f);
    ExpectMatrixNear(ViewMatrix, MatrixLookAtLH({100, 1, 15}, view.position, kUp));
}

TEST_F(SceneRenderTest, TheModelViewUsesItsOwnEyeTargetAndUp) {
    scene->groundViewer = 0;
    scene->eye = {30, 1, 40};
    scene->viewEye = {1, 2, 3};
    scene->viewTarget = {1, 2, 13};
    scene->viewUp = {0.3f, 1, 0};
    ViewMode = 1;
    Render();
    EXPECT_EQ(CameraPosition, scene->viewEye);
    ExpectMatrixNear(ViewMatrix, MatrixLookAtLH(scene->viewEye, scene->viewTarget, scene->viewUp));
    // Never an inset from the model's own view.
    ViewMode = 2;
    Render();
    EXPECT_EQ(device.CountCalls("BeginScene"), 1u);
}

// A model's view whose eye stands beside the wheels, or on or in the ground after a crash, is
// drawn from straight above that eye, just so high that the near plane's lowest corner keeps
// its clearance above the ground: the ground under the camera lies beyond the near plane and
// reaches the picture's bottom. Where the view looks and how it is rolled stay. A view higher
// up is drawn from its eye.
TEST_F(SceneRenderTest, AModelViewAtTheGroundIsDrawnFromJustAboveIt) {
    SetFrameDeviceStates(device, 0.75, 250.0, 6000.0);
    scene->groundViewer = 0;
    const float parked = 8.0f * 0.017453292f, dived = 32.0f * 0.017453292f;
    const struct {
        const char* what;
        Vector3 eye, direction, up;
        bool raised;
    } cases[] = {
        {"beside a wheel, rolled by the parked pitch", {0.7f, 0.1f, 0.1f}, {-1, 0, 0}, {0, std::cos(parked), std::sin(parked)}, true},
        {"in the cockpit of a nose-in wreck", {0, 0.28f, 68}, {0, -std::sin(dived), std::cos(dived)}, {0, std::cos(dived), std::sin(dived)}, true},
        {"on the ground, level", {2, 0, 5}, {0, 0, 1}, kUp, true},
        {"half a metre in the ground", {2, -0.5f, 5}, {1, 0, 0}, kUp, true},
        {"chasing from above", {0, 0.8f, -3.5f}, {0, -0.2f, 1}, kUp, false},
        {"in the cockpit high up", {0, 50, 0}, {0, -0.7f, 0.7f}, kUp, false},
    };
    const Matrix projection = device.GetTransform(TransformState::Projection);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scene->viewEye = c.eye;
        scene->viewTarget = c.eye + c.direction;
        scene->viewUp = c.up;
        Render();
        Matrix toWorld;
        ASSERT_TRUE(MatrixInverse(ViewMatrix * projection, toWorld));
        float lowest = 1e9f;
        for (const float x : {-1.0f, 1.0f})
            for (const float y : {-1.0f, 1.0f}) lowest = std::min(lowest, Vec3TransformCoord({x, y, 0.0f}, toWorld).y);
        if (c.raised) {
            EXPECT_NEAR(lowest, kNearPlaneGroundClearance, 1e-4f) << "the near plane's lowest corner";
            EXPECT_GT(CameraPosition.y, c.eye.y);
        } else {
            EXPECT_GT(lowest, kNearPlaneGroundClearance);
            EXPECT_EQ(CameraPosition, c.eye);
        }
        EXPECT_EQ(CameraPosition.x, c.eye.x);
        EXPECT_EQ(CameraPosition.z, c.eye.z);
        ExpectMatrixNear(ViewMatrix, MatrixLookAtLH(CameraPosition, CameraPosition + c.direction, c.up));
        EXPECT_EQ(scene->viewEye, c.eye) << "the view's eye itself stays";
    }
}

TEST_F(SceneRenderTest, ADegenerateCameraKeepsThePreviousViewMatrix) {
    Render();
    const Matrix previous = ViewMatrix;
    const Vector3 eyes[] = {{0, 1, 0}, {0, 30, 0}, {0, -5, 0}};  // on the model, straight above, below
    for (const Vector3& eye : eyes) {
        scene->eye = eye;
        Render();
        ExpectMatrixNear(ViewMatrix, previous);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(ViewMatrix.m[r][c]));
    }
}

TEST_F(SceneRenderTest, TheZoomInsetOnlyInZoomWindowModeWithTheModelFarEnough) {
    PlayerZoomActiveDistance = 20.0;
    PlayerZoomViewDistance = 5.0;
    const struct {
        const char* what;
        int32_t viewMode;
        uint8_t groundViewer;
        Vector3 eye;
        bool inset;
    } cases[] = {
        {"zoom window, 50 m", 2, 1, {30, 1, 40}, true},
        {"zoom window, 10 m", 2, 1, {6, 1, 8}, false},
        {"zoom window, exactly 20 m", 2, 1, {12, 1, 16}, false},
        {"auto zoom, 50 m", 1, 1, {30, 1, 40}, false},
        {"model view, 50 m", 2, 0, {30, 1, 40}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewMode = c.viewMode;
        scene->groundViewer = c.groundViewer;
        scene->viewEye = {0, 5, -10};
        scene->viewTarget = {0, 1, 0};
        scene->viewUp = kUp;
        scene->eye = c.eye;
        Render();
        EXPECT_EQ(device.CountCalls("BeginScene"), c.inset ? 2u : 1u);
        EXPECT_EQ(device.CountCalls("EndScene"), c.inset ? 2u : 1u);
        EXPECT_EQ(ZoomWindowPass, c.inset ? 1.0 : 0.0);
        EXPECT_TRUE(SameViewport(device.GetViewport(), MainViewport));
    }
}

TEST_F(SceneRenderTest, TheInsetShowsOnlyTheFlownModelFromItsZoomDistance) {
    ViewMode = 2;
    PlayerZoomActiveDistance = 20.0;
    PlayerZoomViewDistance = 5.0;
    scene->eye = {30, 1, 40};
    Render();

    EXPECT_EQ(VisitNames(1.0), (std::vector<std::string>{"plane0", "plane1"}));
    const std::vector<ModelSpawn*> all = Instances();
    for (const ProbeVisit& v : visits)
        if (v.zoomPass == 1.0) {
            EXPECT_EQ(v.fogOff, 1) << "the inset is drawn without fog";
            EXPECT_EQ(v.current, scene->mainInstance);
        }
    // Its draws are in the zoom viewport from 5 m along the line to the eye; the main view's
    // are in the main viewport from the eye.
    const Vector3 insetCamera{3, 1, 4};
    size_t insetDraws = 0;
    for (const DrawRecord& d : device.Draws()) {
        if (SameViewport(d.state.viewport, ZoomViewport)) {
            ++insetDraws;
            EXPECT_EQ(d.vertexBufferId, plane->BufferId());
            ExpectMatrixNear(d.state.Transform(TransformState::View), MatrixLookAtLH(insetCamera, scene->target, kUp));
        } else {
            EXPECT_TRUE(SameViewport(d.state.viewport, MainViewport));
            ExpectMatrixNear(d.state.Transform(TransformState::View), MatrixLookAtLH(scene->eye, scene->target, kUp));
        }
    }
    EXPECT_EQ(insetDraws, 2u);
    ExpectNear(CameraPosition, insetCamera, 1e-3f);
    // The inset shows the model without the ground: no flat shadow there (it would float in
    // the sky); the main view keeps the setting.
    ASSERT_EQ(Shadows, 1);
    for (const ProbeVisit& v : visits) EXPECT_EQ(v.shadows, v.zoomPass == 1.0 ? 0 : 1) << v.name;
    EXPECT_EQ(Shadows, 1);
    // A zoom background colour of 0: the inset is drawn over the main view without a clear;
    // then its one-pixel frame, an edge at a time.
    auto expectFrame = [&](size_t first) {
        ASSERT_EQ(device.Clears().size(), first + 4);
        const Viewport& z = ZoomViewport;
        const Viewport edges[] = {{z.X, z.Y, z.Width, 1, 0, 1},
                                  {z.X, z.Y + z.Height - 1, z.Width, 1, 0, 1},
                                  {z.X, z.Y, 1, z.Height, 0, 1},
                                  {z.X + z.Width - 1, z.Y, 1, z.Height, 0, 1}};
        for (size_t i = 0; i < 4; ++i) {
            const auto& clear = device.Clears()[first + i];
            EXPECT_EQ(clear.color, kInsetBorderColour);
            EXPECT_EQ(clear.flags, ClearFlags::Target) << "the depth stays";
            EXPECT_TRUE(SameViewport(clear.viewport, edges[i])) << i;
        }
    };
    expectFrame(1);
    EXPECT_LT(FirstCall("SetViewport"), device.Log().size());
    EXPECT_TRUE(SameViewport(device.GetViewport(), MainViewport));

    scene->zoomBackgroundColour = 0x00102030;
    Render();
    ASSERT_GE(device.Clears().size(), 2u);
    EXPECT_EQ(device.Clears()[1].color, 0x00102030u);
    EXPECT_EQ(device.Clears()[1].flags, ClearFlags::Target | ClearFlags::ZBuffer);
    EXPECT_TRUE(SameViewport(device.Clears()[1].viewport, ZoomViewport));
    expectFrame(2);
}

TEST_F(SceneRenderTest, TheInsetShowsTheFollowedParticipantsAircraft) {
    FixedPlayerView view;
    view.position = {5, 1, 0};
    view.instance = Instances()[0];  // the rock stands in for the participant's aircraft
    PlayerViews = &view;
    FollowParticipant = 1;
    ViewMode = 2;
    PlayerZoomActiveDistance = 20.0;
    PlayerZoomViewDistance = 5.0;
    scene->eye = {5, 1, 50};
    Render();
    EXPECT_EQ(VisitNames(1.0), (std::vector<std::string>{"rock0", "rock1"}));
    ExpectNear(CameraPosition, {5, 1, 5}, 1e-3f);

    // A participant without an aircraft: an empty inset.
    view.instance = nullptr;
    Render();
    EXPECT_TRUE(VisitNames(1.0).empty());
    EXPECT_EQ(device.CountCalls("BeginScene"), 2u);
}

TEST_F(SceneRenderTest, TheFrameHeaderComesBeforeTheFirstDraw) {
    HeaderRecorder recorder(device);
    CurrentRecording = &recorder;
    ViewMode = 2;  // with an inset, which writes no header of its own
    PlayerZoomActiveDistance = 5.0;
    RecordingState = 1;
    RecordingClock = 2.0;
    FrameDeltaSeconds = 0.25;
    Render();
    ASSERT_EQ(recorder.headers.size(), 1u);
    EXPECT_EQ(recorder.headers[0].drawsBefore, 0u);
    EXPECT_DOUBLE_EQ(recorder.headers[0].clock, 2.25);
    EXPECT_DOUBLE_EQ(RecordingClock, 2.25);
    ExpectMatrixNear(recorder.headers[0].view, MatrixLookAtLH(scene->eye, scene->target, kUp));
    EXPECT_FALSE(device.Draws().empty());

    // Not recording: no header, the clock stands.
    RecordingState = 0;
    Render();
    EXPECT_EQ(recorder.headers.size(), 1u);
    EXPECT_DOUBLE_EQ(RecordingClock, 2.25);

    // No recorder: the clock runs, nothing is written, no message.
    RecordingState = 1;
    CurrentRecording = nullptr;
    Render();
    EXPECT_DOUBLE_EQ(RecordingClock, 2.5);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SceneRenderTest, AHeaderThatCannotBeMadeStopsTheRecordingAndTheFrameGoesOn) {
    HeaderRecorder recorder(device);
    recorder.accept = false;
    CurrentRecording = &recorder;
    RecordingState = 1;
    Render();
    EXPECT_EQ(RecordingState, 0);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Please stop your Recording");
    EXPECT_EQ(messages.Messages()[0].title, "System Memory Overflow");
    EXPECT_EQ(device.Draws().size(), 6u);
    Render();
    EXPECT_EQ(recorder.headers.size(), 1u);
    EXPECT_EQ(messages.Count(), 1u);
}

TEST_F(SceneRenderTest, QueuedGridsAreDrawnFarthestFirstAfterBothPasses) {
    const uint8_t savedTransparency = Transparency;
    Transparency = 1;
    // A blended billboard on each model; two on the rock, at the same distance.
    auto billboard = [&](Model& model) {
        auto grid = std::make_unique<Object3D>();
        grid->Kind = Object3DKind::Billboard;
        grid->TransparencyMode = GridTransparency::Black;
        grid->BuildGrid();
        grid->GridVertexBuffer = device.CreateVertexBuffer(grid->GridVertexCount * sizeof(GridVertex), kGridVertexFvf);
        grid->GridIndexBuffer = device.CreateIndexBuffer(grid->GridIndexCount * 2, IndexFormat::Index16);
        grid->GridTexture = device.CreateTexture(2, 2, 1, TextureFormat::A8R8G8B8);
        const uint32_t id = grid->GridVertexBuffer->Id();
        model.Objects3D.push_back(std::move(grid));
        return id;
    };
    const uint32_t rockFirst = billboard(*scene->ModelInSlot(500));
    const uint32_t rockSecond = billboard(*scene->ModelInSlot(500));
    const uint32_t postGrid = billboard(*scene->ModelInSlot(501));
    const uint32_t planeGrid = billboard(*scene->mainModel);
    // From the eye (6, 1, 8): the plane at the origin is 10.0 m away, the rock at (5, 0, 0)
    // 8.1 m, the post at (0, 0, 8) 6.1 m.
    Render();
    std::vector<uint32_t> order;
    size_t lastProbeDraw = 0;
    for (size_t i = 0; i < device.Draws().size(); ++i) {
        const uint32_t id = device.Draws()[i].vertexBufferId;
        if (id == rockFirst || id == rockSecond || id == postGrid || id == planeGrid)
            order.push_back(id);
        else
            lastProbeDraw = i;
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{planeGrid, rockFirst, rockSecond, postGrid}));
    EXPECT_EQ(lastProbeDraw, 5u) << "the grids come after both passes";
    ASSERT_EQ(scene->renderList.size(), 4u);
    EXPECT_GE(scene->renderList[0].Distance, scene->renderList[1].Distance);

    // Without queued grids nothing more is drawn.
    for (int slot : {500, 501}) scene->ModelInSlot(slot)->Objects3D.resize(1);
    scene->mainModel->Objects3D.resize(1);
    Render();
    EXPECT_TRUE(scene->renderList.empty());
    EXPECT_EQ(device.Draws().size(), 6u);
    Transparency = savedTransparency;
}

TEST_F(SceneRenderTest, InstancesOfOneModelInARowDrawTheirMeshesPartByPart) {
    // A two-part mesh on the rock; two more rocks at the end of the list, after the post
    // and the plane.
    auto mesh = std::make_unique<Object3D>();
    mesh->Kind = Object3DKind::Mesh3D;
    for (int i = 0; i < 2; ++i) {
        Object3DMesh part;
        part.Vertices = {{{0, 0, 0}, {0, 0, -1}, 0, 0}, {{0, 1, 0}, {0, 0, -1}, 0, 1}, {{1, 0, 0}, {0, 0, -1}, 1, 0}};
        part.Indices = {0, 1, 2};
        part.CreateDeviceObjects(device);
        mesh->Parts.push_back(std::move(part));
    }
    const uint32_t first = mesh->Parts[0].VertexBuffer->Id(), second = mesh->Parts[1].VertexBuffer->Id();
    Model& rockModel = *scene->ModelInSlot(500);
    rockModel.Objects3D.push_back(std::move(mesh));
    for (float x : {20.0f, 30.0f}) ASSERT_NE(scene->SpawnModel(&rockModel, {x, 0, 0}, {}, {}, {}, false), nullptr);

    Render();
    std::vector<std::pair<uint32_t, float>> order;  // part buffer, x of the instance
    for (const DrawRecord& draw : device.Draws())
        if (draw.vertexBufferId == first || draw.vertexBufferId == second)
            order.emplace_back(draw.vertexBufferId, draw.World().m[3][0]);
    // The first rock alone in its row; the two at the end share each part's draws.
    EXPECT_EQ(order, (std::vector<std::pair<uint32_t, float>>{
                         {first, 5.0f}, {second, 5.0f}, {first, 20.0f}, {first, 30.0f}, {second, 20.0f}, {second, 30.0f}}));
    ASSERT_EQ(visits.size(), 10u);
    EXPECT_EQ(visits[3].name, "rock") << "the probes of the spawned rocks are still visited in list order";
    EXPECT_FALSE(scene->meshBatch.IsOpen()) << "closed after the opaque pass";
}

TEST(RenderList, FarthestFirstAndStableForEqualDistances) {
    // The targets only tell the entries apart; sorting never looks at them.
    Object3D* const a = reinterpret_cast<Object3D*>(0x10);
    Object3D* const b = reinterpret_cast<Object3D*>(0x20);
    Object3D* const c = reinterpret_cast<Object3D*>(0x30);
    Object3D* const d = reinterpret_cast<Object3D*>(0x40);
    Object3D* const e = reinterpret_cast<Object3D*>(0x50);
    const struct {
        std::vector<std::pair<Object3D*, double>> queued;
        std::vector<Object3D*> sorted;
    } cases[] = {
        {{}, {}},
        {{{a, 3}}, {a}},
        {{{a, 5}, {b, 20}, {c, 5}, {d, 10}, {e, 20}}, {b, e, d, a, c}},
        {{{a, 7}, {b, 7}, {c, 7}}, {a, b, c}},
        {{{a, 1}, {b, 2}, {c, 3}}, {c, b, a}},
    };
    for (const auto& test : cases) {
        std::vector<RenderEntry> list;
        for (const auto& [target, distance] : test.queued) list.emplace_back(target, distance, MatrixIdentity(), 0);
        SortRenderList(list);
        std::vector<Object3D*> order;
        for (const RenderEntry& entry : list) order.push_back(entry.Target);
        EXPECT_EQ(order, test.sorted);
    }
}

class StatusLineTest : public SceneTest {
protected:
    void TearDown() override {
        FollowParticipant = 0;
        ConnectionStatus = 3;
        RecordingClock = 0.0;
        SceneTest::TearDown();
    }
};

TEST_F(StatusLineTest, TheTextFollowsTheConnectionAndTheRecording) {
    FixedPlayerView view;
    const struct {
        int32_t connection;
        int32_t recording;
        double clock;
        bool following;
        const char* text;
    } cases[] = {
        {0, 0, 0, false, "Connecting to Skyfair Server..."},
        {1, 0, 0, false, "Failed to Connect - Retrying every 3 Minutes..."},
        {2, 0, 0, false, "Connected - Initializing..."},
        // A running recording shows, whatever the connection state.
        {2, 1, 12.9, false, "Status:Normal - Recording Mode (12 secs)"},
        {0, 1, 12.9, false, "Status:Normal - Recording Mode (12 secs)"},
        {1, 1, 2.0, false, "Status:Normal - Recording Mode (2 secs)"},
        {0, 2, 12.9, false, "Connecting to Skyfair Server..."},
        {3, 0, 12.9, false, "Status:Normal"},
        {3, 1, 12.9, false, "Status:Normal - Recording Mode (12 secs)"},
        {3, 2, 12.9, false, "Status:Normal"},
        {7, 1, 0.4, false, "Status:Normal - Recording Mode (0 secs)"},
        {-1, 1, 3600.0, false, "Status:Normal - Recording Mode (3600 secs)"},
        {3, 1, 1e12, false, "Status:Normal - Recording Mode (2147483647 secs)"},
        {3, 1, std::nan(""), false, "Status:Normal - Recording Mode (0 secs)"},
        {3, 0, 0, true, "Status:Looking at Player Bob"},
        {3, 1, 61.5, true, "Status:Looking at Player Bob - Recording Mode (61 secs)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ConnectionStatus = c.connection;
        RecordingState = c.recording;
        RecordingClock = c.clock;
        FollowParticipant = c.following ? 1 : 0;
        PlayerViews = &view;
        EXPECT_EQ(StatusLineText(), c.text);
    }
    // A crash message shows whatever the connection state, with a running recording's
    // seconds; back at "Status:Normal" the connection's text returns.
    FollowParticipant = 0;
    const std::string crash = "Status:Collision-Nose-over - Press F12 to Reload";
    StatusText = crash;
    for (int32_t connection : {0, 1, 2, 3}) {
        SCOPED_TRACE(connection);
        ConnectionStatus = connection;
        RecordingState = 0;
        EXPECT_EQ(StatusLineText(), crash);
        RecordingState = 1;
        RecordingClock = 4.2;
        EXPECT_EQ(StatusLineText(), crash + " - Recording Mode (4 secs)");
    }
    StatusText = "Status:Normal";
    RecordingState = 0;
    ConnectionStatus = 1;
    EXPECT_EQ(StatusLineText(), "Failed to Connect - Retrying every 3 Minutes...");
    // Following set without views on the players: the own status.
    PlayerViews = nullptr;
    FollowParticipant = 1;
    ConnectionStatus = 3;
    RecordingState = 0;
    EXPECT_EQ(StatusLineText(), "Status:Normal");
}

TEST_F(StatusLineTest, LongTextsAreCutTo511Characters) {
    ConnectionStatus = 3;
    RecordingClock = 5.0;
    const struct {
        size_t length;
        int32_t recording;
        size_t expected;
    } cases[] = {{511, 0, 511}, {512, 0, 511}, {5000, 0, 511}, {500, 1, 511}, {480, 1, 480 + 26}, {100, 0, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        StatusText = std::string(c.length, 'x');
        RecordingState = c.recording;
        const std::string text = StatusLineText();
        EXPECT_EQ(text.size(), c.expected);
        EXPECT_EQ(text.substr(0, std::min<size_t>(c.length, 511)), std::string(std::min<size_t>(c.length, 511), 'x'));
    }
    EXPECT_EQ(CutScreenText(std::string(600, 'y')), std::string(511, 'y'));
    EXPECT_EQ(CutScreenText("short"), "short");
}

}  // namespace
