// Sounds in the scene: numbered from 0 at every scene load, placed at their instance every
// frame step, shifted by the camera's distance to its target, and committed with the
// listener once per step.

#include "model/sound.h"
#include "platform/audio/recording_audio_device.h"
#include "scene/audio_listener.h"
#include "tests/scene/runtime/scene_fixture.h"
#include "tools/makedata/wave_writer.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

class SceneSoundTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ResetSoundRegistry();
        Write("SOUNDS/hum.wav", WritePcm16Wave(8000, 1, std::vector<int16_t>(800, 100)));
        WriteModel("pair.3dm", "Pair", "[Sounds]\nA\nB\n[A]\nSoundFile=hum.wav\n[B]\nSoundFile=hum.wav\n");
        WriteFlyer("flyer.3dm", "Flyer", "[Sounds]\nEngine\n[Engine]\nSoundFile=hum.wav\nFrequency=8000\n");
    }
    void TearDown() override {
        SoundDeviceObject = nullptr;
        ResetSoundRegistry();
        SceneTest::TearDown();
    }
    static int32_t IndexOf(Model* model, size_t sound) {
        return static_cast<Sound&>(*model->Sounds.at(sound)).SoundIndex;
    }
    Scene& LoadField() {
        Scene& s = LoadScene("[Viewer]\nPositionX=-10\nPositionY=2\n[MainModel]\nPositionY=100\n"
                             "[Models]\nPair\n[Pair]\nFileName=pair.3dm\n");
        s.LoadMainModel("flyer.3dm");
        LaunchDeferred = 0;
        return s;
    }
};

TEST_F(SceneSoundTest, EverySceneLoadNumbersItsSoundsFromZero) {
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        Scene& s = LoadField();
        EXPECT_EQ(SoundCount, 3);
        EXPECT_EQ(IndexOf(s.ModelInSlot(kFirstSceneModelSlot), 0), 0);
        EXPECT_EQ(IndexOf(s.ModelInSlot(kFirstSceneModelSlot), 1), 1);
        EXPECT_EQ(IndexOf(s.mainModel, 0), 2);
    }
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SceneSoundTest, TheFlownModelsSoundFollowsItAndIsCommittedWithTheListener) {
    RecordingAudioDevice device;
    AudioDeviceListener listener(device);
    SoundDeviceObject = &device;
    SoundListener = &listener;
    Scene& s = LoadField();
    ASSERT_EQ(device.buffers.size(), 3u);
    RecordedBuffer& engine = *device.buffers[2];
    FrameDeltaSeconds = kStep;
    for (int i = 0; i < 40; ++i) s.FrameMove(kStep);
    EXPECT_EQ(device.commits, 40) << "one commit per step";
    const ModelSpawn& flown = *s.flownInstance;
    ExpectNear(engine.committed.position, Vec3TransformCoord({}, flown.WorldMatrix()), 0.5f);
    EXPECT_LT(engine.committed.position.y, 99.0f) << "it fell, and its sound with it";
    EXPECT_TRUE(engine.playing);
    // The ground viewer's eye stands still while the target falls towards its height: the
    // distance shrinks, so the sound plays higher than its 8000 Hz.
    EXPECT_GT(engine.frequency, 8000);
    EXPECT_EQ(device.listener.position, s.eye);
    FrameDeltaSeconds = 0.0;
}

}  // namespace
