// The wind query asks only the instances with a zone near its point, and its answer is, to
// the bit, the sum of every instance's zones in list order and then the scene's own: on
// fields of instances whose zones are turned every way, of odd sizes and of no number, that
// move with every sub-step, expire, are spawned during the step and by a zone's own wind;
// on the shipped default field; and in the column of 4096 instances that a model spawning
// itself builds, where a query used to ask every one of them.

#include "expr/expression_random.h"
#include "model/model_object3d.h"
#include "scene/object3d_maker.h"
#include "tests/scene/runtime/scene_fixture.h"
#include "tests/support/placer.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kStep = 1.0 / 60.0;

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The wind as every zone adds it: each instance's zones in list order (the instance
// current), then the scene's zones with the last instance current.
Vector3 EveryZoneWind(Scene& s, const Vector3& point) {
    ExpressionInstance* const asking = CurrentModelInstance;
    Vector3 wind;
    for (ModelSpawn& instance : s.instances) {
        CurrentModelInstance = &instance;
        instance.AddWindAt(point, wind);
    }
    if (!s.instances.empty()) CurrentModelInstance = &s.instances.back();
    Vector3 sceneWind;
    for (SceneWind& zone : s.winds) zone.zone.GetWindAt(zone.placement, point, sceneWind);
    CurrentModelInstance = asking;
    return wind + sceneWind;
}

// Points just inside and just outside the rims and faces of every placed zone, where a
// sphere around a zone is tightest.
std::vector<Vector3> RimPoints(Scene& s, Placer& placer) {
    std::vector<Vector3> points;
    for (ModelSpawn& instance : s.instances)
        for (const WindPlacement& placement : instance.windPlacements) {
            if (!placement.placed || !(placement.radius >= 0.0 && placement.radius < 1e6) ||
                !(placement.length >= 0.0 && placement.length < 1e6))
                continue;
            const float r = static_cast<float>(placement.radius), length = static_cast<float>(placement.length);
            for (float out : {1.0f - 1e-6f, 1.0f, 1.0f + 1e-6f}) {
                const float turn = placer.Next(0, 6.2832f);
                const Vector3 rims[] = {{0, r * out * std::cos(turn), r * out * std::sin(turn)},
                                        {length * out, r * std::cos(turn), r * out * std::sin(turn)},
                                        {length * out, 0, 0},
                                        {length * 0.5f, r * out, 0}};
                points.push_back(Vec3TransformCoord(rims[static_cast<int>(placer.Next(0, 3.99f))], placement.inverseFrame));
            }
        }
    return points;
}

class WindQueryTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Zones turned every way, of every size, varying with the point and with the
        // instance's own value (so that it shows which instance is current), some of them
        // resized at random each time they are placed; one that finds no point, one of no
        // number, one that reaches everywhere and one far out; a lifting surface asks for the
        // wind in every sub-step. A rare gust spawns a child from inside the wind query.
        const std::string gust = "(if(rnd(1)<0.0005,spawn(503,rnd(40)-20,rnd(10)+5,rnd(40)-20,0,0,0,0,0,0,0,0,0),0)*0)";
        WriteFlyer("gusty.3dm", "Gusty",
                   "[UserVariables]\nOwn\n[Own]\nInitialValue=1+rnd(4)\nValue=Own\n"
                   "[WindForces]\nWing\n[Wing]\nPositionZ=0.5\nArea=0.4\nCoeffOfLift=0.3\nCoeffOfDrag=0.05\nVectorZ=1\n"
                   "UpVectorY=1\n"
                   "[Winds]\nAhead\nAskew\nDot\nFlat\nNone\nVoid\n"
                   "[Ahead]\nPositionZ=1\nOrientationZ=1\nRadius=1+rnd(2)\nLength=2+rnd(6)\nWindVectorX=_VectorX*Own\n"
                   "WindVectorY=" + gust + "+_VectorY\n"
                   "[Askew]\nPositionX=-2\nOrientationX=0.3\nOrientationY=-0.8\nOrientationZ=0.5\nRadius=3\nLength=4\n"
                   "WindVectorY=_VectorZ+Own\nWindVectorZ=1.5\n"
                   "[Dot]\nPositionY=0.5\nWindVectorX=7\n"
                   "[Flat]\nOrientationY=1\nRadius=2.5\nWindVectorZ=Own\n"
                   "[None]\nRadius=-1\nLength=4\nWindVectorX=100\n"
                   "[Void]\nRadius=(1e300*1e300)-(1e300*1e300)\nLength=4\nWindVectorX=100\n");
        WriteFlyer("giant.3dm", "Giant",
                   "[Winds]\nSky\nFar\n[Sky]\nPositionY=-1000\nOrientationY=1\nRadius=1e300*1e300\nLength=3000\n"
                   "WindVectorX=0.25\n[Far]\nPositionX=1e30\nRadius=1e31\nLength=1e31\nWindVectorY=0.5\n");
        // Spawns two children somewhere in the field every frame; they live five frames.
        const std::string child = "spawn(503,rnd(60)-30,rnd(20)+3,rnd(60)-30,rnd(4)-2,0,rnd(4)-2,0,rnd(6),0,0,0,0)";
        WriteModel("spawner.3dm", "Spawner", "[UserVariables]\nMaker\n[Maker]\nValue=" + child + "+" + child + "\n");
        WriteFlyer("child.3dm", "Child",
                   "MaxLifeTime=0.08\n[WindForces]\nFin\n[Fin]\nArea=0.2\nCoeffOfLift=0.2\nVectorX=1\nUpVectorY=1\n"
                   "[Winds]\nWake\n[Wake]\nOrientationZ=-1\nRadius=1.5\nLength=6\nWindVectorX=_VectorX\n");
    }

    // The field: the scene's own breeze, a spawner, a giant, a still (static) gusty one whose
    // zones are never placed, and count gusty instances at random places and turns in a cube
    // of the given side, flying at random.
    Scene& Field(uint64_t seed, int count, float side) {
        Scene& s = LoadScene("[Models]\nGusty\nGiant\nSpawner\nChild\nStill\n"
                             "[Gusty]\nFileName=gusty.3dm\nStatic=0\nNoPhysics=0\n"
                             "[Giant]\nFileName=giant.3dm\nStatic=0\nNoPhysics=0\n[Spawner]\nFileName=spawner.3dm\nStatic=0\n"
                             "[Child]\nFileName=child.3dm\nStatic=0\nNoPhysics=0\n"
                             "[Still]\nFileName=gusty.3dm\n"
                             "[SpawnList]\nS\nG\nT\n[S]\nModelName=Spawner\n[G]\nModelName=Giant\nPositionY=500\n"
                             "[T]\nModelName=Still\nPositionY=2\n"
                             "[Winds]\nBreeze\n[Breeze]\nPositionZ=-100\nOrientationZ=1\nRadius=30\nLength=200\n"
                             "WindVectorX=2\n");
        Placer placer(seed);
        for (int i = 0; i < count; ++i) {
            const Vector3 at{placer.Next(-side / 2, side / 2), placer.Next(5, side / 4 + 10), placer.Next(-side / 2, side / 2)};
            const Vector3 speed{placer.Next(-8, 8), placer.Next(-2, 2), placer.Next(-8, 8)};
            const Vector3 turn{placer.Next(-1, 1), placer.Next(-3.2f, 3.2f), placer.Next(-1, 1)};
            s.SpawnModel(s.ModelInSlot(500), at, speed, turn, {}, false);
        }
        return s;
    }

    // Every frame's positions and turns of every instance, bit for bit.
    std::vector<float> Flight(uint64_t seed, int count, float side, int frames, bool broadPhase) {
        SeedExpressionRandom(static_cast<uint32_t>(seed));
        Scene& s = Field(seed, count, side);
        s.broadPhase = broadPhase;
        std::vector<float> poses;
        for (int frame = 0; frame < frames; ++frame) {
            s.FrameMove(kStep);
            for (const ModelSpawn& instance : s.instances) {
                const float* r = instance.rotation.Data();
                poses.insert(poses.end(), {instance.position.x, instance.position.y, instance.position.z, r[0], r[5], r[10]});
            }
        }
        scene.reset();
        return poses;
    }
};

TEST_F(WindQueryTest, TheWindAtAPointIsTheSumOfEveryZone) {
    struct Case {
        uint64_t seed;
        int count;
        float side;  // m
    };
    // Sparse and dense fields, a crowd in a few metres, one instance.
    const Case cases[] = {{1, 60, 120}, {2, 80, 30}, {3, 40, 6}, {4, 1, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        SeedExpressionRandom(static_cast<uint32_t>(c.seed));
        Scene& s = Field(c.seed, c.count, c.side);
        Placer placer(c.seed * 31 + 7);
        int windy = 0, calm = 0;
        uint64_t broadTests = 0, everyTests = 0;
        for (int frame = 0; frame < 5; ++frame) {
            // Before the first step no instance's zone is placed; later, children spawned
            // in the step are asked before their zones are placed, and some have expired.
            std::vector<Vector3> points = RimPoints(s, placer);
            for (int i = 0; i < 300; ++i)
                points.push_back({placer.Next(-c.side, c.side), placer.Next(-5, c.side / 2), placer.Next(-c.side, c.side)});
            const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
            for (const Vector3& odd : {Vector3{nan, 5, 0}, Vector3{inf, 0, 0}, Vector3{1e30f, 0, 0}, Vector3{0, 1e30f, -1e30f}})
                points.push_back(odd);
            for (size_t i = 0; i < points.size(); ++i) {
                const Vector3& point = points[i];
                const uint64_t seed = c.seed * 100000 + static_cast<uint64_t>(frame) * 1000 + i;
                SeedExpressionRandom(static_cast<uint32_t>(seed));
                const uint64_t before = s.windZoneTests;
                const Vector3 wind = s.GetWind(point);
                broadTests += s.windZoneTests - before;
                SeedExpressionRandom(static_cast<uint32_t>(seed));
                const Vector3 every = EveryZoneWind(s, point);
                s.broadPhase = false;
                SeedExpressionRandom(static_cast<uint32_t>(seed));
                const uint64_t beforeEvery = s.windZoneTests;
                const Vector3 everyWay = s.GetWind(point);
                everyTests += s.windZoneTests - beforeEvery;
                s.broadPhase = true;
                EXPECT_TRUE(SameBits(wind, every) && SameBits(everyWay, every))
                    << "frame " << frame << " point " << i << " at " << point.x << ", " << point.y << ", " << point.z
                    << ": " << wind.x << ", " << wind.y << ", " << wind.z << " instead of " << every.x << ", "
                    << every.y << ", " << every.z;
                (Vec3LengthSq(wind) > 0.0f ? windy : calm) += 1;
            }
            s.FrameMove(kStep);
        }
        EXPECT_GT(windy, 0);
        EXPECT_GT(calm, 0);
        EXPECT_LE(broadTests, everyTests);
    }
}

TEST_F(WindQueryTest, FlightsInEachOthersWindRunTheSameWithEveryZoneAsked) {
    // The surfaces ask for the wind in every sub-step, while the asking instance's own zones
    // move and those of the instances stepped before it stand where their last sub-step put
    // them: the flights, children and expiries come out the same to the bit.
    struct Case {
        uint64_t seed;
        int count;
        float side;
    };
    const Case cases[] = {{11, 80, 20}, {12, 40, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        const std::vector<float> broad = Flight(c.seed, c.count, c.side, 30, true);
        const std::vector<float> every = Flight(c.seed, c.count, c.side, 30, false);
        EXPECT_EQ(broad.size(), every.size());
        EXPECT_TRUE(broad.size() == every.size() && std::memcmp(broad.data(), every.data(), broad.size() * sizeof(float)) == 0)
            << "the instances flew differently";
    }
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(WindQueryTest, TheDefaultFieldBlowsAsEveryZoneAdds) {
    SetProgramFolder(VL_DATA_FOLDER);
    InstallObject3DMaker();
    scene = std::make_unique<Scene>(std::string(VL_DATA_FOLDER) + "/SCENES/default/default.sce");
    scene->Load();
    Scene& s = *scene;
    s.LoadMainModel("trainer.3dm");
    SetThrottle(0.5f);
    LaunchDeferred = 0;
    for (int frame = 0; frame < 3; ++frame) s.FrameMove(kStep);
    // Across the field and up to 500 m, through the edges of the breeze and the thermal.
    int windy = 0, calm = 0;
    auto check = [&](const Vector3& point) {
        const Vector3 wind = s.GetWind(point);
        EXPECT_TRUE(SameBits(wind, EveryZoneWind(s, point))) << point.x << ", " << point.y << ", " << point.z;
        (Vec3LengthSq(wind) > 0.0f ? windy : calm) += 1;
    };
    for (float x = -600; x <= 600; x += 50)
        for (float y = 0; y <= 500; y += 100)
            for (float z = -600; z <= 600; z += 50) check({x, y, z});
    for (float r = 0; r <= 31; r += 0.5f) check({80 + r, 20, 120});
    EXPECT_GT(windy, 0);
    EXPECT_GT(calm, 0);
    // What a pilot meets: the breeze down the runway, the thermal's middle and half way out.
    ExpectNear(s.GetWind({0, 5, 0}), {0, 0, 2});
    ExpectNear(s.GetWind({80, 50, 120}), {0, -1.5f, 2});
    ExpectNear(s.GetWind({80, 50, 135}), {0, -1.125f, 2});
    for (const auto& m : messages.Messages()) ADD_FAILURE() << m.title << ": " << m.text;
    scene.reset();
    MakeObject3D = nullptr;
}

TEST_F(WindQueryTest, AQueryInTheColumnOfSpawnedInstancesAsksOnlyTheZonesNearItsPoint) {
    // A model spawns itself 1 m above itself every frame: the first frame fills the scene
    // with a column of 4096 instances, each with a wind zone 5 m in radius and a lifting
    // surface. A query at a surface asks the few zones around it, not all 4096.
    Write("column.3dm",
          "[Main]\n[UserVariables]\nU\n[U]\nValue=spawn(500,0,1,0,0,0,0,0,0,0,0,0,0)\n[Winds]\nW\n"
          "[W]\nRadius=5\nLength=10\nWindVectorX=3\n[WindForces]\nF\n"
          "[F]\nArea=0.1\nCoeffOfLift=0.1\nVectorZ=1\nUpVectorY=1\n[Masses]\nK\nL\n[K]\nValue=1\nPositionX=0.1\n"
          "[L]\nValue=1\nPositionY=0.1\nPositionZ=0.2\n");
    Scene& s = LoadScene("[Models]\nM\n[M]\nFileName=column.3dm\nStatic=0\nNoPhysics=0\n"
                         "[SpawnList]\nA\n[A]\nModelName=M\nPositionY=10\n");
    const uint64_t beforeSteps = s.windZoneTests;
    s.FrameMove(kStep);
    s.FrameMove(kStep);
    ASSERT_EQ(s.instances.size(), kMaxSpawnedInstances);
    EXPECT_EQ(messages.Count(), 1u) << "the scene is full, said once";
    // Two frames of 4096 instances with a sub-step or two each: a few zones a query.
    EXPECT_LE(s.windZoneTests - beforeSteps, kMaxSpawnedInstances * 2 * 2 * 32);

    size_t most = 0, windy = 0;
    for (ModelSpawn& instance : s.instances) {
        const Vector3 point = Vec3TransformCoord(instance.model->WindForces[0].position, instance.WorldMatrix());
        const uint64_t before = s.windZoneTests;
        const Vector3 wind = s.GetWind(point);
        most = std::max<size_t>(most, s.windZoneTests - before);
        EXPECT_TRUE(SameBits(wind, EveryZoneWind(s, point))) << point.y;
        windy += Vec3LengthSq(wind) > 0.0f ? 1 : 0;
    }
    EXPECT_GT(windy, 0u);
    EXPECT_LE(most, 32u) << "zones asked by one query of " << s.instances.size();
}

}  // namespace
