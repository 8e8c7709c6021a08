// Models whose copies spawn copies of themselves on one point: each copy's wind surfaces and
// crash tests ask about every other copy's zones and spheres there, so the queries' work grows
// with the square of the copies. Once a frame step's work (a physics step's) passes the spawn
// budget, the scene spawns no more and says so once, and the newest copies go until the rest
// do within the work held for such a swarm, in every later frame, whatever the frame's length,
// also for copies spawned several at a time and copies that heap as they land. A column of
// copies a metre apart, which the wind grid answers cheaply, still fills the scene. Copies that spawn the next as they are made are
// made one after the other up to the scene's limit.

#include "tests/scene/runtime/scene_fixture.h"
#include "tests/support/swarm_models.h"

#include <fstream>
#include <functional>
#include <iterator>

namespace {

using namespace swarm_models;

constexpr double kStep = 0.016;
constexpr int kMostFrames = 12;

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
        {"the colliders 50 m apart, touching", kTouchingColliderModel, "", true},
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
            // About 56,000 a physics step, of which a fifth the bounds the grid looked at.
            for (double frame : work) EXPECT_LE(frame, 0.6 * kSpawnQueryBudget);
            continue;
        }
        EXPECT_NE(text.find("wind zones and collider spheres in one frame step"), std::string::npos) << text;
        EXPECT_NE(text.find("no further model is spawned (a"), std::string::npos) << text;
        EXPECT_NE(text.find(" of " + model + " was "), std::string::npos) << text;
        EXPECT_LT(s.instances.size(), kMaxSpawnedInstances);
        // The frame after the refusal did the work of the copies made up to it, all at
        // once; the newest went after it, and no later frame does more than the work held
        // for a swarm that passed the budget.
        for (double frame : work) EXPECT_LE(frame, 2.5 * kSpawnQueryBudget);
        EXPECT_LE(work.back(), kRunawayCopiesWork);
        const size_t copies = s.instances.size();
        for (int frame = 0; frame < 3; ++frame) {
            s.FrameMove(kStep);
            EXPECT_LE(s.instances.size(), copies) << "nothing is spawned any more";
            EXPECT_LE(s.FrameStepWork(), kRunawayCopiesWork);
            EXPECT_GT(s.FrameStepWork(), kRunawayCopiesWork / 4) << "the copies are still asked";
        }
        scene.reset();
    }
}

TEST_F(SpawnedSwarmTest, CopiesSpawnedSeveralAtATimeAreBoundedWhateverTheFrameStep) {
    struct Case {
        const char* name;
        const char* flown;
        bool landing;  // flown on until the copies have landed (the others: three frames)
    };
    const Case cases[] = {
        {"ten spawns in one expression", kTenModel, false},
        {"a spawn in a wind expression", kWindSpawnModel, false},
        {"two models spawning each other", kMutualModel, true},
        {"the 62-byte model", kTinyModel, true},
    };
    Write("mutual_b.3dm", kMutualChild);
    for (const Case& c : cases) {
        for (double step : {0.004, 0.016, 0.1}) {
            SCOPED_TRACE(std::string(c.name) + ", frames of " + std::to_string(step) + " s");
            messages.Clear();
            const std::string model = Write("swarm.3dm", c.flown);
            LoadScene("[Main]\nShortTitle=Field\n[MainModel]\nPositionY=3\n");
            scene->LoadMainModel(model);
            LaunchDeferred = 0;
            Scene& s = *scene;
            FramesUntilTheRefusalHasSettled(s, step, 40);
            ASSERT_EQ(SpawnRefusals().size(), 1u) << "one message about spawning";
            EXPECT_NE(SpawnRefusals()[0].find("no further model is spawned"), std::string::npos)
                << SpawnRefusals()[0];
            // The copies that are left do within the work held for a swarm that passed the
            // budget, a physics step at any frame length. Copies that a long frame spread
            // apart heap again as they land (from 3 m up, within 0.8 s): that frame does more,
            // once, and the newest go again, and once landed (from 1 s on) the rest are held.
            // Two of the swarms fly until then; the others, and the 4-ms frames (as dear as
            // the rest together), three frames. The instances are fewer than the scene could
            // hold.
            const bool landing = c.landing && step > 0.01;
            const int frames = landing ? static_cast<int>(1.5 / step) : 3;
            const int landed = landing ? frames - static_cast<int>(0.5 / step) : 0;
            for (int frame = 0; frame < frames; ++frame) {
                s.FrameMove(step);
                EXPECT_LE(s.FrameStepWork(), 2.5 * kSpawnQueryBudget) << "frame " << frame;
                if (frame >= landed) {
                    EXPECT_LE(s.FrameStepWork(), kRunawayCopiesWork) << "frame " << frame;
                }
            }
            EXPECT_LT(s.instances.size(), kMaxSpawnedInstances);
            EXPECT_GT(s.instances.size(), 50u) << "the swarm is cut, not removed";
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
