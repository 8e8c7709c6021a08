// The collision query's broad phase answers as testing every instance does: for spheres
// asked at random, at the edge of touching, with odd radii and centres, on fields of random
// instances with and without colliders, the flown model, other players' aircraft, children
// spawned during the step and instances that expire; and a flight with crashes runs the
// same both ways.

#include "expr/expression_random.h"
#include "tests/scene/runtime/scene_fixture.h"
#include "tests/support/placer.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double kStep = 1.0 / 60.0;

struct Query {
    Vector3 centre;
    double radius = 0.0;
    bool includeRemote = false;
    ModelSpawn* asker = nullptr;  // asks with its collisionAsker set
};

class CollisionQueryTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        WriteFlyer("flyer.3dm", "Flyer",
                   "[Colliders]\nBody\nWing\n[Body]\nRadius=0.5\nIgnoreGround=1\nMessage=Flyer body\n"
                   "[Wing]\nPositionX=1\nRadius=0.3\nIgnoreGround=1\nMessage=Flyer wing\n");
        WriteModel("dart.3dm", "Dart",
                   "[Colliders]\nNose\nLeftTip\nRightTip\n[Nose]\nPositionZ=1\nRadius=0.4\nIgnoreGround=1\nMessage=Dart nose\n"
                   "[LeftTip]\nPositionX=-1.5\nRadius=0.25\nIgnoreGround=1\nMessage=Dart tip\n"
                   "[RightTip]\nPositionX=1.5\nRadius=0.25\nIgnoreGround=1\nMessage=Dart tip\n");
        WriteModel("bare.3dm", "Bare");
        WriteModel("giant.3dm", "Giant", "[Colliders]\nHull\n[Hull]\nPositionY=5\nRadius=40\nIgnoreGround=1\nMessage=Hull\n");
        // A sphere of no number and one beyond every number.
        WriteModel("odd.3dm", "Odd",
                   "[Colliders]\nNone\nFar\n[None]\nRadius=(1e300*1e300)-(1e300*1e300)\nIgnoreGround=1\n"
                   "[Far]\nPositionX=1e300\nRadius=1\nIgnoreGround=1\n");
        // Spawns three children somewhere in the field every frame; the children's spheres
        // move at random each time they are placed (so the order of placing them shows),
        // and they live four frames.
        const std::string child = "spawn(504,rnd(100)-50,rnd(30)+2,rnd(100)-50,0,0,0,0,rnd(6),0,0,0,0)";
        WriteModel("spawner.3dm", "Spawner",
                   "[UserVariables]\nMaker\n[Maker]\nValue=" + child + "+" + child + "+" + child + "\n");
        // A child now and then spawns a grandchild somewhere ahead of itself, which is stepped in
        // the same frame and may spawn in turn.
        WriteModel("child.3dm", "Child",
                   "MaxLifeTime=0.06\n[Colliders]\nPod\n[Pod]\nPositionX=rnd(1)\nRadius=0.6\nIgnoreGround=1\nMessage=Pod\n"
                   "[UserVariables]\nOffspring\n[Offspring]\n"
                   "Value=if(rnd(1)<0.3,spawn(504,rnd(30)-15,rnd(20)-10,rnd(30)+4,0,0,0,0,rnd(6),0,0,0,0),0)\n");
    }

    // The field: the flown flyer, two other players (one reported, one not), a spawner, a
    // giant, an odd instance and count darts and bare instances at random places in a cube
    // of the given side.
    Scene& Field(uint64_t seed, int count, float side) {
        Scene& s = LoadScene("[MainModel]\nPositionY=12\n"
                             "[Models]\nDart\nBare\nGiant\nSpawner\nChild\nOdd\n"
                             "[Dart]\nFileName=dart.3dm\nStatic=0\n[Bare]\nFileName=bare.3dm\nStatic=0\n"
                             "[Giant]\nFileName=giant.3dm\nStatic=0\n[Spawner]\nFileName=spawner.3dm\nStatic=0\n"
                             "[Child]\nFileName=child.3dm\nStatic=0\n[Odd]\nFileName=odd.3dm\nStatic=0\n"
                             "[SpawnList]\nS\nG\nO\n[S]\nModelName=Spawner\n"
                             "[G]\nModelName=Giant\nPositionX=200\n[O]\nModelName=Odd\n");
        s.LoadMainModel("flyer.3dm");
        LaunchDeferred = 0;
        s.AddModelFiles(std::vector<std::string>{"flyer.3dm"});
        anna.updated = 1;
        anna.position = {3, 12, 0};
        anna.orientation = QuaternionIdentity();
        s.AddRemotePlayer(&anna, 0);
        s.AddRemotePlayer(&bert, 0);
        bert.position = {-3, 12, 0};
        Placer placer(seed);
        for (int i = 0; i < count; ++i) {
            const Vector3 at{placer.Next(-side / 2, side / 2), placer.Next(1, side / 4 + 2), placer.Next(-side / 2, side / 2)};
            const Vector3 turn{placer.Next(-1, 1), placer.Next(-3.2f, 3.2f), placer.Next(-1, 1)};
            s.SpawnModel(s.ModelInSlot(i % 5 == 4 ? 501 : 500), at, {}, turn, {}, false);
        }
        return s;
    }

    // The crash tests as each instance asks them, then spheres at random, then spheres at
    // the edge of touching each placed sphere, then odd ones.
    std::vector<Query> Queries(Scene& s, uint64_t seed) {
        std::vector<Query> queries;
        for (ModelSpawn& instance : s.instances)
            for (const ColliderSphere& sphere : instance.colliders)
                queries.push_back({sphere.worldCentre, sphere.radius, instance.isPlayer == 1, &instance});
        Placer placer(seed * 7 + 1);
        for (int i = 0; i < 300; ++i)
            queries.push_back({{placer.Next(-40, 40), placer.Next(-5, 30), placer.Next(-40, 40)},
                               placer.Next(0, 3), placer.Next(0, 1) < 0.5f});
        for (ModelSpawn& instance : s.instances)
            for (const ColliderSphere& sphere : instance.colliders) {
                if (!std::isfinite(sphere.radius) || !IsFinite(sphere.worldCentre)) continue;
                const Vector3 direction =
                    Vec3Normalize({placer.Next(-1, 1), placer.Next(-1, 1), placer.Next(-1, 1)});
                const double radius = placer.Next(0, 1);
                for (double scale : {1.0 - 2e-7, 1.0 - 1e-7, 1.0, 1.0 + 1e-7, 1.0 + 2e-7}) {
                    const float distance = static_cast<float>((sphere.radius + radius) * scale);
                    queries.push_back({sphere.worldCentre + direction * distance, radius, true});
                }
            }
        const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
        const float fnan = std::nanf(""), finf = std::numeric_limits<float>::infinity();
        for (const Query& odd : std::vector<Query>{{{0, 12, 0}, -0.2},
                                                   {{0, 12, 0}, 0.0},
                                                   {{0, 12, 0}, nan},
                                                   {{0, 12, 0}, inf, true},
                                                   {{900, 0, 0}, 1e6},
                                                   {{fnan, 0, 0}, 1.0, true},
                                                   {{finf, 0, 0}, 1.0},
                                                   {{3e38f, 0, 0}, 1e39},
                                                   {{1e30f, 1e30f, 0}, 0.5}})
            queries.push_back(odd);
        return queries;
    }

    // Each query's answer with the broad phase or with every instance tested.
    std::vector<uint8_t> Answers(Scene& s, const std::vector<Query>& queries, bool broadPhase) {
        s.broadPhase = broadPhase;
        std::vector<uint8_t> answers;
        for (const Query& query : queries) {
            if (query.asker) query.asker->collisionAsker = 1;
            answers.push_back(s.FindCollision(query.centre, query.radius, query.includeRemote) ? 1 : 0);
            if (query.asker) query.asker->collisionAsker = 0;
        }
        s.broadPhase = true;
        return answers;
    }

    ClientThing anna, bert;
};

TEST_F(CollisionQueryTest, TheBroadPhaseFindsWhatTestingEveryInstanceFinds) {
    struct Case {
        uint64_t seed;
        int count;
        float side;  // m
    };
    // Sparse and dense fields, a crowd in a few metres, and a field of one instance.
    const Case cases[] = {{1, 200, 120}, {2, 200, 40}, {3, 60, 6}, {4, 400, 300}, {5, 1, 10}, {6, 150, 25}};
    CollisionsEnabled = 0;  // the instances go on testing after a touch
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        SeedExpressionRandom(static_cast<uint32_t>(c.seed));
        Scene& s = Field(c.seed, c.count, c.side);
        int hits = 0, misses = 0;
        for (int frame = 0; frame < 6; ++frame) {
            // Before the first step nothing is placed yet; later, children spawned in the
            // step are asked before their spheres are placed, and some instances have expired.
            const std::vector<Query> queries = Queries(s, c.seed * 100 + static_cast<uint64_t>(frame));
            const std::vector<uint8_t> broad = Answers(s, queries, true);
            const std::vector<uint8_t> every = Answers(s, queries, false);
            ASSERT_EQ(broad.size(), every.size());
            for (size_t i = 0; i < broad.size(); ++i) {
                EXPECT_EQ(broad[i], every[i]) << "frame " << frame << " query " << i << " at " << queries[i].centre.x
                                              << ", " << queries[i].centre.y << ", " << queries[i].centre.z
                                              << " radius " << queries[i].radius;
                (broad[i] ? hits : misses) += 1;
            }
            s.FrameMove(kStep);
        }
        EXPECT_GT(hits, 0);
        EXPECT_GT(misses, 0);
        EXPECT_GT(s.instances.size(), static_cast<size_t>(c.count)) << "children were spawned";
    }
}

TEST_F(CollisionQueryTest, AFlightWithCrashesRunsTheSameWithAndWithoutTheBroadPhase) {
    // Every step's crash tests, children placed on their first test, the crash that stops
    // everything and the collider it names: all as with every instance tested.
    struct Outcome {
        std::vector<std::string> status;
        std::vector<float> spheres;
    };
    auto fly = [&](bool broadPhase) {
        SeedExpressionRandom(11);
        Scene& s = Field(11, 120, 200);
        s.broadPhase = broadPhase;
        CollisionsEnabled = 1;
        Outcome outcome;
        for (int frame = 0; frame < 40; ++frame) {
            s.FrameMove(kStep);
            outcome.status.push_back(StatusText + (SimulationFrozen ? " frozen" : ""));
            for (const ModelSpawn& instance : s.instances)
                for (const ColliderSphere& sphere : instance.colliders) {
                    outcome.spheres.push_back(sphere.worldCentre.x);
                    outcome.spheres.push_back(sphere.worldCentre.y);
                }
        }
        scene.reset();
        StatusText = "Status:Normal";
        SimulationFrozen = CrashLatched = 0;
        return outcome;
    };
    const Outcome broad = fly(true);
    const Outcome every = fly(false);
    EXPECT_EQ(broad.status, every.status);
    EXPECT_EQ(broad.spheres.size(), every.spheres.size());
    // Bit for bit (a sphere of no number is not equal to itself).
    EXPECT_TRUE(broad.spheres.size() == every.spheres.size() &&
                std::memcmp(broad.spheres.data(), every.spheres.data(), broad.spheres.size() * sizeof(float)) == 0)
        << "the spheres were placed differently";
    EXPECT_EQ(broad.status[10], "Status:Normal") << "a crash too early to show much";
    EXPECT_EQ(broad.status.back(), "Status:Collision-Pod - Press F12 to Reload frozen");
}

}  // namespace
