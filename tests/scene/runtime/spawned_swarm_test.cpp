// Models whose copies spawn copies of themselves on one point: each copy's wind surfaces and
// crash tests ask about every other copy's zones and spheres there, so the queries' work grows
// with the square of the copies. Once a frame step's work (a physics step's) passes the spawn
// budget, the scene spawns no more and says so once, and the newest copies go until the rest
// do within it; every later frame then does a bounded work, whatever the frame's length, also
// for copies spawned several at a time. A column of copies a metre apart, which the wind grid
// answers cheaply, still fills the scene. Copies that spawn the next as they are made are
// made one after the other up to the scene's limit.

#include "tests/scene/runtime/scene_fixture.h"

#include <fstream>
#include <functional>
#include <iterator>

namespace {

constexpr double kStep = 0.016;
constexpr int kMostFrames = 12;

// A 62-byte model: a user variable that spawns the model itself (slot 0, where it is flown),
// a wind zone and a lifting surface with every key left out.
const char* const kTinyModel = "[UserVariables]\nU\n[U]\nValue=spawn(0)\n[Winds]\nW\n[WindForces]\nF\n";

// A model with a wind zone (5 m across, 10 m long) and a lifting surface that spawns itself
// (slot 500, placed by the scene) at the given offset above itself.
std::string ColumnModel(const char* offset) {
    return std::string("[Main]\n[UserVariables]\nU\n[U]\nValue=spawn(500,0,") + offset +
           ",0,0,0,0,0,0,0,0,0,0)\n[Winds]\nW\n[W]\nRadius=5\nLength=10\nWindVectorX=3\n"
           "[WindForces]\nF\n[F]\nArea=0.1\nCoeffOfLift=0.1\nVectorZ=1\nUpVectorY=1\n"
           "[Masses]\nK\nL\n[K]\nValue=1\nPositionX=0.1\n[L]\nValue=1\nPositionY=0.1\nPositionZ=0.2\n";
}
const char* const kColumnScene =
    "[Models]\nM\n[M]\nFileName=column.3dm\nStatic=0\nNoPhysics=0\n[SpawnList]\nA\n[A]\nModelName=M\nPositionY=10\n";

// A collider at the origin and one 50 m ahead (neither of any size): the sphere around an
// instance's colliders is 50 m across, and copies spawned up to 1 m to either side (and 1 cm
// higher, so that no two touch) all lie in one another's.
const char* const kColliderModel =
    "[Main]\n[Colliders]\nNear\nFar\n[Near]\nIgnoreGround=1\n[Far]\nPositionZ=50\nIgnoreGround=1\n"
    "[UserVariables]\nU\n[U]\nValue=spawn(0,rnd(2)-1,0.01,0,0,0,0,0,0,0,0,0,0)\n";

// The shipped trainer with a propeller-wash zone and a user variable that spawns slot 0 (the
// trainer itself, where a child model was meant).
std::string TrainerSlip() {
    std::ifstream in(std::string(VL_DATA_FOLDER) + "/MODELS/trainer.3dm", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string list = "[UserVariables]\nSmoothThrottle\n";
    const size_t at = text.find(list);
    if (at == std::string::npos) return {};
    text.insert(at + list.size(), "Child\n");
    return text +
           "\n[Child]\nValue=spawn(0,0,0,0,0,0,0,0,0,0,0,0,0)\n[Winds]\nPropWash\n"
           "[PropWash]\nPositionZ=0.4\nOrientationZ=-1\nRadius=0.2\nLength=1.5\nWindVectorX=0-(10*_Throttle)\n";
}

// Ten copies of itself at every frame from one expression, with a zone and a surface.
const char* const kTenModel =
    "[UserVariables]\nU\n[U]\nValue=spawn(0)+spawn(0)+spawn(0)+spawn(0)+spawn(0)+spawn(0)+spawn(0)+spawn(0)+spawn(0)"
    "+spawn(0)\n[Winds]\nW\n[WindForces]\nF\n";
// A copy of itself from its zone's wind: at every query that asks the zone.
const char* const kWindSpawnModel = "[Winds]\nW\n[W]\nWindVectorX=spawn(0)\n[WindForces]\nF\n";
// Two models that spawn four copies of each other every frame (the flown one in slot 0, its
// child in slot 1).
const char* const kMutualModel =
    "[Models]\nB\n[B]\nFileName=mutual_b.3dm\nStatic=0\nNoPhysics=0\n[UserVariables]\nU\n[U]\nValue=spawn(1)+spawn(1)+spawn(1)+spawn(1)\n"
    "[Winds]\nW\n[WindForces]\nF\n";
const char* const kMutualChild =
    "[Main]\nModelNumber=1\n[UserVariables]\nU\n[U]\nValue=spawn(0)+spawn(0)+spawn(0)+spawn(0)\n"
    "[Winds]\nW\n[WindForces]\nF\n";
// 44 bytes: a model whose copies spawn a copy of it (slot 0) as they are made.
const char* const kChainModel = "[UserVariables]\nU\n[U]\nInitialValue=spawn(0)\n";

class SpawnedSwarmTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        savedCollisions_ = CollisionsEnabled;
        // Heaped copies touch: with collisions on, the first touch would freeze them all.
        CollisionsEnabled = 0;
    }
    void TearDown() override {
        CollisionsEnabled = savedCollisions_;
        SceneTest::TearDown();
    }

    // The messages about spawning.
    std::vector<std::string> SpawnRefusals() const {
        std::vector<std::string> texts;
        for (const auto& m : messages.Messages())
            if (m.title == "Scene Definition Error") texts.push_back(m.text);
        return texts;
    }

    // Frames of `step` seconds until two after the first refusal to spawn (at most
    // kMostFrames); the work of each (Scene::FrameStepWork).
    std::vector<double> FramesUntilTheRefusalHasSettled(Scene& s, double step = kStep, int most = kMostFrames) {
        std::vector<double> work;
        int after = -1;
        for (int frame = 0; frame < most && after < 2; ++frame) {
            s.FrameMove(step);
            work.push_back(s.FrameStepWork());
            if (!SpawnRefusals().empty()) ++after;
        }
        return work;
    }

private:
    uint8_t savedCollisions_ = 1;
};

TEST_F(SpawnedSwarmTest, CopiesHeapedOnOnePointStopSpawningOnceAFrameStepTestsMoreThanTheBudget) {
    struct Case {
        const char* name;
        std::string flown;  // a model file flown on an empty field, or...
        std::string column; // ...the column model of the column scene
        bool heaped;        // false: the copies stand apart, and the scene fills up
    };
    const Case cases[] = {
        {"the 62-byte model", kTinyModel, "", true},
        {"the trainer spawning itself", TrainerSlip(), "", true},
        {"the column at offset 0", "", ColumnModel("0"), true},
        {"the colliders 50 m apart", kColliderModel, "", true},
        {"the column at offset 1 m", "", ColumnModel("1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        std::string model;
        if (!c.flown.empty()) {
            model = Write("swarm.3dm", c.flown);
            LoadScene("[Main]\nShortTitle=Field\n[MainModel]\nPositionY=10\n");
            scene->LoadMainModel(model);
            LaunchDeferred = 0;
        } else {
            model = Write("column.3dm", c.column);
            LoadScene(kColumnScene);
        }
        Scene& s = *scene;
        const std::vector<double> work = FramesUntilTheRefusalHasSettled(s);
        const std::vector<std::string> refusals = SpawnRefusals();
        ASSERT_EQ(refusals.size(), 1u) << "one message about spawning";
        const std::string& text = refusals[0];
        if (!c.heaped) {
            EXPECT_EQ(s.instances.size(), kMaxSpawnedInstances);
            EXPECT_EQ(s.copiesRemoved, 0u);
            EXPECT_NE(text.find("the most it can hold"), std::string::npos) << text;
            for (double frame : work) EXPECT_LE(frame, kSpawnQueryBudget / 2);
            continue;
        }
        EXPECT_NE(text.find("wind zones and collider spheres in one frame step"), std::string::npos) << text;
        EXPECT_NE(text.find("no further model is spawned (a"), std::string::npos) << text;
        EXPECT_NE(text.find(" of " + model + " was "), std::string::npos) << text;
        EXPECT_LT(s.instances.size(), kMaxSpawnedInstances);
        // The frame after the refusal did the work of the copies made up to it, all at
        // once; the newest went after it, and no later frame does more than the budget.
        for (double frame : work) EXPECT_LE(frame, 2.5 * kSpawnQueryBudget);
        EXPECT_LE(work.back(), kSpawnQueryBudget);
        const size_t copies = s.instances.size();
        for (int frame = 0; frame < 3; ++frame) {
            s.FrameMove(kStep);
            EXPECT_LE(s.instances.size(), copies) << "nothing is spawned any more";
            EXPECT_LE(s.FrameStepWork(), kSpawnQueryBudget);
            EXPECT_GT(s.FrameStepWork(), kSpawnQueryBudget / 4) << "the copies are still asked";
        }
        scene.reset();
    }
}

TEST_F(SpawnedSwarmTest, CopiesSpawnedSeveralAtATimeAreBoundedWhateverTheFrameStep) {
    struct Case {
        const char* name;
        const char* flown;
    };
    const Case cases[] = {
        {"ten spawns in one expression", kTenModel},
        {"a spawn in a wind expression", kWindSpawnModel},
        {"two models spawning each other", kMutualModel},
        {"the 62-byte model", kTinyModel},
    };
    Write("mutual_b.3dm", kMutualChild);
    for (const Case& c : cases) {
        for (double step : {0.004, 0.016, 0.1}) {
            SCOPED_TRACE(std::string(c.name) + ", frames of " + std::to_string(step) + " s");
            messages.Clear();
            const std::string model = Write("swarm.3dm", c.flown);
            LoadScene("[Main]\nShortTitle=Field\n[MainModel]\nPositionY=10\n");
            scene->LoadMainModel(model);
            LaunchDeferred = 0;
            Scene& s = *scene;
            FramesUntilTheRefusalHasSettled(s, step, 40);
            ASSERT_EQ(SpawnRefusals().size(), 1u) << "one message about spawning";
            EXPECT_NE(SpawnRefusals()[0].find("no further model is spawned"), std::string::npos)
                << SpawnRefusals()[0];
            // The copies that are left do within the budget a physics step, at any frame
            // length: the instances are fewer than the scene could hold.
            for (int frame = 0; frame < 3; ++frame) {
                s.FrameMove(step);
                EXPECT_LE(s.FrameStepWork(), kSpawnQueryBudget);
                EXPECT_LT(s.instances.size(), kMaxSpawnedInstances);
                EXPECT_GT(s.instances.size(), 50u) << "the swarm is cut, not removed";
            }
            scene.reset();
        }
    }
}

TEST_F(SpawnedSwarmTest, SpawnsAskedWhileAnInstanceIsMadeAreMadeAfterItUpToTheLimit) {
    // Each copy spawns the next as it is made: the copies are made one after the other, each
    // checked as any spawn is, until the scene holds its most.
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const std::string scenery = "[Models]\nM\n[M]\nFileName=chain500.3dm\nStatic=0\nNoPhysics=0\n";
    Write("chain500.3dm", "[UserVariables]\nU\n[U]\nInitialValue=spawn(500)\n");
    Write("chain.3dm", kChainModel);
    const Case cases[] = {
        {"the scene's spawn list, as the scene loads",
         [&] { LoadScene(scenery + "[SpawnList]\nA\n[A]\nModelName=M\n"); }},
        {"the flown model, as it is opened",
         [&] {
             LoadScene("[Main]\nShortTitle=Field\n");
             scene->LoadMainModel(Write("chain.3dm", kChainModel));
         }},
        {"a wind zone's expression, in a frame step",
         [&] {
             LoadScene(scenery + "[MainModel]\nPositionY=10\n");
             scene->LoadMainModel(Write("windy.3dm",
                                            "[Winds]\nW\n[W]\nWindVectorX=spawn(500)\n[WindForces]\nF\n"));
             LaunchDeferred = 0;
             const ModelSpawn* flown = scene->flownInstance;
             ASSERT_NE(flown, nullptr);
             scene->FrameMove(kStep);
             EXPECT_EQ(scene->flownInstance, flown);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        c.open();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->instances.size(), kMaxSpawnedInstances);
        const std::vector<std::string> refusals = SpawnRefusals();
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals[0].find("the most it can hold"), std::string::npos) << refusals[0];
        if (scene->flownInstance) {
            EXPECT_TRUE(scene->flownInstance->isPlayer);
            EXPECT_EQ(scene->flownInstance, scene->mainInstance);
        }
        // Stepping the copies (which spawn nothing more) and resetting them (which asks for as
        // many again, refused) changes nothing.
        scene->FrameMove(kStep);
        scene->Reset();
        EXPECT_EQ(scene->instances.size(), kMaxSpawnedInstances);
        EXPECT_EQ(SpawnRefusals().size(), 1u);
        scene.reset();
    }
}

TEST_F(SpawnedSwarmTest, AskingEveryInstanceSpawnsAsTheBroadPhaseDoes) {
    // The column a metre apart fills the scene in its first frame either way, though asking
    // every zone tests about 16 million in that frame.
    for (bool broadPhase : {true, false}) {
        SCOPED_TRACE(broadPhase ? "broad phase" : "every instance asked");
        messages.Clear();
        Write("column.3dm", ColumnModel("1"));
        Scene& s = LoadScene(kColumnScene);
        s.broadPhase = broadPhase;
        s.FrameMove(kStep);
        EXPECT_EQ(s.instances.size(), kMaxSpawnedInstances);
        const std::vector<std::string> refusals = SpawnRefusals();
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals[0].find("the most it can hold"), std::string::npos) << refusals[0];
    }
}

}  // namespace
