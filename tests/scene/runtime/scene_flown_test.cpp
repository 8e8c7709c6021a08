// The flown model, selecting another aircraft, and the aircraft of other participants.

#include "tests/scene/runtime/scene_fixture.h"

namespace {

constexpr float kRadians = 0.017453292f;

class SceneFlownTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        WriteFlyer("trainer.3dm", "Trainer",
                   "OffsetPositionY=0.25\nOffsetRotationY=10\nOffsetSpeedVectorZ=1\nMaxEyeDist=40\n"
                   "DeferLaunchUntilThrottleOver=0.1\n");
        WriteFlyer("glider.3dm", "Glider", "OffsetPositionX=2\n");
        WriteFlyer("plain.3dm", "Plain");
    }
    Scene& LoadFlown(const std::string& sceneText, const std::string& model = "trainer.3dm") {
        Scene& s = LoadScene(sceneText);
        s.LoadMainModel(model);
        return s;
    }
    int FlownCount() const {
        int count = 0;
        for (const ModelSpawn& instance : scene->instances) count += instance.isPlayer;
        return count;
    }
};

TEST_F(SceneFlownTest, TheFlownModelStartsAtTheMainModelStartPlusItsOffsets) {
    TransmitterChannels[0].store(0.7f);
    CameraState = 3;
    OrbitThrottleBaseline = 0.5;
    Scene& s = LoadFlown("[MainModel]\nPositionX=5\nPositionZ=-2*2\nRotationY=90\nSpeedVectorZ=10\n"
                         "RotationSpeedY=45\n");
    ASSERT_NE(s.flownInstance, nullptr);
    const ModelSpawn& flown = *s.flownInstance;
    EXPECT_EQ(s.mainInstance, s.flownInstance);
    EXPECT_EQ(s.lastSpawned, s.flownInstance);
    EXPECT_EQ(flown.isPlayer, 1);
    EXPECT_EQ(flown.model, s.ModelInSlot(0));
    EXPECT_EQ(flown.model->sectionName, "MAINMODEL");
    EXPECT_EQ(flown.model->Static, 0);
    EXPECT_EQ(flown.model->NoPhysics, 0);
    EXPECT_EQ(s.mainModel, flown.model);
    EXPECT_EQ(s.mainTitle, "Trainer");
    EXPECT_EQ(s.mainModelPath, folder.File("trainer.3dm"));
    EXPECT_EQ(flown.position, (Vector3{5.0f, 0.25f, -4.0f}));
    EXPECT_EQ(s.mainStart, flown.position);
    EXPECT_EQ(flown.velocity, (Vector3{0, 0, 11}));
    // 90 degrees from the scene and 10 from the model, in radians.
    EXPECT_FLOAT_EQ(flown.startRotation.y, static_cast<float>(90 * kRadians + 10 * 0.01745329238474369));
    EXPECT_FLOAT_EQ(flown.angularVelocity.y, 45 * kRadians);
    EXPECT_EQ(LaunchDeferred, 1);
    EXPECT_EQ(LaunchThrottleThreshold, 0.1);
    EXPECT_EQ(ZoomActiveDistanceDefault, 40.0);
    EXPECT_EQ(CameraState, 0);
    EXPECT_EQ(OrbitThrottleBaseline, -1001.0);
    EXPECT_EQ(TransmitterChannels[0].load(), 0.0f);  // channels back at their defaults
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SceneFlownTest, WithoutMainModelKeysTheFlownModelStartsAtItsOffsets) {
    Scene& s = LoadFlown("[Main]\n", "plain.3dm");
    EXPECT_EQ(s.flownInstance->position, (Vector3{}));
    EXPECT_EQ(s.flownInstance->velocity, (Vector3{}));
    EXPECT_TRUE(MatrixIsIdentity(s.flownInstance->rotation));
    EXPECT_EQ(LaunchDeferred, 0);
}

TEST_F(SceneFlownTest, AFlownModelOutsideSlotZeroFliesFromItsOwnSlot) {
    WriteFlyer("numbered.3dm", "Numbered", "ModelNumber=5\n");
    Scene& s = LoadFlown("[Main]\n", "numbered.3dm");
    EXPECT_EQ(s.ModelInSlot(0), nullptr);
    ASSERT_NE(s.flownInstance, nullptr);
    EXPECT_EQ(s.flownInstance->model, s.ModelInSlot(5));
}

TEST_F(SceneFlownTest, TheStartTakesTheOffsetsOfTheModelJustLoaded) {
    // The loaded file sits in slot 5 and brings a child into slot 0: the model of slot 0 is
    // flown, from the start plus the offsets of the model file that was loaded.
    WriteFlyer("kid.3dm", "Kid", "OffsetPositionX=7\nOffsetSpeedVectorY=7\n");
    WriteFlyer("numbered.3dm", "Numbered",
               "ModelNumber=5\nOffsetPositionX=2\nOffsetSpeedVectorZ=3\n[Models]\nKid\n[Kid]\nFileName=kid.3dm\n");
    Scene& s = LoadFlown("[MainModel]\nPositionY=1\n", "numbered.3dm");
    ASSERT_NE(s.ModelInSlot(0), nullptr);
    EXPECT_EQ(s.ModelInSlot(0)->ShortTitle, "Kid");
    ASSERT_NE(s.flownInstance, nullptr);
    EXPECT_EQ(s.flownInstance->model, s.ModelInSlot(0));
    EXPECT_EQ(s.mainModel, s.ModelInSlot(5));
    EXPECT_EQ(s.flownInstance->position, (Vector3{2, 1, 0}));
    EXPECT_EQ(s.flownInstance->velocity, (Vector3{0, 0, 3}));
    EXPECT_EQ(s.mainStart, (Vector3{2, 1, 0}));
}

TEST_F(SceneFlownTest, AMissingFlownModelFileStillGivesAFlownInstance) {
    Scene& s = LoadFlown("[Main]\n", "nowhere.3dm");
    ASSERT_NE(s.flownInstance, nullptr);
    s.FrameMove(1.0 / 60.0);
    EXPECT_TRUE(IsFinite(s.eye));
}

TEST_F(SceneFlownTest, SelectingAnAircraftReplacesTheFlownInstance) {
    Scene& s = LoadFlown("[Main]\n");
    s.AddModelFiles(std::vector<std::string>{"plain.3dm", "glider.3dm"});
    s.serverStart = {10, 0, 20};
    CameraState = 2;
    ASSERT_TRUE(s.SelectMainModel(s.firstAircraftSlot + 1));
    ASSERT_TRUE(s.SelectMainModel(s.firstAircraftSlot + 1));
    EXPECT_EQ(FlownCount(), 1);
    EXPECT_EQ(s.instances.size(), 1u);
    EXPECT_EQ(s.flownInstance->model, s.ModelInSlot(s.firstAircraftSlot + 1));
    EXPECT_EQ(s.flownInstance->position, (Vector3{12, 0, 20}));
    EXPECT_EQ(s.mainStart, s.flownInstance->position);
    EXPECT_EQ(s.mainTitle, "Glider");
    EXPECT_EQ(s.mainModelPath, folder.File("trainer.3dm"));  // unchanged
    EXPECT_EQ(CameraState, 0);
    EXPECT_EQ(LaunchDeferred, 0);
}

TEST_F(SceneFlownTest, SelectingASlotWithoutAModelChangesNothing) {
    Scene& s = LoadFlown("[Main]\n");
    ModelSpawn* flown = s.flownInstance;
    for (int32_t slot : {-1, 1024, 2000000000, 700, s.firstAircraftSlot}) EXPECT_FALSE(s.SelectMainModel(slot)) << slot;
    EXPECT_EQ(s.flownInstance, flown);
    EXPECT_EQ(s.instances.size(), 1u);
}

TEST_F(SceneFlownTest, RemotePlayersAreAddedReplacedAndRemoved) {
    Scene& s = LoadFlown("[Main]\n");
    s.AddModelFiles(std::vector<std::string>{"plain.3dm", "glider.3dm"});
    ClientThing anna, bert;
    anna.position = {1, 2, 3};
    anna.updateCount = 2;
    anna.receiveTime = 5.0;

    ModelSpawn* first = s.AddRemotePlayer(&anna, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->isRemote, 1);
    EXPECT_EQ(first->isPlayer, 0);
    EXPECT_EQ(first->participant, &anna);
    EXPECT_EQ(first->model->ShortTitle, "Glider");
    EXPECT_EQ(s.RemoteInstanceOf(&anna), first);
    // Hidden far away until the participant reports.
    EXPECT_EQ(anna.position, (Vector3{20000, 20000, 20000}));
    EXPECT_EQ(anna.updateCount, 0);
    EXPECT_EQ(anna.receiveTime, 0.0);
    for (const PartState& part : anna.parts) EXPECT_EQ(part.visible, 0);

    // A second announcement replaces the aircraft.
    ModelSpawn* second = s.AddRemotePlayer(&anna, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(s.instances.size(), 2u);
    EXPECT_EQ(second->model->ShortTitle, "Plain");
    s.AddRemotePlayer(&bert, 0);
    EXPECT_EQ(s.instances.size(), 3u);

    s.RemoveRemotePlayer(&anna);
    EXPECT_EQ(s.RemoteInstanceOf(&anna), nullptr);
    EXPECT_EQ(s.instances.size(), 2u);
    s.RemoveRemotePlayer(&anna);  // nothing left to remove
    EXPECT_EQ(s.instances.size(), 2u);
    s.FrameMove(1.0 / 60.0);
    EXPECT_NE(s.flownInstance, nullptr);
}

// A scene made anew while a participant flies: the aircraft is placed from what the
// participant reported, which stays as it was (AddRemotePlayer would hide it far away until
// the next report). Indices the scene does not have are refused the same way.
TEST_F(SceneFlownTest, ARemotePlayerPlacedInASceneMadeAnewKeepsWhatItReported) {
    Scene& s = LoadFlown("[Main]\n");
    s.AddModelFiles(std::vector<std::string>{"plain.3dm", "glider.3dm"});
    ClientThing anna;
    anna.position = {30, 5, 40};
    anna.updateCount = 1;
    anna.updated = 1;
    anna.receiveTime = 5.0;
    anna.parts[3].visible = 0;

    ModelSpawn* placed = s.PlaceRemotePlayer(&anna, 1);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->isRemote, 1);
    EXPECT_EQ(placed->participant, &anna);
    EXPECT_EQ(placed->model->ShortTitle, "Glider");
    EXPECT_EQ(s.RemoteInstanceOf(&anna), placed);
    EXPECT_EQ(anna.position, (Vector3{30, 5, 40}));
    EXPECT_EQ(anna.updateCount, 1);
    EXPECT_EQ(anna.receiveTime, 5.0);
    EXPECT_EQ(anna.parts[0].visible, 1);
    EXPECT_EQ(anna.parts[3].visible, 0);
    // Placed again, it replaces its instance; an index the scene lacks changes nothing.
    ModelSpawn* again = s.PlaceRemotePlayer(&anna, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->model->ShortTitle, "Plain");
    EXPECT_EQ(s.instances.size(), 2u);
    for (int32_t index : {2, -1, 2147483647}) EXPECT_EQ(s.PlaceRemotePlayer(&anna, index), nullptr) << index;
    EXPECT_EQ(s.PlaceRemotePlayer(nullptr, 0), nullptr);
    EXPECT_EQ(s.RemoteInstanceOf(&anna), again);
    s.FrameMove(1.0 / 60.0);
    EXPECT_EQ(again->position, (Vector3{30, 5, 40}));
}

TEST_F(SceneFlownTest, RemoteAircraftIndicesOutsideTheSessionAreRefused) {
    Scene& s = LoadFlown("[Main]\n");
    s.AddModelFiles(std::vector<std::string>{"plain.3dm"});
    ClientThing anna;
    ModelSpawn* kept = s.AddRemotePlayer(&anna, 0);
    anna.position = {7, 7, 7};
    for (int32_t index : {1, -1, -600, 2147483647, -2147483647 - 1}) {
        EXPECT_EQ(s.AddRemotePlayer(&anna, index), nullptr) << index;
        EXPECT_EQ(s.RemoteInstanceOf(&anna), kept);
    }
    EXPECT_EQ(anna.position, (Vector3{7, 7, 7}));
    EXPECT_EQ(s.AddRemotePlayer(nullptr, 0), nullptr);
    s.RemoveRemotePlayer(nullptr);
    EXPECT_EQ(s.instances.size(), 2u);
}

// A scene loaded without the session's aircraft (its own [Models] in the slots where the
// session's would follow them) maps no aircraft index to a model: no participant's aircraft
// is placed and nothing is found to fly. Before, index 1 named the scene's hangar.
TEST_F(SceneFlownTest, ASceneWithoutTheSessionsAircraftHasNoneOfThem) {
    WriteFlyer("windsock.3dm", "Windsock");
    WriteFlyer("hangar.3dm", "Hangar");
    Scene& s = LoadFlown("[Models]\nWindsock\nHangar\n[Windsock]\nFileName=windsock.3dm\n"
                         "[Hangar]\nFileName=hangar.3dm\n");
    ASSERT_NE(s.ModelInSlot(s.firstAircraftSlot + 1), nullptr);
    ClientThing anna;
    for (int32_t index : {0, 1, 2, -1}) {
        EXPECT_EQ(s.SessionAircraft(index), nullptr) << index;
        EXPECT_EQ(s.AddRemotePlayer(&anna, index), nullptr) << index;
        EXPECT_EQ(s.PlaceRemotePlayer(&anna, index), nullptr) << index;
    }
    EXPECT_EQ(s.RemoteInstanceOf(&anna), nullptr);
    // Given the session's aircraft, the scene maps their indexes past its own models.
    s.AddModelFiles(std::vector<std::string>{"plain.3dm", "glider.3dm"});
    ASSERT_NE(s.SessionAircraft(1), nullptr);
    EXPECT_EQ(s.SessionAircraft(1)->ShortTitle, "Glider");
    EXPECT_EQ(s.SessionAircraft(2), nullptr);
}

}  // namespace
