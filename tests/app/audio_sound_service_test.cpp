// The application's sound device: opened once with its listener installed for the scene,
// its factors, and the silent run without a sound output.

#include "app/audio_sound_service.h"
#include "model/globals.h"
#include "platform/audio/recording_audio_device.h"
#include "platform/system/messages.h"
#include "scene/scene_hooks.h"

#include <gtest/gtest.h>

namespace {

// Messages go to a capturing sink during a test, so their number and text can be checked. TearDown
// puts the earlier sink back and clears the two global sound pointers, even when an ASSERT ended
// the test before Release.
class AudioSoundServiceTest : public ::testing::Test {
protected:
    void SetUp() override { previousSink_ = SetMessageSink(&messages); }
    void TearDown() override {
        SetMessageSink(previousSink_);
        SoundListener = nullptr;
        SoundDeviceObject = nullptr;
    }
    CapturingMessageSink messages;

private:
    MessageSink* previousSink_ = nullptr;
};

TEST_F(AudioSoundServiceTest, TheOpenDeviceServesTheSoundsAndTheScenesListener) {
    RecordingAudioDevice* device = nullptr;
    int opened = 0;
    // The counter shows how often the factory runs. The raw pointer lets the test look at the
    // device after its ownership has passed on; it is not used after Release.
    AudioSoundService service([&] {
        ++opened;
        auto made = std::make_unique<RecordingAudioDevice>();
        device = made.get();
        return made;
    });
    EXPECT_FALSE(service.HasListener());
    service.Init();
    // A repeated Init keeps the open device: the factory count stays at 1.
    service.Init();
    EXPECT_EQ(opened, 1);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(service.HasListener());
    EXPECT_EQ(SoundDeviceObject, device);
    ASSERT_NE(SoundListener, nullptr);

    service.SetListenerFactors(1.0, 0.0);
    service.SetRolloffFactor(0.25);
    SoundListener->SetOrientation({0, 0, 1}, {0, 1, 0});
    SoundListener->SetPosition({1, 2, 3});
    SoundListener->SetVelocity({0, 0, 5});
    EXPECT_EQ(device->listener.position, Vector3{}) << "deferred until the commit";
    SoundListener->CommitDeferredSettings();
    EXPECT_EQ(device->listener.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(device->listener.velocity, (Vector3{0, 0, 5}));
    // The log has the calls in the order made: the factors first, then the three deferred listener
    // settings, and the commit that applies them last.
    EXPECT_EQ(device->Log(), (std::vector<std::string>{"distance factor 1", "doppler factor 0", "rolloff factor 0.25",
                                                       "listener orientation 0,0,1 0,1,0", "listener position 1,2,3",
                                                       "listener velocity 0,0,5", "commit"}));

    service.Release();
    EXPECT_FALSE(service.HasListener());
    EXPECT_EQ(SoundListener, nullptr);
    EXPECT_EQ(SoundDeviceObject, nullptr);
    service.SetRolloffFactor(2.0);  // nothing to set: no crash
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(AudioSoundServiceTest, WithoutASoundOutputOneMessageThenSilence) {
    // An empty pointer from the factory stands for a machine on which no output can be opened.
    AudioSoundService service([] { return std::unique_ptr<AudioDevice>(); });
    service.Init();
    EXPECT_FALSE(service.HasListener());
    EXPECT_EQ(SoundListener, nullptr);
    EXPECT_EQ(SoundDeviceObject, nullptr);
    // With no device the setters and Release do nothing and add no message, so the count below is
    // still the one from Init.
    service.SetListenerFactors(1.0, 0.0);
    service.SetRolloffFactor(1.0);
    service.Release();
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Cannot initialize sound - Please exit other sound applications");
    EXPECT_EQ(messages.Messages()[0].title, "Sound Definition Error");
}

TEST_F(AudioSoundServiceTest, TheOpenAlServiceOpensTheNullOutput) {
    // Uses the OpenAL factory instead of a recording device. OpenAL Soft's null backend opens
    // without sound hardware, so a listener exists on a build machine too.
    auto service = MakeOpenAlSoundService();
    service->Init();
    EXPECT_TRUE(service->HasListener()) << "the tests run with ALSOFT_DRIVERS=null";
    EXPECT_NE(SoundDeviceObject, nullptr);
    service->Release();
    EXPECT_EQ(SoundDeviceObject, nullptr);
    EXPECT_EQ(messages.Count(), 0u);
}

}  // namespace
