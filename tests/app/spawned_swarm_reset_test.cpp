// F12 while a model heaps copies of itself on one point: the model is opened as a pilot opens
// it, its copies spawn until the scene says that it spawns no more, and the Reset key then
// brings the flight back to its start in the next frame, without spawning again, and that
// frame asks the scene about no more zones than spawning allows a few times over. A model
// whose copies spawn the next as they are made opens, with one message.

#include "app/framework/command_ids.h"
#include "app/scene_adapter.h"
#include "app/settings.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "input/serial_transmitter.h"
#include "model/model_spawn.h"
#include "platform/render/recording_device.h"
#include "platform/system/ini.h"
#include "platform/ui/dialog_script.h"
#include "platform/window/event_injection.h"
#include "platform/window/key_map.h"
#include "scene/globals.h"
#include "scene/scene.h"
#include "tests/app/run_frames.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

class SpawnedSwarmResetTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(folder.Path());
        FlushProfileCache();
        folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n");
        folder.Write("scene.def", "SCENES\\field\\field.sce\n");
        folder.Write("SCENES/field/field.sce", "[Main]\nShortTitle=Field\n[MainModel]\nPositionY=10\n");
        // 62 bytes: a user variable that spawns the model itself (slot 0, where it is flown),
        // a wind zone and a lifting surface with every key left out.
        folder.Write("MODELS/swarm.3dm", "[UserVariables]\nU\n[U]\nValue=spawn(0)\n[Winds]\nW\n[WindForces]\nF\n");
        savedPort = InterfacePortName;
        RecordingState = 0;
        SkipNextStep = 0;
    }
    void TearDown() override {
        app.reset();
        InterfacePortName = savedPort;
        FlushProfileCache();
    }
    void Start() {
        ReadSettings();
        app = std::make_unique<Volantis>(std::make_unique<RealSceneSubsystem>(), MakeIdleServices(),
                                         std::make_unique<OfflineNetSession>());
        UseRecordingDevice(*app, device);
        app->Ui().SetScript(&script);
        app->Clock().UseFixedStep(16);
        ASSERT_EQ(app->MakeMainWindow(), 0);
        ASSERT_EQ(app->Create(), 0);
    }
    void Answer(const std::string& line) {
        std::string error;
        ASSERT_TRUE(script.AddLines(line + "\n", error)) << error;
    }
    // The messages shown that say the scene spawns no more.
    size_t SpawnRefusals() const {
        size_t count = 0;
        for (const DialogScript::Record& record : script.Log())
            if (record.text.find("no further model is spawned") != std::string::npos) ++count;
        return count;
    }

    TempFolder folder;
    DialogScript script;
    std::unique_ptr<Volantis> app;
    RecordingDevice* device = nullptr;  // owned by the application's framework
    std::string savedPort;
};

TEST_F(SpawnedSwarmResetTest, F12AfterTheSwarmStoppedSpawningRestartsTheFlightInTheNextFrame) {
    Start();
    Answer("answer file Open ok path=swarm.3dm");  // the dialog opens in the models folder
    Answer("answer message * ok repeat");
    app->HandleCommand(cmd::OpenModel, CommandSource::Menu);
    for (int frame = 0; frame < 12 && SpawnRefusals() == 0; ++frame) RunFrames(*app, 1);
    ASSERT_EQ(SpawnRefusals(), 1u);
    const std::string refusal = script.Log().back().text;
    EXPECT_NE(refusal.find("wind zones and collider spheres in one frame step"), std::string::npos) << refusal;
    RunFrames(*app, 2);
    Scene* scene = CurrentScene;
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->flownInstance, nullptr);
    const ModelSpawn& flown = *scene->flownInstance;
    const size_t copies = scene->instances.size();
    EXPECT_LT(copies, kMaxSpawnedInstances);
    const double flownFor = flown.age;
    ASSERT_GT(flownFor, 0.05);

    // The Reset key: the flight starts again, and the next frame steps it.
    InjectKey(app->MainWindow(), vk::F(12), true);
    InjectKey(app->MainWindow(), vk::F(12), false);
    int frames = 0;
    while (frames < 4 && !(flown.age > 0.0 && flown.age < flownFor)) {
        RunFrames(*app, 1);
        ++frames;
    }
    EXPECT_LE(frames, 2) << "the key is taken in the next frame, which skips its step, and the frame after steps";
    EXPECT_DOUBLE_EQ(flown.age, 0.016);
    EXPECT_EQ(scene->instances.size(), copies) << "the copies are reset, and none is added";
    EXPECT_LE(scene->FrameQueryTests(), 3 * kSpawnQueryBudget);
    EXPECT_EQ(SpawnRefusals(), 1u) << "said once";
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(SpawnedSwarmResetTest, AModelWhoseInitialValueSpawnsItselfOpensWithOneMessage) {
    // 44 bytes: each copy spawns the next as it is made. The copies are made one after the
    // other, up to the scene's limit, and the flight goes on.
    folder.Write("MODELS/chain.3dm", "[UserVariables]\nU\n[U]\nInitialValue=spawn(0)\n");
    Start();
    Answer("answer file Open ok path=chain.3dm");
    Answer("answer message * ok repeat");
    app->HandleCommand(cmd::OpenModel, CommandSource::Menu);
    RunFrames(*app, 3);
    Scene* scene = CurrentScene;
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->flownInstance, nullptr);
    EXPECT_EQ(scene->instances.size(), kMaxSpawnedInstances);
    EXPECT_GT(scene->flownInstance->age, 0.0) << "the flight goes on";
    ASSERT_EQ(SpawnRefusals(), 1u);
    for (const DialogScript::Record& record : script.Log()) {
        if (record.text.find("no further model is spawned") != std::string::npos) {
            EXPECT_NE(record.text.find("the most it can hold"), std::string::npos) << record.text;
        }
    }

    // The Reset key: every copy's initial value spawns again, and is refused without a word.
    InjectKey(app->MainWindow(), vk::F(12), true);
    InjectKey(app->MainWindow(), vk::F(12), false);
    RunFrames(*app, 2);
    EXPECT_EQ(scene->instances.size(), kMaxSpawnedInstances);
    EXPECT_EQ(SpawnRefusals(), 1u);
    EXPECT_TRUE(script.Unexpected().empty());
}

}  // namespace
