// Lights: their keys, the device record they make and the order the scene gives them.

#include "platform/render/recording_device.h"
#include "scene/light.h"
#include "tests/scene/runtime/scene_fixture.h"

#include <cfloat>

namespace {

using LightTest = SceneTest;

// A section that exists but has no keys takes each default without reporting a message, so a scene
// may name a light and leave the rest out.
TEST_F(LightTest, ASectionWithoutKeysIsAWhiteDirectionalLightAlongZ) {
    const std::string path = Write("s.sce", "[Sun]\n");
    const LightDesc light = Light("Sun", path).Describe();
    EXPECT_EQ(light.Type, LightType::Directional);
    EXPECT_EQ(light.Diffuse, (ColorValue{1, 1, 1, 0}));
    EXPECT_EQ(light.Specular, (ColorValue{1, 1, 1, 0}));
    // Ambient is the diffuse colour times a factor, here the default 0.5, so white gives 0.5 in
    // each channel.
    EXPECT_EQ(light.Ambient, (ColorValue{0.5f, 0.5f, 0.5f, 0}));
    EXPECT_EQ(light.Position, (Vector3{}));
    EXPECT_EQ(light.Direction, (Vector3{0, 0, 1}));
    // The square root of FLT_MAX is about the largest range whose square still fits in a float.
    EXPECT_FLOAT_EQ(light.Range, std::sqrt(FLT_MAX));
    EXPECT_EQ(light.Attenuation0, 1.0f);
    EXPECT_EQ(light.Attenuation1, 0.0f);
    EXPECT_EQ(light.Attenuation2, 0.0f);
    EXPECT_EQ(light.Theta, 0.0f);
    EXPECT_EQ(light.Phi, 0.0f);
    EXPECT_EQ(light.Falloff, 0.0f);
    EXPECT_EQ(messages.Count(), 0u);
}

// The match is case-sensitive, and text that matches neither Point nor Spot falls back to
// Directional, ParallelPoint included.
TEST_F(LightTest, TheTypeTextIsComparedExactly) {
    const struct {
        const char* text;
        LightType type;
    } cases[] = {
        {"Point", LightType::Point},          {"point", LightType::Directional},
        {"Spot", LightType::Spot},            {"SPOT", LightType::Directional},
        {"ParallelPoint", LightType::Directional}, {"Directional", LightType::Directional},
        {"Lamp", LightType::Directional},
    };
    for (const auto& c : cases) {
        const std::string path = Write("s.sce", std::string("[L]\nType=") + c.text + "\n");
        // Each pass rewrites the same file name, so the cache is dropped first; a cached copy
        // would still hold the previous case's Type.
        FlushProfileCache();
        EXPECT_EQ(Light("L", path).Describe().Type, c.type) << c.text;
    }
}

TEST_F(LightTest, DirectionIsMadeUnitLengthAndAZeroDirectionStaysZero) {
    // VectorZ defaults to 1, so Slanted and None must set it to 0 themselves. Slanted has length
    // 5, and 3/5 and -4/5 give 0.6 and -0.8.
    const std::string path = Write("s.sce",
                                   "[Long]\nVectorZ=2\n[Slanted]\nVectorX=3\nVectorY=-4\nVectorZ=0\n"
                                   "[None]\nVectorZ=0\n");
    EXPECT_EQ(Light("Long", path).Describe().Direction, (Vector3{0, 0, 1}));
    ExpectNear(Light("Slanted", path).Describe().Direction, {0.6f, -0.8f, 0});
    EXPECT_EQ(Light("None", path).Describe().Direction, (Vector3{}));
}

TEST_F(LightTest, NumbersAreExpressionsEvaluatedOnceWhenRead) {
    // A colour from a quick parameter keeps the value the parameter had when the light was read.
    const std::string path = Write("s.sce",
                                   "[QuickParameters]\nRed\n[Red]\nCurrentValue=0.25\n"
                                   "[L]\nType=Spot\nColorR=Red*2\nColorG=0.5\nColorB=0\nAmbientFactor=0.1+0.1\n"
                                   "PositionX=10*2\nPositionY=3\n");
    QParmObject parameters(path, "s");
    // The parameters must be loaded before the light is built, because ColorR refers to Red by
    // name.
    parameters.LoadQuickParameters();
    Light light("L", path);
    // Changed between construction and Describe: red must stay 0.25*2 = 0.5, where a late
    // evaluation would give 2.
    parameters.QuickParameters()[0]->currentValue = 1.0;

    const LightDesc d = light.Describe();
    EXPECT_EQ(d.Type, LightType::Spot);
    EXPECT_EQ(d.Diffuse, (ColorValue{0.5f, 0.5f, 0.0f, 0.0f}));
    // The factor 0.1+0.1 = 0.2 times the diffuse 0.5 gives 0.1, compared with a tolerance for
    // float rounding.
    ExpectNear({d.Ambient.r, d.Ambient.g, d.Ambient.b}, {0.1f, 0.1f, 0.0f});
    EXPECT_EQ(d.Position, (Vector3{20, 3, 0}));
    EXPECT_EQ(d.Theta, 0.0f);
    EXPECT_EQ(d.Phi, 0.0f);
}

TEST_F(LightTest, ApplySetsEnablesAndSwitchesLightingOn) {
    const std::string path = Write("s.sce", "[L]\nType=Point\n");
    RecordingDevice device;
    // Lighting starts off so that the final 1 can only come from Apply; clearing the log then
    // leaves Apply's calls alone in it.
    device.SetRenderState(RenderState::Lighting, 0);
    device.ClearLog();
    Light("L", path).Apply(device, 3);
    const std::vector<std::string>& log = device.Log();
    ASSERT_EQ(log.size(), 3u);
    // rfind with position 0 tests for a prefix, so the rest of the logged record is left
    // unchecked.
    EXPECT_EQ(log[0].rfind("SetLight 3 ", 0), 0u) << log[0];
    EXPECT_EQ(log[1], "LightEnable 3 1");
    EXPECT_EQ(log[2].rfind("SetRenderState Lighting", 0), 0u) << log[2];
    EXPECT_EQ(device.GetLight(3).Type, LightType::Point);
    EXPECT_TRUE(device.GetLightEnable(3));
    EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 1u);
}

TEST_F(LightTest, TheSceneGivesEveryLightInListOrderEvenPastTheDeviceLimit) {
    std::string text = "[Lights]\n";
    for (int i = 0; i < 10; ++i) text += "L" + std::to_string(i) + "\n";
    // Each light's red value is its own index, which lets the records read back below prove the
    // order.
    for (int i = 0; i < 10; ++i) text += "[L" + std::to_string(i) + "]\nColorR=" + std::to_string(i) + "\n";
    Scene& s = LoadScene(text);
    ASSERT_EQ(s.lights.size(), 10u);
    RecordingDevice device;
    device.ClearLog();
    s.SetLights(device);
    const std::vector<std::string> sets = device.CallsStartingWith("SetLight ");
    ASSERT_EQ(sets.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sets[i].rfind("SetLight " + std::to_string(i) + " ", 0), 0u) << sets[i];
    // All ten calls are checked in the log, but records are read back only for indices 0 to 7. Red
    // is not clamped to 1: light 7 keeps 7.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(device.GetLight(i).Diffuse.r, static_cast<float>(i));
    EXPECT_EQ(device.CountCalls("LightEnable"), 10u);
}

}  // namespace
