// The scene's lists of lights, wind zones and colliders, and the wind and collision
// questions that models ask the scene.

#include "platform/render/recording_device.h"
#include "tests/scene/runtime/scene_fixture.h"

namespace {

class SceneListsTest : public SceneTest {
protected:
    // A scene with a breeze along +z everywhere near the origin, a thermal column at x = 50
    // and two colliders.
    Scene& LoadWindyScene() {
        return LoadScene(
            "[Winds]\nBreeze\nThermal\n"
            "[Breeze]\nPositionZ=-100\nOrientationZ=1\nRadius=100\nLength=200\nWindVectorX=-2\n"
            "[Thermal]\nPositionX=50\nOrientationY=1\nRadius=10\nLength=100\n"
            "WindVectorX=1.5*(1-(((_VectorY*_VectorY)+(_VectorZ*_VectorZ))/100))\n"
            "[Colliders]\nPost\nRock\n"
            "[Post]\nPositionX=10\nPositionY=2\nRadius=1\nMessage=You hit the post!\n"
            "[Rock]\nPositionX=-10\nRadius=2*2\n");
    }
};

TEST_F(SceneListsTest, ListsKeepFileOrderAndTheirEntriesKeys) {
    Scene& s = LoadScene(
        "[Lights]\nSun\nLamp\nSun\n[Sun]\nColorR=0.5\n[Lamp]\nType=Point\n"
        "[Winds]\nW\n[W]\nRadius=3\n"
        "[Colliders]\nC\nNoSection\n[C]\nRadius=2\nIgnoreGround=1\nMessage=Ouch\n");
    ASSERT_EQ(s.lights.size(), 3u);
    EXPECT_EQ(s.lights[0].sectionName, "Sun");
    EXPECT_EQ(s.lights[1].typeText, "Point");
    EXPECT_EQ(s.lights[2].colorR, 0.5);
    ASSERT_EQ(s.winds.size(), 1u);
    EXPECT_FALSE(s.winds[0].placement.placed);  // placed by the frame step
    ASSERT_EQ(s.colliders.size(), 2u);
    EXPECT_EQ(s.colliders[0].IgnoreGround, 1);
    EXPECT_EQ(s.colliders[0].Message, "Ouch");
    EXPECT_EQ(s.colliders[1].Message, "You Goofed!");
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SceneListsTest, WindIsTheSumOfTheZonesAtThePoint) {
    Scene& s = LoadWindyScene();
    s.FrameMove(1.0 / 60.0);
    const struct {
        Vector3 point;
        Vector3 wind;
    } cases[] = {
        {{0, 5, 0}, {0, 0, -2}},        // the breeze only
        {{50, 5, 0}, {0, 1.5f, -2}},    // the middle of the thermal, inside the breeze too
        {{55, 5, 0}, {0, 1.125f, -2}},  // half way out: 1.5 x (1 - 25/100)
        {{50, 5, 150}, {0, 0, 0}},      // beyond the breeze, beside the thermal
        {{50, 120, 150}, {0, 0, 0}},    // above both
    };
    for (const auto& c : cases) ExpectNear(s.GetWind(c.point), c.wind);
}

TEST_F(SceneListsTest, TheWindQueryLeavesTheAskingInstanceCurrent) {
    Scene& s = LoadWindyScene();
    s.FrameMove(1.0 / 60.0);
    struct Asker final : ExpressionInstance {
        double values[kUserValueSlotCount] = {};
        double* UserValues() override { return values; }
        InstancePlacement Placement() const override { return {}; }
    } asker;
    CurrentModelInstance = &asker;
    s.GetWind({0, 5, 0});
    EXPECT_EQ(CurrentModelInstance, &asker);
    s.FindCollision({0, 5, 0}, 1.0, true);
    EXPECT_EQ(CurrentModelInstance, &asker);
}

TEST_F(SceneListsTest, TheScenesZonesSeeTheLastInstanceOfTheListAsCurrent) {
    // Two instances read "Gust" from their own value slots: the first (with a wind zone of
    // its own that reaches no point asked here) holds 1, the last (with no zone) 3. The
    // scene's zone blows Gust: the query asks it with the last instance current.
    WriteModel("windy.3dm", "Windy", "[UserVariables]\nGust\n[Gust]\nInitialValue=1\n[Winds]\nOwn\n[Own]\n");
    WriteModel("calm.3dm", "Calm", "[UserVariables]\nGust\n[Gust]\nInitialValue=3\n");
    Scene& s = LoadScene(
        "[Models]\nWindy\nCalm\n[Windy]\nFileName=windy.3dm\n[Calm]\nFileName=calm.3dm\n"
        "[SpawnList]\nA\nB\n[A]\nModelName=Windy\nPositionX=500\n[B]\nModelName=Calm\n"
        "[Winds]\nBreeze\n[Breeze]\nPositionX=-100\nOrientationX=1\nRadius=100\nLength=200\nWindVectorX=Gust\n");
    ASSERT_EQ(s.instances.size(), 2u);
    s.FrameMove(1.0 / 60.0);
    struct Asker final : ExpressionInstance {
        double values[kUserValueSlotCount] = {};
        double* UserValues() override { return values; }
        InstancePlacement Placement() const override { return {}; }
    } asker;
    asker.values[0] = 7;
    CurrentModelInstance = &asker;
    ExpectNear(s.GetWind({0, 5, 0}), {3, 0, 0});
    EXPECT_EQ(CurrentModelInstance, &asker);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SceneListsTest, ASphereCollidesWithASceneColliderWithinTheSumOfTheRadii) {
    Scene& s = LoadWindyScene();
    s.FrameMove(1.0 / 60.0);
    EXPECT_TRUE(s.FindCollision({10, 2, 1.5f}, 0.5, false));
    EXPECT_FALSE(s.FindCollision({10, 2, 1.6f}, 0.5, false));
    EXPECT_TRUE(s.FindCollision({-10, 4, 0}, 0.0, true));  // the rock's radius is the expression 2*2
    EXPECT_FALSE(s.FindCollision({0, 0, 0}, 1.0, true));
    // Through the model layer's entry point, as a model's collider asks.
    EXPECT_TRUE(Collider::HitsScene(ColliderSphere{{10, 3, 0}, 0.1}, false));
}

TEST_F(SceneListsTest, DeviceObjectsSetTheLinearFogOfTheScene) {
    Scene& s = LoadScene("[Main]\nFogPresent=1\nFogStart=25\nFogEnd=250\n");
    RecordingDevice device;
    EXPECT_EQ(s.CreateDeviceObjects(device), 0);
    EXPECT_EQ(device.GetRenderState(RenderState::FogVertexMode), static_cast<uint32_t>(FogMode::Linear));
    EXPECT_EQ(device.GetRenderState(RenderState::FogStart), FloatBits(25.0f));
    EXPECT_EQ(device.GetRenderState(RenderState::FogEnd), FloatBits(250.0f));
    EXPECT_EQ(device.GetRenderState(RenderState::FogColor), kSceneFogColour);  // not the background
    EXPECT_EQ(s.ReleaseDeviceObjects(), 0);
    EXPECT_EQ(s.InvalidateDeviceObjects(), 0);
}

TEST_F(SceneListsTest, ALongListLoadsEveryEntry) {
    std::string text = "[Colliders]\n";
    for (int i = 0; i < 1000; ++i) text += "C" + std::to_string(i) + "\n";
    text += "[C999]\nRadius=5\n";
    Scene& s = LoadScene(text);
    ASSERT_EQ(s.colliders.size(), 1000u);
    s.FrameMove(1.0 / 60.0);
    EXPECT_TRUE(s.FindCollision({0, 4, 0}, 0.5, false));
}

}  // namespace
