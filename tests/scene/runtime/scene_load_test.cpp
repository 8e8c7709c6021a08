// Reading a scene file: [Main], [Viewer], the state of the previous flight, and what
// happens with values that make no sense.

#include "tests/scene/runtime/scene_fixture.h"

#include <limits>

namespace {

using SceneLoadTest = SceneTest;

TEST_F(SceneLoadTest, AFileWithoutMainAndViewerTakesTheDefaults) {
    // Both globals get values that differ from the defaults first, so the checks below prove that
    // loading writes 1/120 and 1.0 even when the file has no [Main], instead of leaving what an
    // earlier scene set.
    PhysicsStepLength = 0.5;
    SoundRolloffFactor = 3.0;
    Scene& s = LoadScene("; nothing\n", "field.sce");
    EXPECT_EQ(s.backgroundColour, 0x00FFFFFFu);
    EXPECT_EQ(s.zoomBackgroundColour, 0x00FFFFFFu);
    EXPECT_EQ(s.fogOff, 1);
    EXPECT_EQ(s.fogStart, 5.0);
    EXPECT_EQ(s.fogEnd, 100.0);
    EXPECT_EQ(s.fov, 0.75);
    ASSERT_NE(s.fovExpression, nullptr);
    EXPECT_EQ(s.fovExpression->Text(), "0.75");
    EXPECT_EQ(s.timeFactor, 1.0);
    EXPECT_EQ(PhysicsStepLength, 1.0 / 120.0);
    EXPECT_EQ(SoundRolloffFactor, 1.0);
    EXPECT_EQ(s.viewerStart, (Vector3{}));
    EXPECT_EQ(s.eye, (Vector3{}));
    EXPECT_EQ(s.target, (Vector3{}));
    EXPECT_EQ(s.shortTitle, "field.sce");
    EXPECT_EQ(s.sectionName, "field.sce");
    // No slot is taken because the file lists no models. Listed models get their slots from 500
    // upwards: the first is 500, the second 501.
    EXPECT_EQ(s.nextFreeSlot, 500);
    EXPECT_EQ(s.groundViewer, 1);
    EXPECT_EQ(messages.Count(), 0u);
    // The scene is the current one for the application and for the models.
    EXPECT_EQ(CurrentScene, &s);
    EXPECT_EQ(CurrentModelScene, &s);
}

// Numeric keys may hold arithmetic: PositionY=1+0.7 gives 1.7, and MinimumCalcsPerSecond=100*2
// gives a physics step of 1/200 s, the reciprocal of the key.
TEST_F(SceneLoadTest, MainAndViewerKeysAreExpressions) {
    Scene& s = LoadScene(
        "[Main]\nShortTitle=My Field\nWindowBackgroundColorR=0.5\nWindowBackgroundColorG=0.25\n"
        "WindowBackgroundColorB=1.0\nZoomWindowBackgroundColorR=0\nZoomWindowBackgroundColorG=0\n"
        "ZoomWindowBackgroundColorB=0\nFogPresent=0.001\nFogStart=10*2\nFogEnd=300\nFOV=0.5+0.5\n"
        "TimeFactor=2\nMinimumCalcsPerSecond=100*2\nSoundRolloffFactor=0.5\n"
        "[Viewer]\nPositionX=-12\nPositionY=1+0.7\nPositionZ=3\n");
    EXPECT_EQ(s.shortTitle, "My Field");
    // Components are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, 0.25 gives
    // 63.75 and so 63.
    EXPECT_EQ(s.backgroundColour, 0x007F3FFFu);  // 127, 63, 255, alpha 0
    EXPECT_EQ(s.zoomBackgroundColour, 0u);
    EXPECT_EQ(s.fogOff, 0);  // only an exact 0 switches fog off
    EXPECT_EQ(s.fogStart, 20.0);
    EXPECT_EQ(s.fogEnd, 300.0);
    EXPECT_EQ(s.fov, 1.0);
    EXPECT_EQ(s.timeFactor, 2.0);
    EXPECT_EQ(PhysicsStepLength, 1.0 / 200.0);
    EXPECT_EQ(SoundRolloffFactor, 0.5);
    EXPECT_EQ(s.viewerStart, (Vector3{-12.0f, 1.7f, 3.0f}));
    EXPECT_EQ(s.eye, s.viewerStart);
    EXPECT_EQ(s.target, (Vector3{}));
    EXPECT_EQ(messages.Count(), 0u);
}

// The packed value is (r * 256 + g) * 256 + b over the scaled components, with no clamping to a
// byte. A blue of 2.0 becomes 510 = 0x1FE, so its upper bit lands in green, while 0.999 gives
// 254.745 and so 0xFE. NaN counts as 0.
TEST_F(SceneLoadTest, ColoursArePackedByTruncationAndSpillOverOutsideTheRange) {
    const struct {
        double r, g, b;
        uint32_t packed;
    } cases[] = {
        {1.0, 1.0, 1.0, 0x00FFFFFFu},
        {0.5, 0.25, 1.0, 0x007F3FFFu},
        {0.999, 0.0, 0.0, 0x00FE0000u},
        {0.0, 0.0, 2.0, 0x000001FEu},      // 510 spills into green
        {0.0, 0.0, -1.0 / 255.0, 0xFFFFFFFFu},  // -1 borrows from every byte
        {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackSceneColour(c.r, c.g, c.b), c.packed) << c.r << " " << c.g << " " << c.b;
    // Far beyond the range: saturated components, 32-bit wrap-around, no overflow trap.
    EXPECT_EQ(PackSceneColour(0.0, 0.0, 1e10), 0x7FFFFFFFu);
    // The unsigned literals make the expected value wrap modulo 2^32, where signed arithmetic
    // would overflow with undefined behaviour. The inner sum wraps to 0x7FFFFEFF and the whole to
    // 0x7FFEFEFF.
    EXPECT_EQ(PackSceneColour(1e10, 1e10, 1e10), (0x7FFFFFFFu * 256u + 0x7FFFFFFFu) * 256u + 0x7FFFFFFFu);
    // Blue is left out of the file and takes its default of 1.0, which is why 1.0 is the third
    // argument of the comparison.
    Scene& s = LoadScene("[Main]\nWindowBackgroundColorR=1e10\nWindowBackgroundColorG=-1e10\n");
    EXPECT_EQ(s.backgroundColour, PackSceneColour(1e10, -1e10, 1.0));
}

TEST_F(SceneLoadTest, TheShortTitleZeroOrMissingGivesTheFileNameWithoutItsFolder) {
    // A title of 0 counts as no title, so the file name stands in for it.
    EXPECT_EQ(LoadScene("[Main]\nShortTitle=0\n", "a.sce").shortTitle, "a.sce");
    EXPECT_EQ(LoadScene("[Main]\nShortTitle= Quoted \n", "b.sce").shortTitle, "Quoted");
    // A scene named without any folder keeps the whole name.
    Scene bare("plain.sce");
    // This scene is built from a bare name instead of through LoadScene, so its path has no folder
    // separator to cut at.
    bare.Load();
    EXPECT_EQ(bare.sectionName, "plain.sce");
    EXPECT_EQ(bare.shortTitle, "plain.sce");
}

TEST_F(SceneLoadTest, LoadingClearsThePreviousFlight) {
    StatusText = "Status:Collision-x";
    // These flags and the status text are globals that outlive a Scene. Each is made non-default
    // here, so a reset that Load leaves out shows up as a 1 below.
    SimulationFrozen = CrashLatched = LaunchDeferred = ShowAux1AsThrottleFlag = 1;
    Scene& s = LoadScene("[Main]\n");
    EXPECT_EQ(StatusText, "Status:Normal");
    EXPECT_EQ(SimulationFrozen, 0);
    EXPECT_EQ(CrashLatched, 0);
    EXPECT_EQ(LaunchDeferred, 0);
    EXPECT_EQ(ShowAux1AsThrottleFlag, 0);
    // Loading a scene file leaves the flown model unset; it comes from a separate LoadMainModel
    // call afterwards.
    EXPECT_EQ(s.mainModel, nullptr);
    EXPECT_TRUE(s.mainTitle.empty());
    EXPECT_TRUE(s.mainModelPath.empty());
    EXPECT_EQ(s.playerVelocity, (Vector3{}));
    EXPECT_EQ(s.mainStart, (Vector3{}));
}

TEST_F(SceneLoadTest, ZeroCalculationsPerSecondMakeAnInfiniteStep) {
    // The step is 1/0 in floating point, which is infinity and no trap. Unlike a TimeFactor of 0,
    // this value is kept and gives no message.
    LoadScene("[Main]\nMinimumCalcsPerSecond=0\n");
    EXPECT_TRUE(std::isinf(PhysicsStepLength));
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SceneLoadTest, SceneViewModeIsOnlyCheckedAsAnExpression) {
    LoadScene("[Main]\nSceneViewMode=NoSuchName\n");
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Syntax Error");
    // Messages add up across loads, so the list is emptied before the second load is judged.
    messages.Clear();
    LoadScene("[Main]\nSceneViewMode=*none*\n");
    EXPECT_EQ(messages.Count(), 0u);
}

// Each row spoils one key and the other keeps its default, so both defaults can be checked for
// every row. 0/0 gives NaN and 1/0 infinity. FOV=4 is refused although it is positive and finite,
// so the field of view has an upper bound too.
TEST_F(SceneLoadTest, ATimeFactorOrFieldOfViewThatMakesNoSenseIsReplacedWithAMessage) {
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"TimeFactor", "0"}, {"TimeFactor", "-1"}, {"TimeFactor", "0/0"}, {"TimeFactor", "1/0"},
        {"FOV", "0"},        {"FOV", "4"},         {"FOV", "0/0"},
    };
    for (const auto& c : cases) {
        messages.Clear();
        Scene& s = LoadScene(std::string("[Main]\n") + c.key + "=" + c.text + "\n");
        EXPECT_EQ(s.timeFactor, 1.0) << c.key << "=" << c.text;
        EXPECT_EQ(s.fov, 0.75) << c.key << "=" << c.text;
        ASSERT_EQ(messages.Count(), 1u) << c.key << "=" << c.text;
        EXPECT_EQ(messages.Messages()[0].title, "Scene Definition Error");
    }
}

// A scene file cut short (or empty) says what is missing; a whole one, even without models,
// does not.
TEST_F(SceneLoadTest, AFileCutShortSaysWhatIsMissing) {
    const std::string whole = "[Main]\nShortTitle=Field\n[Models]\nGround\n[Ground]\nFileName=ground.3dm\n"
                              "[SpawnList]\nGroundA\n[GroundA]\nModelName=Ground\n";
    // The first and third texts both lack [Models], but only the third stops in the middle of a
    // line, and only it is reported. The last two cut the whole text just before [Ground] and just
    // after the nine characters of [GroundA], leaving a listed name without its key.
    const struct {
        std::string text;
        const char* missing;  // nullptr: loaded whole
    } cases[] = {
        {"[Main]\nShortTitle=Field\n", nullptr},
        {"", "the file is empty (0 bytes)"},
        {"[Main]\nShortTitle=Fie", "its list [Models] is missing or empty"},
        {whole.substr(0, whole.find("[Ground]")), "[Models] names Ground, but [Ground] has no FileName"},
        {whole.substr(0, whole.find("[GroundA]") + 9), "[SpawnList] names GroundA, but [GroundA] has no ModelName"},
    };
    // Only messages with the given title are counted, so others that a cut file may cause do not
    // disturb the check.
    auto CountTitled = [this](const std::string& title) {
        size_t count = 0;
        for (const auto& m : messages.Messages()) count += m.title == title ? 1 : 0;
        return count;
    };
    WriteModel("ground.3dm", "Ground");  // the model files named are there
    for (const auto& c : cases) {
        messages.Clear();
        Scene& s = LoadScene(c.text);
        EXPECT_EQ(s.LoadedWhole(), c.missing == nullptr) << c.text;
        if (!c.missing) {
            EXPECT_EQ(CountTitled("Scene Definition Error"), 0u) << c.text;
            continue;
        }
        // One message per scene, naming one gap: the empty file is reported as empty and not also
        // as lacking [Models].
        ASSERT_EQ(CountTitled("Scene Definition Error"), 1u) << c.text;
        for (const auto& m : messages.Messages())
            if (m.title == "Scene Definition Error") {
                EXPECT_NE(m.text.find("Scene " + s.dataFilePath + " is incomplete"), std::string::npos) << m.text;
                EXPECT_NE(m.text.find(c.missing), std::string::npos) << m.text;
            }
    }
}

TEST_F(SceneLoadTest, AViewerThatIsNotFiniteStandsAtZeroOnThatAxis) {
    // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so it would turn
    // infinite in the Vector3. Each axis is judged alone: Y keeps its 2.
    Scene& s = LoadScene("[Viewer]\nPositionX=1/0\nPositionY=2\nPositionZ=1e39\n");
    EXPECT_EQ(s.viewerStart, (Vector3{0.0f, 2.0f, 0.0f}));
    EXPECT_TRUE(IsFinite(s.eye));
}

TEST_F(SceneLoadTest, AMissingSceneFileLoadsWithDefaults) {
    scene = std::make_unique<Scene>(folder.File("missing.sce"));
    // A file that does not exist still loads, without a message, whereas an existing file of 0
    // bytes is reported as incomplete.
    EXPECT_TRUE(scene->Load());
    EXPECT_EQ(scene->backgroundColour, 0x00FFFFFFu);
    EXPECT_TRUE(scene->lights.empty());
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SceneLoadTest, DestroyingTheSceneUnhooksIt) {
    LoadScene("[Main]\n");
    // Destroying the scene must clear both global pointers, or they would dangle and later queries
    // would reach a dead scene.
    scene.reset();
    EXPECT_EQ(CurrentScene, nullptr);
    EXPECT_EQ(CurrentModelScene, nullptr);
}

}  // namespace
