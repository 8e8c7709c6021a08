// Model instances: the spawn list, SpawnModel and the "spawn" built-in.

#include "tests/scene/runtime/scene_fixture.h"

namespace {

// Loads a scene with a few models and checks how instances of them are placed: by the spawn list,
// by direct SpawnModel calls, and by the spawn built-in evaluated through MathLine. Each route
// adds to the scene's instance list and updates lastSpawned, and a flown instance also writes
// global camera and launch settings. The built-in depends on global state: loading a scene sets
// CurrentSpawnTarget, and the tests set CurrentModelInstance before they evaluate an expression.
class SceneSpawnTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        WriteModel("rock.3dm", "Rock");
        // These values differ from the defaults, for example 7 against 1.5 for the view distance,
        // so a handover to the globals is visible.
        WriteModel("post.3dm", "Post", "MaxEyeDist=99\nZoomViewDistance=7\nZoomActiveDistance=8\n"
                                       "ShowAux1AsThrottle=1\nDeferLaunchUntilThrottleOver=0.3\n");
        WriteModel("child.3dm", "Child", "ModelNumber=3\n");
        WriteModel("parent.3dm", "Parent", "[Models]\nKid\n[Kid]\nFileName=child.3dm\n");
    }
    // Rock is listed twice and takes slots 500 and 502, with Post at 501 and Parent at 503. The
    // child sits at its ModelNumber, 3.
    static constexpr const char* kModels =
        "[Models]\nRock\nPost\nRock\nParent\n[Rock]\nFileName=rock.3dm\n[Post]\nFileName=post.3dm\n"
        "[Parent]\nFileName=parent.3dm\n";
};

TEST_F(SceneSpawnTest, TheSpawnListPlacesTheFirstSceneModelOfTheName) {
    Scene& s = LoadScene(std::string(kModels) +
                         "[SpawnList]\nA\nB\nC\nD\nE\nF\n"
                         "[A]\nModelName=Rock\nPositionX=10*2\nPositionY=1\nRotationY=90\nSpeedVectorZ=3\n"
                         "RotationSpeedX=180\n"
                         "[B]\nModelName=Rock\n"
                         "[C]\nModelName=rock\n"    // letter case differs: skipped
                         "[D]\nModelName=Kid\n"     // a child below slot 500: never found
                         "[E]\nModelName=MAINMODEL\n"
                         "[F]\nModelName=Post\nPositionZ=-4\n");
    const std::vector<ModelSpawn*> all = Instances();
    // Of the six entries only A, B and F place something. E finds no model because this scene has
    // loaded no main model.
    ASSERT_EQ(all.size(), 3u);
    // Both Rock entries place the model of the lower slot.
    EXPECT_EQ(all[0]->model, s.ModelInSlot(500));
    EXPECT_EQ(all[1]->model, s.ModelInSlot(500));
    EXPECT_EQ(all[2]->model, s.ModelInSlot(501));

    const ModelSpawn& a = *all[0];
    // PositionX is evaluated as an expression, so 10*2 gives 20.
    EXPECT_EQ(a.position, (Vector3{20, 1, 0}));
    EXPECT_EQ(a.startPosition, a.position);
    EXPECT_EQ(a.velocity, (Vector3{0, 0, 3}));
    EXPECT_EQ(a.startVelocity, a.velocity);
    // The list gives angles in degrees and the instance holds radians: 90 becomes about 1.5708.
    // The vectors are compared exactly, so the factor's digits matter.
    const float quarter = 90 * 0.017453292f;
    EXPECT_EQ(a.startRotation, (Vector3{0, quarter, 0}));
    EXPECT_EQ(a.angularVelocity, (Vector3{180 * 0.017453292f, 0, 0}));
    EXPECT_EQ(a.startAngularVelocity, a.angularVelocity);
    EXPECT_EQ(a.isPlayer, 0);
    EXPECT_EQ(a.isRemote, 0);
    ExpectNear(Vec3TransformNormal({1, 0, 0}, a.rotation), {0, 0, -1});  // turned a quarter about y
    EXPECT_TRUE(MatrixIsIdentity(all[1]->rotation));

    EXPECT_EQ(s.lastSpawned, all[2]);
    // Instances from the spawn list become neither the main nor the flown one.
    EXPECT_EQ(s.mainInstance, nullptr);
    EXPECT_EQ(s.flownInstance, nullptr);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SceneSpawnTest, OnlyTheFlownInstanceHandsOnItsCameraAndLaunchSettings) {
    Scene& s = LoadScene(kModels);
    Model* post = s.ModelInSlot(501);
    // The last argument marks the flown instance. With false, the globals below must keep their
    // defaults.
    s.SpawnModel(post, {}, {}, {}, {}, false);
    EXPECT_EQ(ZoomActiveDistanceDefault, 15.0);
    EXPECT_EQ(PlayerZoomViewDistance, 1.5);
    EXPECT_EQ(PlayerZoomActiveDistance, 15.0);
    EXPECT_EQ(ShowAux1AsThrottleFlag, 0);
    EXPECT_EQ(LaunchThrottleThreshold, 0.0);

    ModelSpawn* flown = s.SpawnModel(post, {1, 2, 3}, {}, {}, {}, true);
    // This default comes from MaxEyeDist, 99, and not from ZoomActiveDistance, whose 8 goes to
    // PlayerZoomActiveDistance.
    EXPECT_EQ(ZoomActiveDistanceDefault, 99.0);
    EXPECT_EQ(PlayerZoomViewDistance, 7.0);
    EXPECT_EQ(PlayerZoomActiveDistance, 8.0);
    EXPECT_EQ(ShowAux1AsThrottleFlag, 1);
    EXPECT_EQ(LaunchThrottleThreshold, 0.3);
    EXPECT_EQ(flown->isPlayer, 1);
    EXPECT_EQ(s.mainInstance, flown);
    EXPECT_EQ(s.flownInstance, flown);
    EXPECT_EQ(s.lastSpawned, flown);
    EXPECT_EQ(s.SpawnModel(nullptr, {}, {}, {}, {}, false), nullptr);
}

TEST_F(SceneSpawnTest, TheRotationTurnsAboutXThenYThenZ) {
    Scene& s = LoadScene(kModels);
    // A quarter turn in radians; SpawnModel takes radians, unlike the spawn list.
    const float q = 1.5707964f;
    ModelSpawn* e = s.SpawnModel(s.ModelInSlot(500), {}, {}, {q, q, 0}, {}, false);
    // +y turns to +z about x, then +z to +x about y.
    ExpectNear(Vec3TransformNormal({0, 1, 0}, e->rotation), {1, 0, 0});
    e = s.SpawnModel(s.ModelInSlot(500), {}, {}, {0, q, q}, {}, false);
    // +x turns to -z about y, and -z stays under z.
    ExpectNear(Vec3TransformNormal({1, 0, 0}, e->rotation), {0, 0, -1});
}

TEST_F(SceneSpawnTest, TheSpawnBuiltInPlacesInstancesFromTheCurrentOne) {
    Scene& s = LoadScene(kModels);
    EXPECT_EQ(CurrentSpawnTarget != nullptr, true);
    ModelSpawn* origin = s.SpawnModel(s.ModelInSlot(500), {100, 0, 0}, {}, {}, {}, false);
    CurrentModelInstance = origin;
    // The first triple is an offset from the current instance: 100,0,0 plus 0,5,0 gives 100,5,0.
    // The second acts as a point, and the velocity is its difference from the first: 0,5,1 minus
    // 0,5,0 gives 0,0,1.
    EXPECT_EQ(MathLine("spawn(501, 0,5,0, 0,5,1, 0,0,0, 0,0,0)").Evaluate(), 1.0);
    ASSERT_EQ(s.instances.size(), 2u);
    EXPECT_EQ(s.lastSpawned->model, s.ModelInSlot(501));
    EXPECT_EQ(s.lastSpawned->position, (Vector3{100, 5, 0}));
    EXPECT_EQ(s.lastSpawned->velocity, (Vector3{0, 0, 1}));
    // Slots outside the table or empty: nothing, and still 1.
    for (const char* text : {"spawn(1024,0,0,0,0,0,0,0,0,0,0,0,0)", "spawn(-1,0,0,0,0,0,0,0,0,0,0,0,0)",
                             "spawn(700,0,0,0,0,0,0,0,0,0,0,0,0)", "spawn(1e30,0,0,0,0,0,0,0,0,0,0,0,0)"})
        EXPECT_EQ(MathLine(text).Evaluate(), 1.0) << text;
    // The list above also tries 1e30, which does not fit in a 32-bit slot number.
    EXPECT_EQ(s.instances.size(), 2u);
    // The child model of a scene model can be spawned by its ModelNumber.
    MathLine("spawn(3,0,0,0,0,0,0,0,0,0,0,0,0)").Evaluate();
    EXPECT_EQ(s.lastSpawned->model->ShortTitle, "Child");
    scene.reset();
    // The global must not outlive the scene, or a later spawn expression would reach a destroyed
    // object.
    EXPECT_EQ(CurrentSpawnTarget, nullptr);
}

TEST_F(SceneSpawnTest, AnExpressionThatSpawnsWithoutEndStopsAtTheInstanceLimit) {
    Scene& s = LoadScene(kModels);
    CurrentModelInstance = s.SpawnModel(s.ModelInSlot(500), {}, {}, {}, {}, false);
    MathLine line("spawn(500,0,0,0,0,0,0,0,0,0,0,0,0)");
    // The instance placed above counts towards the limit of 4096, so 4095 of these 4106
    // evaluations succeed and 11 are refused.
    for (size_t i = 0; i < kMaxSpawnedInstances + 10; ++i) line.Evaluate();
    EXPECT_EQ(s.instances.size(), kMaxSpawnedInstances);
    // The first refusal says so, once.
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Scene Definition Error");
    EXPECT_NE(messages.Messages()[0].text.find("4096 model instances"), std::string::npos) << messages.Messages()[0].text;
    s.FrameMove(1.0 / 60.0);
    line.Evaluate();
    // Neither a frame step nor another refusal brings the message back.
    EXPECT_EQ(messages.Count(), 1u);
    // Clears the global so that it does not point into a scene that is about to go away.
    CurrentModelInstance = nullptr;
}

TEST_F(SceneSpawnTest, AThousandEntrySpawnListLoadsAndSteps) {
    std::string text = kModels;
    text += "[SpawnList]\n";
    for (int i = 0; i < 1000; ++i) text += "S" + std::to_string(i) + "\n";
    for (int i = 0; i < 1000; ++i)
        text += "[S" + std::to_string(i) + "]\nModelName=Rock\nPositionX=" + std::to_string(i) + "\n";
    Scene& s = LoadScene(text);
    ASSERT_EQ(s.instances.size(), 1000u);
    // Each entry's position is its index, so 999 shows that the list was placed in order to its
    // end.
    EXPECT_EQ(s.lastSpawned->position.x, 999.0f);
    s.FrameMove(1.0 / 60.0);
    EXPECT_EQ(s.instances.size(), 1000u);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SceneSpawnTest, ReplacingAModelRemovesItsInstancesFirst) {
    WriteModel("other.3dm", "Other", "ModelNumber=3\n");
    Scene& s = LoadScene(kModels);
    CurrentModelInstance = s.SpawnModel(s.ModelInSlot(500), {}, {}, {}, {}, false);
    MathLine("spawn(3,0,0,0,0,0,0,0,0,0,0,0,0)").Evaluate();
    MathLine("spawn(3,0,0,0,0,0,0,0,0,0,0,0,0)").Evaluate();
    // One Rock and two of the child model.
    ASSERT_EQ(s.instances.size(), 3u);
    LoadModel(folder.File("other.3dm"), "Other", false);  // slot 3 gets a new model
    EXPECT_EQ(s.instances.size(), 1u);
    // The last spawned instance was one of those removed; the pointer is cleared and does not fall
    // back to the remaining Rock.
    EXPECT_EQ(s.lastSpawned, nullptr);
    // The Rock instance survives, and the pointer to it must still be good after its neighbours
    // are removed.
    EXPECT_EQ(CurrentModelInstance, &s.instances.front());
    s.FrameMove(1.0 / 60.0);
}

}  // namespace
