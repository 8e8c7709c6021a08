// The frame step with model instances: stepping and retiring them, the camera on the flown
// model and its views, the wind and colliders of the instances, and the reset.

#include "tests/scene/runtime/scene_fixture.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

class SceneFrameTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        WriteFlyer("flyer.3dm", "Flyer",
                   "DeferLaunchUntilThrottleOver=0.2\n"
                   "[Views]\nBehind\nBlank\nAbove\n"
                   "[Behind]\nPositionZ=-3\nVectorZ=1\nUpVectorY=1\n"
                   "[Blank]\n"
                   "[Above]\nPositionY=10\nVectorY=-1\nUpVectorZ=1\n"
                   "[Winds]\nUpdraft\n[Updraft]\nOrientationY=1\nRadius=50\nLength=50\nWindVectorX=4\n"
                   "[Colliders]\nBody\n[Body]\nRadius=0.5\nIgnoreGround=1\n");
        WriteModel("brief.3dm", "Brief", "MaxLifeTime=0.05\n");
        WriteModel("spawner.3dm", "Spawner",
                   "[UserVariables]\nMaker\n[Maker]\nValue=spawn(501,0,0,0,0,0,0,0,0,0,0,0,0)\n");
    }
    Scene& LoadFlyingScene() {
        Scene& s = LoadScene("[Viewer]\nPositionX=-10\nPositionY=2\n[MainModel]\nPositionY=100\n"
                             "[Models]\nSpawner\nBrief\n[Spawner]\nFileName=spawner.3dm\nStatic=0\n"
                             "[Brief]\nFileName=brief.3dm\n[SpawnList]\nS\n[S]\nModelName=Spawner\n");
        s.LoadMainModel("flyer.3dm");
        LaunchDeferred = 0;
        return s;
    }
};

TEST_F(SceneFrameTest, TheGroundViewerLooksAtTheFallingFlownModel) {
    Scene& s = LoadFlyingScene();
    for (int i = 0; i < 30; ++i) s.FrameMove(kStep);
    const ModelSpawn& flown = *s.flownInstance;
    EXPECT_LT(flown.position.y, 100.0f);
    EXPECT_LT(flown.velocity.y, -3.0f);
    EXPECT_EQ(s.target, flown.worldCg);
    EXPECT_EQ(s.playerVelocity, flown.velocity);
    EXPECT_EQ(s.eye, s.viewerStart);  // the ground viewer stands still
    for (const auto& m : messages.Messages()) ADD_FAILURE() << m.title << ": " << m.text;
}

TEST_F(SceneFrameTest, TheLaunchHoldKeepsTheFlownModelAtItsStart) {
    Scene& s = LoadFlyingScene();
    LaunchDeferred = 1;
    SetThrottle(0.1f);
    for (int i = 0; i < 10; ++i) s.FrameMove(kStep);
    EXPECT_EQ(s.flownInstance->position, (Vector3{0, 100, 0}));
    SetThrottle(0.5f);
    for (int i = 0; i < 10; ++i) s.FrameMove(kStep);
    EXPECT_EQ(LaunchDeferred, 0);
    EXPECT_LT(s.flownInstance->position.y, 100.0f);
}

TEST_F(SceneFrameTest, TheViewCameraFollowsTheFlownModelsCurrentView) {
    Scene& s = LoadFlyingScene();
    s.groundViewer = 0;
    s.FrameMove(kStep);
    const ModelSpawn& flown = *s.flownInstance;
    ExpectNear(s.viewEye, flown.position + Vector3{0, 0, -3} - Vec3TransformNormal(flown.pivot, flown.rotation),
               1e-3f);
    ExpectNear(s.viewTarget - s.viewEye, {0, 0, 1});
    ExpectNear(s.viewUp, {0, 1, 0});
    // The view without keys gives no direction: the previous direction and up are kept.
    s.NextView();
    s.FrameMove(kStep);
    EXPECT_TRUE(IsFinite(s.viewEye));
    ExpectNear(s.viewTarget - s.viewEye, {0, 0, 1});
    ExpectNear(s.viewUp, {0, 1, 0});
    s.NextView();
    s.FrameMove(kStep);
    ExpectNear(s.viewTarget - s.viewEye, {0, -1, 0});
    ExpectNear(s.viewUp, {0, 0, 1});
    s.NextView();  // wraps to the first view
    s.FrameMove(kStep);
    ExpectNear(s.viewTarget - s.viewEye, {0, 0, 1});
}

// A session's aircraft without a view of its own takes the place of one whose view is shown:
// from the next step the ground viewer looks at it again, not the last picture of the view
// that went (nor the origin, where a view camera starts).
TEST_F(SceneFrameTest, AFlownModelWithoutAViewHandsTheCameraBackToTheGroundViewer) {
    Scene& s = LoadFlyingScene();
    WriteFlyer("plain.3dm", "Plain");
    s.AddModelFiles(std::vector<std::string>{"plain.3dm"});
    s.groundViewer = 0;
    s.FrameMove(kStep);
    EXPECT_TRUE(s.FlownModelHasView());
    EXPECT_EQ(s.groundViewer, 0);
    const Vector3 lastViewEye = s.viewEye;

    s.serverStart = {20, 50, 0};
    ASSERT_TRUE(s.SelectMainModel(s.firstAircraftSlot));
    EXPECT_FALSE(s.FlownModelHasView());
    s.FrameMove(kStep);
    EXPECT_EQ(s.groundViewer, 1);
    EXPECT_EQ(s.target, s.flownInstance->worldCg);
    EXPECT_LT(Vec3Length(s.target - Vector3{20, 50, 0}), 2.0f);
    EXPECT_EQ(s.viewEye, lastViewEye);
}

TEST_F(SceneFrameTest, InstancesSpawnedDuringTheStepAreSteppedInTheSameStep) {
    Scene& s = LoadFlyingScene();
    const size_t before = s.instances.size();
    s.FrameMove(kStep);
    ASSERT_EQ(s.instances.size(), before + 1);
    EXPECT_EQ(s.lastSpawned->model->ShortTitle, "Brief");
    EXPECT_DOUBLE_EQ(s.lastSpawned->age, kStep);
}

TEST_F(SceneFrameTest, InstancesWhoseLifeEndsAreRemovedWithEveryReferenceToThem) {
    Scene& s = LoadFlyingScene();
    for (int i = 0; i < 10; ++i) s.FrameMove(kStep);
    // One short-lived instance a step, each living three steps (0.05 s).
    size_t brief = 0;
    for (const ModelSpawn& instance : s.instances) brief += instance.model->ShortTitle == "Brief";
    EXPECT_EQ(brief, 3u);
    EXPECT_EQ(s.lastSpawned, &s.instances.back());

    // The flown model's life ends too.
    s.flownInstance->model->MaxLifeTime = 0.01;
    s.FrameMove(kStep);
    EXPECT_EQ(s.flownInstance, nullptr);
    EXPECT_EQ(s.mainInstance, nullptr);
    for (const ModelSpawn& instance : s.instances) EXPECT_EQ(instance.isPlayer, 0);
    const Vector3 eye = s.eye;
    CrashLatched = 1;
    s.Reset();  // nothing to reset without a flown instance
    EXPECT_EQ(CrashLatched, 1);
    s.NextView();
    s.FrameMove(kStep);
    EXPECT_EQ(s.eye, eye);
}

TEST_F(SceneFrameTest, ResetReturnsEveryInstanceAndTheCameraToTheStart) {
    Scene& s = LoadFlyingScene();
    for (int i = 0; i < 30; ++i) s.FrameMove(kStep);
    s.eye = {3, 3, 3};
    CameraState = 2;
    CrashLatched = 1;
    StatusText = "Status:Collision-x";
    TransmitterChannels[0].store(0.9f);
    s.Reset();
    EXPECT_EQ(s.flownInstance->position, (Vector3{0, 100, 0}));
    EXPECT_EQ(s.flownInstance->velocity, (Vector3{}));
    for (const ModelSpawn& instance : s.instances) EXPECT_EQ(instance.age, 0.0);
    EXPECT_EQ(s.eye, s.viewerStart);
    EXPECT_EQ(CameraState, 0);
    EXPECT_EQ(OrbitThrottleBaseline, -1001.0);
    EXPECT_EQ(CrashLatched, 0);
    EXPECT_EQ(StatusText, "Status:Normal");
    EXPECT_EQ(TransmitterChannels[0].load(), 0.0f);
    EXPECT_EQ(LaunchDeferred, 1);  // the flyer waits for the throttle
    // A scene model loaded static stays static after the reset.
    EXPECT_EQ(s.ModelInSlot(501)->Static, 1);
}

TEST_F(SceneFrameTest, TheWindOfAnInstanceAndOfTheSceneAddUp) {
    Scene& s = LoadScene("[Winds]\nBreeze\n[Breeze]\nPositionX=-100\nOrientationX=1\nRadius=300\nLength=200\n"
                         "WindVectorX=2\n[MainModel]\nPositionY=10\n");
    s.LoadMainModel("flyer.3dm");
    LaunchDeferred = 0;
    s.FrameMove(kStep);
    const Vector3 at = s.flownInstance->position + Vector3{0, 1, 0};
    ExpectNear(s.GetWind(at), {2, 4, 0});
    ExpectNear(s.GetWind({200, 0, 0}), {0, 0, 0});
    // The asking instance is current again afterwards.
    ModelSpawn* asking = s.flownInstance;
    CurrentModelInstance = asking;
    s.GetWind(at);
    EXPECT_EQ(CurrentModelInstance, asking);
}

TEST_F(SceneFrameTest, CollisionsWithInstancesSkipTheAskerAndOtherPlayersUnlessAsked) {
    Scene& s = LoadFlyingScene();
    s.AddModelFiles(std::vector<std::string>{"flyer.3dm"});
    ClientThing anna;
    ModelSpawn* remote = s.AddRemotePlayer(&anna, 0);
    s.FrameMove(kStep);
    ModelSpawn& flown = *s.flownInstance;
    const Vector3 centre = flown.colliders[0].worldCentre;
    EXPECT_TRUE(s.FindCollision(centre, 0.1, false));
    flown.collisionAsker = 1;
    EXPECT_FALSE(s.FindCollision(centre, 0.1, false));
    flown.collisionAsker = 0;

    // The remote aircraft, once it has reported, at a place of its own.
    anna.updated = 1;
    anna.position = {50, 50, 50};
    anna.orientation = QuaternionIdentity();
    s.FrameMove(kStep);
    const Vector3 there = remote->colliders[0].worldCentre;
    EXPECT_FALSE(s.FindCollision(there, 0.1, false));
    EXPECT_TRUE(s.FindCollision(there, 0.1, true));
}

}  // namespace

namespace {

TEST_F(SceneFrameTest, CollisionQueriesSeeEverySphereOfInstancesSpawnedAndRemovedSinceTheStep) {
    WriteModel("long.3dm", "Long",
               "[Colliders]\nNear\nFar\n[Near]\nRadius=0.5\n[Far]\nPositionX=30\nRadius=2\n");
    Scene& s = LoadScene("[Models]\nLong\n[Long]\nFileName=long.3dm\n[SpawnList]\nA\n[A]\nModelName=Long\n"
                         "PositionY=10\n");
    s.FrameMove(kStep);
    // The far sphere of a long instance, 31.5 m from its first one.
    EXPECT_TRUE(s.FindCollision({31.5f, 10, 0}, 0.1, false));
    EXPECT_FALSE(s.FindCollision({32.5f, 10, 0}, 0.1, false));
    // An instance spawned after the step is found (its spheres where the model's colliders
    // were last placed).
    Model* model = s.ModelInSlot(500);
    s.SpawnModel(model, {0, 50, 0}, {}, {}, {}, false);
    model->Colliders[0].UpdateWorldPosition(MatrixTranslation(0, 50, 0), false, s.instances.back().colliders[0]);
    EXPECT_TRUE(s.FindCollision({0, 50.5f, 0}, 0.1, false));
    // Removing an instance leaves the others found.
    ModelSpawn* first = &s.instances.front();
    ClientThing anna;
    s.AddModelFiles(std::vector<std::string>{"long.3dm"});
    s.AddRemotePlayer(&anna, 0);
    s.RemoveRemotePlayer(&anna);
    EXPECT_EQ(&s.instances.front(), first);
    EXPECT_TRUE(s.FindCollision({31.5f, 10, 0}, 0.1, false));
    EXPECT_TRUE(s.FindCollision({0, 50.5f, 0}, 0.1, false));
}

}  // namespace
