// The shipped default field scene loads cleanly and is built as its comments say.

#include "model/model_object3d.h"
#include "platform/render/recording_device.h"
#include "scene/object3d_maker.h"
#include "tests/scene/runtime/scene_fixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class SampleSceneTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        SetProgramFolder(VL_DATA_FOLDER);
        InstallObject3DMaker();
    }
    void TearDown() override {
        SceneTest::TearDown();
        MakeObject3D = nullptr;
    }
};

TEST_F(SampleSceneTest, TheDefaultFieldLoadsWithoutAMessage) {
    scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
    scene->Load();
    for (const auto& m : messages.Messages()) ADD_FAILURE() << m.title << ": " << m.text;
    Scene& s = *scene;
    EXPECT_EQ(s.shortTitle, "Default Field");
    EXPECT_EQ(s.fogOff, 0);
    EXPECT_EQ(s.nextFreeSlot, 505);
    // The scenery: a handful of objects in all (each drawn object is an entry a frame in a
    // recording), the wood a few meshes rather than an object per tree.
    const char* names[] = {"Ground", "Hangar", "Windsock", "Wood", "Sky"};
    const size_t objects[] = {6, 1, 1, 6, 1};
    for (int i = 0; i < 5; ++i) {
        Model* model = s.ModelInSlot(500 + i);
        ASSERT_NE(model, nullptr) << names[i];
        EXPECT_EQ(model->sectionName, names[i]);
        EXPECT_EQ(model->ShortTitle, names[i]);
        EXPECT_EQ(model->Static, 1);
        EXPECT_EQ(model->NoPhysics, 1);
        EXPECT_EQ(model->Objects3D.size(), objects[i]) << names[i];
    }
    EXPECT_EQ(s.lights.size(), 1u);
    EXPECT_EQ(s.winds.size(), 2u);
    EXPECT_EQ(s.colliders.size(), 11u);
    EXPECT_EQ(s.viewerStart, (Vector3{-12.0f, 1.7f, 0.0f}));

    s.FrameMove(1.0 / 60.0);
    // A breeze of 2 m/s down the runway (towards -z), and the thermal lifting 1.5 m/s in its
    // middle. A wind vector is added to the motion through the air, so it points against the
    // moving air: an aircraft taking off up the runway (+z) meets the breeze head on.
    ExpectNear(s.GetWind({0, 5, 0}), {0, 0, 2});
    ExpectNear(s.GetWind({80, 50, 120}), {0, -1.5f, 2});
    ExpectNear(s.GetWind({80, 50, 135}), {0, -1.125f, 2});
    // The hangar and the trees stand in the way; the runway is clear.
    EXPECT_TRUE(s.FindCollision({45, 3, -10}, 0.5, false));
    EXPECT_TRUE(s.FindCollision({55, 5, 10}, 0.5, false));
    EXPECT_FALSE(s.FindCollision({0, 1, 50}, 0.5, false));

    // The grids find their maps and the shapes are made.
    RecordingDevice device;
    EXPECT_EQ(s.CreateDeviceObjects(device), 0);
    s.SetLights(device);
    EXPECT_TRUE(device.GetLightEnable(0));
    EXPECT_EQ(s.ReleaseDeviceObjects(), 0);
    for (const auto& m : messages.Messages()) ADD_FAILURE() << m.title << ": " << m.text;
}

}  // namespace

namespace {

// The opaque pass draws the instances in the scene's order. The scenery that stands on the
// ground comes before it, so the depth test turns away the ground it hides instead of filling
// it first; the cloud layer, which everything below it hides, comes last of the scenery; the
// flown model comes after the ground its blended shadow is laid over.
TEST_F(SampleSceneTest, TheDefaultFieldDrawsNearSceneryBeforeTheGroundAndTheSkyLast) {
    scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
    scene->Load();
    scene->LoadMainModel("trainer.3dm");
    std::vector<std::string> order;
    for (const ModelSpawn& instance : scene->instances)
        order.push_back(&instance == scene->flownInstance ? "flown" : instance.model->sectionName);
    auto at = [&](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    ASSERT_EQ(order.size(), 6u);
    for (const char* standing : {"Hangar", "Windsock", "Wood"}) EXPECT_LT(at(standing), at("Ground")) << standing;
    EXPECT_LT(at("Ground"), at("flown"));
    for (const char* below : {"Hangar", "Windsock", "Wood", "Ground"}) EXPECT_LT(at(below), at("Sky")) << below;
}

TEST_F(SampleSceneTest, TheTrainerRestsOnTheDefaultFieldAndTheCameraWatchesIt) {
    scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
    scene->Load();
    scene->LoadMainModel("trainer.3dm");
    Scene& s = *scene;
    ASSERT_NE(s.flownInstance, nullptr);
    EXPECT_EQ(s.mainTitle, "Trainer");
    EXPECT_EQ(s.instances.size(), 6u);  // five scenery instances and the trainer
    for (int i = 0; i < 120; ++i) s.FrameMove(1.0 / 60.0);
    const ModelSpawn& trainer = *s.flownInstance;
    const Vector3 settled = trainer.worldCg;
    for (int i = 0; i < 60; ++i) s.FrameMove(1.0 / 60.0);
    EXPECT_NE(trainer.contactState, Airborne);
    EXPECT_LT(Vec3Length(trainer.worldCg - settled), 0.2f) << trainer.velocity.x << " " << trainer.velocity.z;
    EXPECT_NEAR(trainer.worldCg.y, 0.25f, 0.2f);
    EXPECT_EQ(s.target, trainer.worldCg);
    EXPECT_EQ(s.eye, s.viewerStart);
    EXPECT_EQ(CrashLatched, 0);
    // Its views cycle in the view camera.
    s.groundViewer = 0;
    s.FrameMove(1.0 / 60.0);
    EXPECT_GT(Vec3Length(s.viewTarget - s.viewEye), 0.5f);
    for (const auto& m : messages.Messages()) ADD_FAILURE() << m.title << ": " << m.text;
}

TEST_F(SampleSceneTest, ABallDroppedAboveTheTrainerInTheFrameStepIsPlacedBeforeItsFirstCrashTest) {
    // A dropper (standing before the trainer in the instance list) lets a ball fall from
    // 2 m above it in its first frame step: the ball is crash-tested in that same frame, by
    // itself and by the trainer, and it must be where it was dropped, not at the origin.
    const std::string ball = Write("ball.3dm", "[Main]\nShortTitle=Ball\n[Masses]\nMx\nMy\nMz\n[Mx]\nPositionX=0.1\nValue=1\n"
                                               "[My]\nPositionY=0.1\nValue=1\n[Mz]\nPositionZ=0.1\nValue=1\n"
                                               "[Colliders]\nShell\n[Shell]\nRadius=0.15\nMessage=The ball hit the ground\n");
    scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
    scene->Load();
    Scene& s = *scene;
    // The ball takes the next free slot after the field's own models.
    Model* ballModel = LoadModel(ball, "Ball", true);
    int ballSlot = -1;
    for (int slot = 0; slot < 1024 && ballSlot < 0; ++slot)
        if (s.ModelInSlot(slot) == ballModel) ballSlot = slot;
    ASSERT_GE(ballSlot, 0);
    const std::string dropper = Write("dropper.3dm", "[Main]\nShortTitle=Dropper\n[UserVariables]\nDropped\n"
                                                     "[Dropped]\nValue=if(Dropped,Dropped,spawn(" +
                                                         std::to_string(ballSlot) + ",0,2,0,0,0,0,0,0,0,0,0,0))\n");
    Model* dropperModel = LoadModel(dropper, "Dropper", true);
    ballModel->SetStaticAtLoad(0);
    ballModel->NoPhysics = 0;
    dropperModel->SetStaticAtLoad(0);
    dropperModel->NoPhysics = 1;
    s.SpawnModel(dropperModel, {}, {}, {}, {}, false);
    s.LoadMainModel("trainer.3dm");
    ASSERT_NE(s.flownInstance, nullptr);

    s.FrameMove(1.0 / 60.0);
    ASSERT_EQ(s.lastSpawned->model, ballModel);
    const ModelSpawn& dropped = *s.lastSpawned;
    const size_t instancesAfterTheDrop = s.instances.size();
    ASSERT_EQ(dropped.colliders.size(), 1u);
    EXPECT_GT(dropped.colliders[0].worldCentre.y, 1.9f);
    EXPECT_EQ(CrashLatched, 0);
    EXPECT_EQ(StatusText, "Status:Normal");
    for (int i = 0; i < 5; ++i) s.FrameMove(1.0 / 60.0);
    EXPECT_EQ(s.instances.size(), instancesAfterTheDrop);  // dropped once
    EXPECT_EQ(CrashLatched, 0);
    EXPECT_EQ(StatusText, "Status:Normal");
    for (const auto& m : messages.Messages()) ADD_FAILURE() << m.title << ": " << m.text;
}

}  // namespace

namespace {

// The models folder, where File > Open Model opens, holds the aircraft and nothing else: the
// scenery of the default field lives beside its scene.
TEST(SampleModelsFolder, HoldsOnlyTheAircraft) {
    std::vector<std::string> models;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VL_DATA_FOLDER) + "/MODELS"))
        if (entry.path().extension() == ".3dm") models.push_back(entry.path().filename().string());
    std::sort(models.begin(), models.end());
    EXPECT_EQ(models, (std::vector<std::string>{"glider.3dm", "trainer.3dm"}));
}

// The glider starts high enough to be flown: hands off it glides for more than a minute
// before it reaches the ground.
TEST_F(SampleSceneTest, TheGliderGlidesHandsOffForAMinute) {
    scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
    scene->Load();
    scene->LoadMainModel("glider.3dm");
    for (int stick = 1; stick <= 3; ++stick) TransmitterChannels[stick].store(0.5f);  // centred, hands off
    Scene& s = *scene;
    ASSERT_NE(s.flownInstance, nullptr);
    EXPECT_GT(s.flownInstance->position.y, 30.0f);
    int frame = 0;
    for (; frame < 60 * 60 && CrashLatched == 0; ++frame) s.FrameMove(1.0 / 60.0);
    EXPECT_EQ(CrashLatched, 0) << StatusText << " at frame " << frame << " y " << s.flownInstance->position.y;
    EXPECT_EQ(s.flownInstance->contactState, Airborne);
    EXPECT_GT(s.flownInstance->worldCg.y, 3.0f);
    for (const auto& m : messages.Messages()) ADD_FAILURE() << m.title << ": " << m.text;
}

}  // namespace
