// The ground viewer's camera in the frame step: the camera keys, the key pulse of the
// menu commands, the automatic orbit, the crash examination, the lowest eye height and
// the sound listener; and the launch hold.

#include "platform/window/key_map.h"
#include "tests/scene/runtime/scene_fixture.h"

#include <limits>
#include <numbers>

namespace {

class RecordingListener final : public Listener3D {
public:
    void SetOrientation(const Vector3& f, const Vector3& t) override {
        front = f;
        top = t;
        calls.push_back("orientation");
    }
    void SetPosition(const Vector3& p) override {
        position = p;
        calls.push_back("position");
    }
    void SetVelocity(const Vector3& v) override {
        velocity = v;
        calls.push_back("velocity");
    }
    void CommitDeferredSettings() override { calls.push_back("commit"); }
    Vector3 front, top, position, velocity;
    std::vector<std::string> calls;
};

class FakeRecorder final : public ListenerRecorder {
public:
    bool RecordListener(const Vector3&, const Vector3& position, const Vector3&) override {
        positions.push_back(position);
        return accept;
    }
    bool accept = true;
    std::vector<Vector3> positions;
};

constexpr double kStep = 1.0 / 60.0;

class SceneCameraTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        LoadScene("[Viewer]\nPositionX=-12\nPositionY=1.7\n");
    }
    // Eye and target for a test; the listener starts at the eye.
    void Place(const Vector3& eye, const Vector3& target) {
        scene->eye = eye;
        scene->target = target;
        ListenerLastEye = eye;
        ListenerLastEyeSet = 1;
    }
    void Steps(int count, double dt = kStep) {
        for (int i = 0; i < count; ++i) scene->FrameMove(dt);
    }
    float Distance() const { return Vec3Length(scene->eye - scene->target); }
};

// Each step of Zoom In brings the eye to 0.9 of its distance along its line to the point looked
// at, but never nearer than kNearestEyeDistance, which keeps that point beyond the near plane.
// Held on a model parked on the ground (its centre 0.2 m up) from the pilot's place, the eye
// stops there, above its lowest height; an eye nearer than that is brought out to it.
TEST_F(SceneCameraTest, ZoomInIsNinetyPercentAStepDownToTheNearestEyeDistance) {
    ASSERT_GT(kNearestEyeDistance, 1.5 * kNearPlaneDistance);
    const Vector3 parked{0, 0.206f, 0};
    const struct {
        const char* what;
        Vector3 eye, target;
        int steps;
        double distance;
    } cases[] = {
        {"one step from 10 m", {10, 5, 0}, {0, 5, 0}, 1, 9.0},
        {"ten steps from 10 m", {10, 5, 0}, {0, 5, 0}, 10, 10 * std::pow(0.9, 10)},
        {"one step from 5 m out and up", {3, 9, 0}, {0, 5, 0}, 1, 4.5},
        {"one step from 1.2 m", {0, 5, 1.2f}, {0, 5, 0}, 1, 1.08},
        {"one step from 1.05 m", {0, 5, 1.05f}, {0, 5, 0}, 1, kNearestEyeDistance},
        {"held from 10 m", {10, 5, 0}, {0, 5, 0}, 200, kNearestEyeDistance},
        {"held on a parked model from the pilot's place", {-12, 1.7f, 0}, parked, 60, kNearestEyeDistance},
        {"one step from 0.5 m", {0.3f, 5.4f, 0}, {0, 5, 0}, 1, kNearestEyeDistance},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(c.eye, c.target);
        CameraState = 0;
        KeyStates[vk::F(4)] = 2;
        Steps(c.steps);
        KeyStates[vk::F(4)] = 0;
        EXPECT_NEAR(Distance(), c.distance, 1e-4);
        ExpectNear(Vec3Normalize(scene->eye - c.target), Vec3Normalize(c.eye - c.target), 1e-4f);
        EXPECT_GE(scene->eye.y, kMinimumEyeHeight);
        EXPECT_EQ(CameraState, 3);
    }
}

// Each step of Zoom Out takes the eye to 1/0.9 of its distance along its line, but no
// farther than the flown model's MaxEyeDist (ZoomActiveDistanceDefault), kept within
// kNearestEyeDistance and kFarthestZoomOutDistance; an eye farther out already stays.
TEST_F(SceneCameraTest, ZoomOutStopsAtTheFlownModelsMaxEyeDist) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double maxEyeDist;
        float from;  // the eye's distance
        int steps;
        double distance;
    } cases[] = {
        {"one step from 10 m", 15.0, 10.0f, 1, 10.0 / 0.9},
        {"held from 10 m", 15.0, 10.0f, 100, 15.0},
        {"held 10 s from the pilot's place, MaxEyeDist 40", 40.0, 12.0f, 625, 40.0},
        {"one step from 300 m (the model flew away)", 40.0, 300.0f, 1, 300.0},
        {"held from 0.5 m, MaxEyeDist under a metre", 0.2, 0.5f, 20, kNearestEyeDistance},
        {"held from 0.5 m, MaxEyeDist 0", 0.0, 0.5f, 20, kNearestEyeDistance},
        {"held from 10 m, MaxEyeDist 1e30", 1e30, 10.0f, 1000, kFarthestZoomOutDistance},
        {"held from 10 m, MaxEyeDist not a number", nan, 10.0f, 1000, kFarthestZoomOutDistance},
    };
    const Vector3 target{0, 5, 0};
    const Vector3 along = Vec3Normalize(Vector3{3, 1, -2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZoomActiveDistanceDefault = c.maxEyeDist;
        Place(target + along * c.from, target);
        CameraState = 0;
        KeyStates[vk::F(5)] = 2;
        Steps(c.steps);
        KeyStates[vk::F(5)] = 0;
        ASSERT_TRUE(IsFinite(scene->eye));
        EXPECT_NEAR(Distance(), c.distance, 1e-4 * c.distance);
        ExpectNear(Vec3Normalize(scene->eye - target), along, 1e-4f);
        EXPECT_EQ(CameraState, 3);
    }
}

// After Zoom Out held to its end, Zoom In held for 3 s at 60 steps a second brings the eye
// back to its nearest.
TEST_F(SceneCameraTest, ZoomInUndoesAZoomOutHeldLongWithinSeconds) {
    ZoomActiveDistanceDefault = 40.0;
    Place({-12, 1.7f, 0}, {0, 0.2f, 0});
    KeyStates[vk::F(5)] = 2;
    Steps(625);
    KeyStates[vk::F(5)] = 0;
    KeyStates[vk::F(4)] = 2;
    Steps(180);
    EXPECT_NEAR(Distance(), kNearestEyeDistance, 1e-4);
}

TEST_F(SceneCameraTest, RotatingKeysTurnTheEyeAroundTheTargetAt120DegreesASecond) {
    const struct {
        int key;
        Vector3 eye;  // after three quarters of a second: 90 degrees
    } cases[] = {
        {vk::F(6), {0, 5, -10}},   // rotate left, height kept
        {vk::F(7), {0, 5, 10}},    // rotate right
        {vk::F(8), {0, 15, 0}},    // rotate up: over the target
    };
    for (const auto& c : cases) {
        Place({10, 5, 0}, {0, 5, 0});
        KeyStates[c.key] = 2;
        Steps(45);
        KeyStates[c.key] = 0;
        ExpectNear(scene->eye, c.eye, 2e-3f);
    }
}

TEST_F(SceneCameraTest, OrbitingAnElevatedEyeKeepsItsHeight) {
    Place({10, 8, 0}, {0, 5, 0});
    KeyStates[vk::F(6)] = 2;
    for (int i = 0; i < 90; ++i) {
        Steps(1);
        ASSERT_FLOAT_EQ(scene->eye.y, 8.0f) << i;
    }
}

TEST_F(SceneCameraTest, RotateDownStopsAtTheLowestEyeHeight) {
    Place({10, 1, 0}, {0, 0, 0});
    KeyStates[vk::F(9)] = 2;
    Steps(120);
    EXPECT_FLOAT_EQ(scene->eye.y, 0.3f);
    EXPECT_TRUE(IsFinite(scene->eye));
}

TEST_F(SceneCameraTest, AMenuCommandHoldsItsKeyForTenSteps) {
    Place({10, 5, 0}, {0, 5, 0});
    KeyStates[vk::F(4)] = 1;
    ViewKeyPulseFrames = 9;
    ViewKeyPulseActive = 1;
    Steps(10);
    EXPECT_EQ(KeyStates[vk::F(4)], 0);
    EXPECT_EQ(ViewKeyPulseActive, 0);
    Steps(5);
    EXPECT_NEAR(Distance(), 10 * std::pow(0.9, 10), 1e-4);
}

TEST_F(SceneCameraTest, AutomaticOrbitEndsWhenTheThrottleMoves) {
    Place({10, 5, 0}, {0, 5, 0});
    SetThrottle(0.2f);
    AutoOrbitPending = 1;
    Steps(450);  // 7.5 s at -12 degrees a second: 90 degrees to the right
    ExpectNear(scene->eye, {0, 5, 10}, 2e-2f);
    EXPECT_EQ(AutoOrbitPending, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(OrbitThrottleBaseline), 0.2f);
    SetThrottle(0.25f);  // within 0.07
    Steps(1);
    EXPECT_EQ(AutoOrbitPending, 1);
    SetThrottle(0.3f);
    Steps(1);
    EXPECT_EQ(AutoOrbitPending, 0);
    EXPECT_EQ(scene->eye, scene->viewerStart);
    EXPECT_EQ(OrbitThrottleBaseline, -1001.0);
}

TEST_F(SceneCameraTest, AutomaticOrbitEndsWhenTheModelMovesOrAKeyIsPressed) {
    Place({10, 5, 0}, {0, 5, 0});
    AutoOrbitPending = 1;
    scene->playerVelocity = {0, 3, 0.04f};  // climbing straight up does not count
    Steps(2);
    EXPECT_EQ(AutoOrbitPending, 1);
    scene->playerVelocity = {0, 0, -0.06f};
    Steps(1);
    EXPECT_EQ(AutoOrbitPending, 0);

    AutoOrbitPending = 1;
    scene->playerVelocity = {};
    KeyStates[vk::F(5)] = 2;
    Steps(1);
    EXPECT_EQ(AutoOrbitPending, 0);
    EXPECT_EQ(CameraState, 3);
}

// After a crash the eye zooms in on the wreck until it is nearer than the viewer stood from
// the flown model's start, then orbits at -12 degrees a second keeping its distance and
// height. A viewer that stood nearer than Zoom In can bring the eye (at a hand launch, or at
// the start itself) has its orbit begin where the zoom stops.
TEST_F(SceneCameraTest, ACrashIsExaminedByZoomingInThenOrbiting) {
    const struct {
        const char* what;
        Vector3 viewerStart;
        double orbitFrom, orbitTo;  // the eye's distance in the orbit (a little over the nearest
                                    // where the lowest eye height lifts it)
    } cases[] = {
        {"the viewer 12.1 m from the start", {-12, 1.7f, 0}, 10.0, 12.1},
        {"the viewer 0.85 m from the start", {-0.8f, 0.5f, 0}, kNearestEyeDistance, kNearestEyeDistance + 0.01},
        {"the viewer at the start", {0, 0.2f, 0}, kNearestEyeDistance, kNearestEyeDistance + 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scene->viewerStart = c.viewerStart;
        scene->mainStart = {0, 0.2f, 0};
        const Vector3 wreck{30, 0.1f, 40};
        Place({-30, 5, 0}, wreck);
        CameraState = 0;
        CrashLatched = 1;
        Steps(1);
        EXPECT_EQ(CameraState, 1);
        const float before = Distance();
        Steps(1);
        EXPECT_NEAR(Distance(), before * 0.9f, 1e-3);
        int steps = 0;
        while (CameraState == 1 && steps < 100) {
            Steps(1);
            ++steps;
        }
        ASSERT_EQ(CameraState, 2);
        const Vector3 orbitStart = scene->eye;
        const float distance = Distance();
        EXPECT_GE(distance, c.orbitFrom - 1e-4);
        EXPECT_LE(distance, c.orbitTo + 1e-4);
        // One second: 12 degrees around the wreck.
        Steps(60);
        EXPECT_EQ(CameraState, 2);
        EXPECT_NEAR(Distance(), distance, 0.01f * distance);
        EXPECT_FLOAT_EQ(scene->eye.y, orbitStart.y);
        const Vector3 a = orbitStart - wreck, b = scene->eye - wreck;
        const double turned = std::atan2(double {a.x} * b.z - double {a.z} * b.x, double {a.x} * b.x + double {a.z} * b.z);
        EXPECT_NEAR(turned * 180.0 / std::numbers::pi, 12.0, 0.5);
    }
    // A camera key makes the camera manual; it stays manual.
    KeyStates[vk::F(7)] = 2;
    Steps(1);
    KeyStates[vk::F(7)] = 0;
    Steps(5);
    EXPECT_EQ(CameraState, 3);
}

TEST_F(SceneCameraTest, WithoutCrashExaminationTheCameraStaysArmed) {
    Place({-30, 5, 0}, {0, 0, 0});
    CrashLatched = 1;
    CrashExamination = 0;
    Steps(5);
    EXPECT_EQ(CameraState, 0);
    EXPECT_EQ(scene->eye, (Vector3{-30, 5, 0}));
}

TEST_F(SceneCameraTest, AnEyeOnItsTargetNeverMakesANonFiniteCameraOrListener) {
    RecordingListener listener;
    SoundListener = &listener;
    Place({0, 2, 0}, {0, 2, 0});
    for (int key = 4; key <= 9; ++key) KeyStates[vk::F(key)] = 2;
    AutoOrbitPending = 1;
    CrashLatched = 1;
    for (int i = 0; i < 50; ++i) {
        scene->FrameMove(i % 2 ? kStep : 0.0);
        ASSERT_TRUE(IsFinite(scene->eye)) << i;
        ASSERT_TRUE(IsFinite(listener.front)) << i;
        ASSERT_TRUE(IsFinite(listener.velocity)) << i;
        ASSERT_TRUE(std::isfinite(CameraDistance)) << i;
    }
    // Before any direction was known the listener faces along +z.
    scene->eye = scene->target = {1, 1, 1};
    for (int& key : KeyStates) key = 0;
    Steps(1);
    EXPECT_TRUE(IsFinite(listener.front));
    EXPECT_NEAR(Vec3Length(listener.front), 1.0f, 1e-5f);
}

TEST_F(SceneCameraTest, TheListenerFollowsTheEyeEveryStep) {
    RecordingListener listener;
    SoundListener = &listener;
    Place({10, 5, 0}, {0, 5, 0});
    Steps(1);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"orientation", "position", "velocity", "commit"}));
    ExpectNear(listener.front, {-1, 0, 0});
    EXPECT_EQ(listener.top, (Vector3{0, 1, 0}));
    EXPECT_EQ(listener.position, (Vector3{10, 5, 0}));
    EXPECT_EQ(listener.velocity, (Vector3{}));
    KeyStates[vk::F(4)] = 2;
    Steps(1, 0.1);
    // One metre nearer in a tenth of a second, times the listener factor 10.
    ExpectNear(listener.velocity, {-100, 0, 0}, 1e-2f);
    EXPECT_EQ(ListenerLastEye, scene->eye);
}

TEST_F(SceneCameraTest, TheFirstStepOfTheRunStartsTheListenerAtTheEye) {
    RecordingListener listener;
    SoundListener = &listener;
    ListenerLastEyeSet = 0;
    ListenerLastEye = {1000, 1000, 1000};
    scene->eye = {10, 5, 0};
    Steps(1);
    EXPECT_EQ(listener.velocity, (Vector3{}));
    EXPECT_EQ(ListenerLastEyeSet, 1);
}

TEST_F(SceneCameraTest, ARecordingGetsTheListenerAndStopsWhenAnEntryCannotBeMade) {
    FakeRecorder recorder;
    CurrentListenerRecorder = &recorder;
    Place({10, 5, 0}, {0, 5, 0});
    Steps(2);
    EXPECT_TRUE(recorder.positions.empty());  // not recording
    RecordingState = 1;
    Steps(2);
    EXPECT_EQ(recorder.positions.size(), 2u);
    recorder.accept = false;
    Steps(1);
    EXPECT_EQ(RecordingState, 0);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Please stop your Recording");
    EXPECT_EQ(messages.Messages()[0].title, "System Memory Overflow");
}

TEST_F(SceneCameraTest, TheFollowedPlayerIsTheCentreOfTheCameraKeys) {
    struct View final : FollowedPlayerView {
        Vector3 ViewedPosition() override { return {100, 5, 0}; }
        std::string StatusText() override { return {}; }
        ModelSpawn* CurrentState() override { return nullptr; }
    } view;
    PlayerViews = &view;
    FollowParticipant = 1;
    Place({110, 5, 0}, {0, 5, 0});
    KeyStates[vk::F(4)] = 2;
    Steps(1);
    ExpectNear(scene->eye, {109, 5, 0});
}

TEST_F(SceneCameraTest, CameraDistanceIsThatOfThePreviousStep) {
    Place({10, 5, 0}, {0, 5, 0});
    KeyStates[vk::F(4)] = 2;
    Steps(1);
    EXPECT_FLOAT_EQ(static_cast<float>(CameraDistance), 10.0f);
    Steps(1);
    EXPECT_FLOAT_EQ(static_cast<float>(CameraDistance), 9.0f);
}

TEST_F(SceneCameraTest, TheLaunchHoldEndsWhenTheThrottlePassesTheThreshold) {
    const struct {
        double threshold;
        float throttle;
        bool held;
    } cases[] = {
        {0.125, 0.05f, true},  {0.125, 0.125f, true},  {0.125, 0.15f, false},
        {-0.125, 1.0f, true},  {-0.125, 0.875f, true}, {-0.125, 0.85f, false},
        {0.0, 1.0f, true},   {0.0, 0.5f, false},
    };
    for (const auto& c : cases) {
        LaunchDeferred = 1;
        LaunchThrottleThreshold = c.threshold;
        SetThrottle(c.throttle);
        Steps(1);
        EXPECT_EQ(LaunchDeferred, c.held ? 1 : 0) << c.threshold << " " << c.throttle;
    }
}

TEST_F(SceneCameraTest, ResetWithoutAFlownModelChangesNothing) {
    StatusText = "Status:Collision-x";
    CrashLatched = 1;
    CameraState = 3;
    scene->eye = {5, 5, 5};
    scene->Reset();
    EXPECT_EQ(StatusText, "Status:Collision-x");
    EXPECT_EQ(CrashLatched, 1);
    EXPECT_EQ(CameraState, 3);
    EXPECT_EQ(scene->eye, (Vector3{5, 5, 5}));
}

}  // namespace
