// Sound sources of models on the recording sound device: loading, the per-frame update
// (pose, volume, frequency with the Doppler shift, starting and stopping), what they
// report and record, states from outside, and their numbering for recordings.

#include "expr/globals.h"
#include "expr/multiplayer_client.h"
#include "model/globals.h"
#include "model/model_spawn.h"
#include "model/sound.h"
#include "platform/audio/recording_audio_device.h"
#include "tests/model/model_fixture.h"
#include "tools/makedata/wave_writer.h"

#include <cmath>

namespace {

// Runs Sound objects against a recording audio device and checks where the result of an update
// goes: into the device buffer, to the multiplayer client and to the recorder. The fixture points
// the program's globals at its own device and logs, so a test builds a sound from key text, calls
// Update or PlayEntry and reads back what arrived. The buffer is made while the sound is
// constructed, so device settings must be in place before that. Update marks a sound as locally
// driven, after which PlayEntry has no effect until the mark is taken away.
class SoundStateLog final : public PlayerStateSender {
public:
    void SendPosition(const Vector3&, const Quaternion&, const Vector3&) override {}
    void SendPartState(int32_t, uint8_t, uint8_t, double, const float (&)[3], const float (&)[3], const float (&)[3],
                       float, float, float) override {}
    void SendPartFlag(int32_t, uint8_t) override {}
    void SendSoundState(const ReceivedSoundState& state) override { sent.push_back(state); }
    std::vector<ReceivedSoundState> sent;
};

// Keeps the recorded states together with the index of their sound. Returning false means that the
// entry could not be made, which the sound answers by ending the recording.
class SoundRecordLog final : public SoundRecorder {
public:
    bool RecordSound(int32_t soundIndex, const ReceivedSoundState& state) override {
        if (full) return false;
        entries.push_back({soundIndex, state});
        return true;
    }
    struct Entry {
        int32_t index;
        ReceivedSoundState state;
    };
    std::vector<Entry> entries;
    // Set by a test to make every further entry fail.
    bool full = false;
};

// Fixture with two wave files of different sample rates, so that the rate found in a sound tells
// which file it loaded. The globals hold plain pointers to the members below, which have to be
// withdrawn before the fixture is destroyed.
class SoundTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        UseProgramFolder(folder.Path());
        // The file a sound falls back on when its section has no SoundFile key.
        folder.Write("SOUNDS/default.wav", WaveFile(22050));
        folder.Write("SOUNDS/motor.wav", WaveFile(11025));
        SoundDeviceObject = &device;
        // Kept so that TearDown can put the earlier client back; the device and the recorder
        // simply return to null.
        previousClient_ = MultiplayerClient;
        MultiplayerClient = &sent;
        CurrentSoundRecorder = &recorder;
        RecordingState = 0;
        // Sound numbering is global, so it starts afresh for each test.
        ResetSoundRegistry();
        // The Doppler shift needs a frame with some length; at 0 it is left out.
        FrameDeltaSeconds = 0.02;
    }
    void TearDown() override {
        SoundDeviceObject = nullptr;
        MultiplayerClient = previousClient_;
        CurrentSoundRecorder = nullptr;
        RecordingState = 0;
        ResetSoundRegistry();
        FrameDeltaSeconds = 0.0;
        ModelTest::TearDown();
    }
    // One channel of 400 samples at two bytes each, which makes the 800 bytes of wave data checked
    // in the first test.
    static std::string WaveFile(uint32_t rate) { return WritePcm16Wave(rate, 1, std::vector<int16_t>(400, 1000)); }

    // A sound of the section text (keys only; the header is added).
    std::unique_ptr<Sound> MakeSound(const std::string& keys) {
        return std::make_unique<Sound>("Motor", Write("m.3dm", "[Motor]\n" + keys));
    }
    // Buffers are numbered in the order the sounds created them during the test. With at(), a
    // buffer that was never made raises an exception instead of reading past the end.
    RecordedBuffer& Buffer(size_t i = 0) { return *device.buffers.at(i); }
    // Updates at the identity pose, so positions come out as written in the keys and repeated
    // updates add no movement.
    void Update(Sound& sound, int times = 1, bool send = false) {
        for (int i = 0; i < times; ++i) sound.Update(MatrixIdentity(), MatrixIdentity(), send);
    }
    // Picks the start and stop lines out of the device log and cuts their first nine characters,
    // leaving text such as "play looping". The cut is fixed, so it depends on the length of the
    // prefix in the log. The cast is there because this method is const and Log() gives access for
    // changing the log too.
    std::vector<std::string> PlayCalls() const {
        std::vector<std::string> calls;
        for (const std::string& line : const_cast<RecordingAudioDevice&>(device).Log())
            if (line.find(" play ") != std::string::npos || line.ends_with(" stop")) calls.push_back(line.substr(9));
        return calls;
    }

    RecordingAudioDevice device;
    SoundStateLog sent;
    SoundRecordLog recorder;

private:
    PlayerStateSender* previousClient_ = nullptr;
};

TEST_F(SoundTest, ASectionWithoutKeysLoopsDefaultWavAtTheOriginUnattenuatedAt8000) {
    auto sound = MakeSound("");
    EXPECT_EQ(sound->SoundFilePath, folder.File("SOUNDS/default.wav"));
    EXPECT_EQ(sound->Format.samplesPerSecond, 22050u);
    EXPECT_EQ(sound->WaveDataSize, 800u);
    ASSERT_NE(sound->SoundBuffer, nullptr);
    EXPECT_EQ(Buffer().dataSize, 800u);
    EXPECT_EQ(sound->Playing, 0);
    // 0xFFFF is the owner value of a sound that no remote instance holds.
    EXPECT_EQ(sound->OwnerId, 0xFFFF);
    EXPECT_EQ(sound->LocallyDriven, 0);

    // Three updates rather than one, so that a needless restart would show up as a second play
    // call.
    Update(*sound, 3);
    // The default comes from the missing Frequency key, not from the 22050 of the file.
    EXPECT_EQ(Buffer().frequency, 8000);
    EXPECT_EQ(Buffer().volume, 0);
    EXPECT_EQ(Buffer().pending.position, Vector3{});
    EXPECT_EQ(Buffer().pending.insideConeAngle, 360u);
    EXPECT_EQ(Buffer().pending.outsideConeAngle, 360u);
    EXPECT_EQ(Buffer().pending.coneOutsideVolume, 0);
    EXPECT_EQ(PlayCalls(), (std::vector<std::string>{"play looping"})) << "started at the first update, never stopped";
    EXPECT_EQ(sound->Playing, 1);
    EXPECT_EQ(sound->LocallyDriven, 1);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SoundTest, LoadingFailuresLeaveASoundWithoutBuffer) {
    // A null message means that the case must stay silent: having no device is not reported as an
    // error, unlike a bad file or a refused buffer.
    const struct {
        const char* name;
        std::string keys;
        bool hasDevice, refuse;
        const char* message;
    } cases[] = {
        {"missing file", "SoundFile=nothing.wav\n", true, false, "Bad wave file or file too big to fit in memory"},
        {"not a wave file", "SoundFile=bad.wav\n", true, false, "Bad wave file or file too big to fit in memory"},
        {"device refuses", "SoundFile=motor.wav\n", true, true, "Unable to create sound buffer"},
        {"no device", "SoundFile=motor.wav\n", false, false, nullptr},
    };
    folder.Write("SOUNDS/bad.wav", "RIFF\x04\0\0\0WAVX");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        // Both the refusal and the device pointer must be set before MakeSound, since construction
        // asks for the buffer.
        device.refuseBuffers = c.refuse;
        SoundDeviceObject = c.hasDevice ? &device : nullptr;
        const size_t buffersBefore = device.buffers.size();
        auto sound = MakeSound(c.keys);
        EXPECT_EQ(sound->SoundBuffer, nullptr);
        EXPECT_EQ(device.buffers.size(), buffersBefore);
        if (c.message) {
            ASSERT_EQ(messages.Count(), 1u);
            EXPECT_EQ(messages.Messages()[0].text, c.message);
            EXPECT_EQ(messages.Messages()[0].title, "Sound Definition Error");
        } else {
            EXPECT_EQ(messages.Count(), 0u);
        }
        // Still evaluated, reported and marked as driven, but never started; velocity 0.
        sound->Update(MatrixTranslation(1, 0, 0), MatrixIdentity(), true);
        // The move from x = 1 to x = 5 would give a velocity of 4 on a sound with a buffer; here
        // it has to stay 0 while the position is still reported.
        sound->Update(MatrixTranslation(5, 0, 0), MatrixIdentity(), true);
        EXPECT_EQ(sound->Playing, 0);
        EXPECT_EQ(sound->LocallyDriven, 1);
        ASSERT_FALSE(sent.sent.empty());
        EXPECT_EQ(sent.sent.back().vectors[kSoundPosition][0], 5.0f);
        EXPECT_EQ(sent.sent.back().vectors[kSoundVelocity][0], 0.0f);
        // The log lives as long as the test, so without this the next case could pass on the
        // reports of this one.
        sent.sent.clear();
    }
}

TEST_F(SoundTest, FollowsTheInstancePose) {
    auto sound = MakeSound("SoundFile=motor.wav\nPositionZ=2\nPositionY=0.5\nOrientationZ=1\nOrientationX=1\n"
                           "InsideConeAngle=90.9\nOutsideConeAngle=200\nConeOutsideVolume=-1500.5\n");
    const Matrix rotation = MatrixRotationY(1.5707964f);  // +z turns to +x
    const Matrix world = rotation * MatrixTranslation(10, 0, -4);
    // The position (0, 0.5, 2) turns to (2, 0.5, 0) and moves by (10, 0, -4) to (12, 0.5, -4). The
    // orientation (1, 0, 1) is only turned, giving (1, 0, -1), and keeps its length.
    sound->Update(world, rotation, false);
    const RecordedBuffer::Settings3D& set = Buffer().pending;
    ExpectNear(set.position, {12.0f, 0.5f, -4.0f});
    ExpectNear(set.coneOrientation, {1.0f, 0.0f, -1.0f});
    EXPECT_EQ(set.velocity, Vector3{}) << "the first update gives velocity 0";
    // Fractions are cut off towards zero: 90.9 becomes 90 and, below, -1500.5 becomes -1500.
    EXPECT_EQ(set.insideConeAngle, 90u);
    EXPECT_EQ(set.outsideConeAngle, 200u);
    EXPECT_EQ(set.coneOutsideVolume, -1500);
    // The velocity is the movement since the last update, whatever the frame's length.
    sound->Update(rotation * MatrixTranslation(10, 3, -4), rotation, false);
    // 3 m within a frame of 0.02 s gives 3, not 150.
    ExpectNear(Buffer().pending.velocity, {0.0f, 3.0f, 0.0f});
    EXPECT_EQ(Buffer().committed.position, Vector3{}) << "3-D settings wait for the listener's commit";
}

TEST_F(SoundTest, VolumeAndFrequencyAreTruncatedExpressionValues) {
    auto level = RegisterValue("Level", 0.0);
    auto duration = std::make_shared<std::vector<std::string>>();
    // Each evaluation of Length adds an entry to this list, which lets the test count them.
    RegisterValue("Length", 1.0, duration.get());
    auto sound = MakeSound("SoundFile=motor.wav\nVolume=Level*-1000\nFrequency=11025*(0.5+Level)\nDuration=Length\n");
    // At 0.6007 the volume -600.7 is cut to -600 and the frequency 11025 x 1.1007 = 12135.2 to
    // 12135. At 1e12 both values lie outside 32 bits and stop at the ends of the range instead of
    // wrapping.
    const struct {
        double level;
        int32_t volume, frequency;
    } cases[] = {{0.0, 0, 5512}, {0.6007, -600, 12135}, {1.0, -1000, 16537}, {1e12, std::numeric_limits<int32_t>::min(),
                                                                                std::numeric_limits<int32_t>::max()}};
    for (const auto& c : cases) {
        level->value = c.level;
        Update(*sound);
        EXPECT_EQ(Buffer().volume, c.volume) << c.level;
        EXPECT_EQ(Buffer().frequency, c.frequency) << c.level;
    }
    level->value = NAN;
    Update(*sound);
    EXPECT_EQ(Buffer().volume, 0) << "NaN becomes 0";
    // Four rows of the table and the NaN update make five.
    EXPECT_EQ(duration->size(), 5u) << "Duration is evaluated at every update";
}

TEST_F(SoundTest, TheCameraMovingAlongItsTargetShiftsTheFrequency) {
    auto sound = MakeSound("SoundFile=motor.wav\nFrequency=10000\n");
    // With frames of 0.1 s, a change of 3.377 m in the distance is a speed of 33.77 m/s.
    FrameDeltaSeconds = 0.1;
    // The shift is linear in the speed: 33.77 m/s takes away or adds a tenth, so 10000 becomes
    // 9000 or 11000. The steps build on each other, because each speed comes from the distance at
    // the update before.
    const struct {
        const char* name;
        float distance;
        int32_t frequency;
    } steps[] = {
        {"first update: no shift", 50.0f, 10000},
        {"receding at 33.77 m/s: 10 per cent lower", 53.377f, 9000},
        {"standing: none", 53.377f, 10000},
        {"approaching at 33.77 m/s: 10 per cent higher", 50.0f, 11000},
    };
    for (const auto& s : steps) {
        scene.cameraDistance = s.distance;
        Update(*sound);
        // A tolerance of 1 covers the rounding of the float distances and the cut to a whole
        // number.
        EXPECT_NEAR(Buffer().frequency, s.frequency, 1) << s.name;
    }
    // A frame without time shifts nothing (and divides by nothing).
    FrameDeltaSeconds = 0.0;
    scene.cameraDistance = 80.0f;
    Update(*sound);
    EXPECT_EQ(Buffer().frequency, 10000);
}

TEST_F(SoundTest, OnOffAndLoopingStartAndStopTheBuffer) {
    auto on = RegisterValue("SwitchOn", 0.0);
    auto off = RegisterValue("SwitchOff", 0.0);
    auto loop = RegisterValue("Loop", 1.0);
    // Each row runs on a new sound. On is handled before off, so both in one update start and stop
    // the buffer. Off reaches the buffer only while the sound counts as playing, and looping is
    // read at the moment of the start, which is why the last case loops first and then plays once.
    const struct {
        const char* name;
        std::vector<std::array<double, 3>> updates;  // on, off, looping per update
        std::vector<std::string> calls;
        uint8_t playing;
    } cases[] = {
        {"on starts once", {{1, 0, 1}, {1, 0, 1}, {1, 0, 1}}, {"play looping"}, 1},
        {"not looping", {{1, 0, 0}}, {"play once"}, 1},
        {"on and off in one update", {{1, 1, 1}}, {"play looping", "stop"}, 0},
        {"off alone does nothing", {{0, 1, 1}, {0, 0, 1}}, {}, 0},
        // An ended sound that played once stays "playing": on alone does not restart it.
        {"ended sound not restarted", {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {"play once"}, 1},
        {"off then on again", {{1, 0, 1}, {0, 1, 1}, {1, 0, 0}}, {"play looping", "stop", "play once"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the new sound is made, so that the calls of the previous case are not
        // counted.
        device.Log().clear();
        auto sound = MakeSound("SoundFile=motor.wav\nOn=SwitchOn\nOff=SwitchOff\nLooping=Loop\n");
        for (const auto& u : c.updates) {
            on->value = u[0];
            off->value = u[1];
            loop->value = u[2];
            Update(*sound);
        }
        EXPECT_EQ(PlayCalls(), c.calls);
        EXPECT_EQ(sound->Playing, c.playing);
    }
}

TEST_F(SoundTest, ReportsAndRecordsTheStateItPassedOn) {
    auto sound = MakeSound("SoundFile=motor.wav\nPositionX=1\nVolume=-300\nFrequency=9000\nLooping=0\n"
                           "InsideConeAngle=30\nOutsideConeAngle=60\nConeOutsideVolume=-100\nOrientationY=2\n");
    // A recognisable number, looked for again in the recorded entry.
    sound->SoundIndex = 7;
    // 1 is the recording state; playback is 2.
    RecordingState = 1;
    sound->Update(MatrixTranslation(0, 0, 1), MatrixIdentity(), true);
    sound->Update(MatrixTranslation(0, 0, 3), MatrixIdentity(), false);
    ASSERT_EQ(sent.sent.size(), 1u) << "only updates with the send flag report";
    const ReceivedSoundState& s = sent.sent[0];
    EXPECT_EQ(s.values[kSoundFrequency], 9000);
    EXPECT_EQ(s.values[kSoundVolume], -300);
    EXPECT_EQ(s.values[kSoundInsideConeAngle], 30);
    EXPECT_EQ(s.values[kSoundOutsideConeAngle], 60);
    EXPECT_EQ(s.values[kSoundConeOutsideVolume], -100);
    EXPECT_EQ(s.vectors[kSoundPosition][0], 1.0f);
    EXPECT_EQ(s.vectors[kSoundPosition][2], 1.0f);
    EXPECT_EQ(s.vectors[kSoundConeOrientation][1], 2.0f);
    EXPECT_EQ(s.flags[kSoundOn], 1);
    EXPECT_EQ(s.flags[kSoundOff], 0);
    EXPECT_EQ(s.flags[kSoundLooping], 0);
    ASSERT_EQ(recorder.entries.size(), 2u) << "every update is recorded";
    EXPECT_EQ(recorder.entries[1].index, 7);
    // The sound went from z = 1 to z = 3 between the two updates.
    EXPECT_EQ(recorder.entries[1].state.vectors[kSoundVelocity][2], 2.0f);

    // An entry that cannot be made stops the recording with one message.
    recorder.full = true;
    // The first update fails and sets RecordingState to 0, so the second no longer tries to
    // record. That is what keeps it to one message.
    Update(*sound, 2);
    EXPECT_EQ(RecordingState, 0);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Please stop your Recording");
    EXPECT_EQ(messages.Messages()[0].title, "System Memory Overflow");
}

TEST_F(SoundTest, StatesFromOutsidePlayOnlyForTheirOwnerAndNeverOverALocalSound) {
    ReceivedSoundState state;
    state.values[kSoundFrequency] = 12000;
    state.values[kSoundVolume] = -500;
    state.vectors[kSoundPosition][2] = 4.0f;
    state.flags[kSoundOn] = 1;
    state.flags[kSoundLooping] = 1;

    // This sound is never updated here, so it is not locally driven and accepts states. The first
    // entry makes its sender the owner.
    auto remote = MakeSound("SoundFile=motor.wav\n");
    remote->PlayEntry(state, 0);
    EXPECT_EQ(remote->OwnerId, 0);
    EXPECT_EQ(Buffer(0).frequency, 12000);
    EXPECT_EQ(Buffer(0).volume, -500);
    EXPECT_EQ(Buffer(0).pending.position, (Vector3{0, 0, 4}));
    EXPECT_EQ(remote->Playing, 1);
    state.values[kSoundFrequency] = 7000;
    // The frequency is changed first, so that an entry wrongly let through would be visible in the
    // buffer.
    remote->PlayEntry(state, 0xFFFF);
    EXPECT_EQ(Buffer(0).frequency, 12000) << "another owner is ignored";
    // The remote instance goes: the sound is free again.
    remote->SetOwnerIdentifier(0xFFFF);
    remote->Stop();
    EXPECT_EQ(remote->Playing, 0);
    remote->PlayEntry(state, 0xFFFF);
    EXPECT_EQ(Buffer(0).frequency, 7000);

    auto local = MakeSound("SoundFile=motor.wav\nFrequency=9000\n");
    // One update is enough to make the sound locally driven.
    Update(*local);
    local->PlayEntry(state, 3);
    EXPECT_EQ(Buffer(1).frequency, 9000) << "a locally driven sound ignores states";
    EXPECT_EQ(local->OwnerId, 0xFFFF);
    // Once the mark is withdrawn, the very same entry gets through.
    local->SetLocallyDriven(false);
    local->PlayEntry(state, 3);
    EXPECT_EQ(Buffer(1).frequency, 7000);

    // Taken away before the sound is made, so it never gets a buffer.
    SoundDeviceObject = nullptr;
    auto silent = MakeSound("SoundFile=motor.wav\n");
    silent->PlayEntry(state, 1);
    EXPECT_EQ(silent->OwnerId, 0xFFFF) << "a sound without buffer takes no owner";
}

TEST_F(SoundTest, TheModelNumbersItsSoundsForRecordings) {
    // Lists the section names S0, S1 and so on first, then writes one section for each.
    auto modelText = [](int sounds) {
        std::string text = "[Sounds]\n";
        for (int i = 0; i < sounds; ++i) text += "S" + std::to_string(i) + "\n";
        for (int i = 0; i < sounds; ++i) text += "[S" + std::to_string(i) + "]\nSoundFile=motor.wav\n";
        return text;
    };
    Model* first = LoadModel(Write("a.3dm", modelText(3)), "MAINMODEL", true);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Sounds.size(), 3u);
    EXPECT_EQ(first->SoundSections, (std::vector<std::string>{"S0", "S1", "S2"}));
    EXPECT_EQ(SoundCount, 3);
    EXPECT_EQ(static_cast<Sound&>(*first->Sounds[2]).SoundIndex, 2);
    EXPECT_EQ(RecordedSound(0), nullptr) << "outside playback the table stays empty";

    // During playback the sounds enter the table; those of 32 or more only count.
    ResetSoundRegistry();
    // Has to be set before loading, because sounds enter the table while the model is loaded.
    RecordingState = 2;
    Model* second = LoadModel(Write("b.3dm", modelText(34)), "MAINMODEL", true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(SoundCount, 34);
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(RecordedSound(i), second->Sounds[static_cast<size_t>(i)].get()) << i;
    // -1 lies below the table, 32 and 33 are within the count of 34 but past the table's 32
    // entries, and 1000 is beyond both.
    for (int32_t index : {-1, 32, 33, 1000}) EXPECT_EQ(RecordedSound(index), nullptr) << index;
    // Lowered by hand: entry 5 was filled a moment ago, so null now can only come from the check
    // against the count.
    SoundCount = 5;
    EXPECT_EQ(RecordedSound(5), nullptr) << "valid only below the count";
    EXPECT_NE(RecordedSound(4), nullptr);
    // A sound that goes leaves no entry behind.
    second->Sounds.erase(second->Sounds.begin() + 4);
    EXPECT_EQ(RecordedSound(4), nullptr);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SoundTest, AnInstanceDrivesItsSoundsEveryFrame) {
    Model* model = LoadModel(Write("a.3dm", "[Sounds]\nA\nB\n[A]\nSoundFile=motor.wav\nPositionZ=1\n[B]\n"),
                             "MAINMODEL", true);
    ASSERT_NE(model, nullptr);
    {
        // The block ends the instance's life while the model and its sounds live on, so the checks
        // after it see what the instance leaves behind.
        ModelSpawn spawn(model);
        spawn.isPlayer = 1;
        spawn.position = {0.0f, 2.0f, 0.0f};
        spawn.Update(0.02);
        ASSERT_EQ(device.buffers.size(), 2u);
        EXPECT_EQ(Buffer(0).pending.position.z, 1.0f);
        // The tolerance leaves room for movement during the step of 0.02 s.
        EXPECT_NEAR(Buffer(0).pending.position.y, 2.0f, 0.01f) << "at the instance's pose";
        // Both sounds are updated, but only one state is sent.
        EXPECT_EQ(sent.sent.size(), 1u) << "the flown instance's first sound reports";
        EXPECT_TRUE(Buffer(0).playing && Buffer(1).playing);
    }
    // The flown instance goes: its first sound stops and is free for states from outside.
    EXPECT_FALSE(Buffer(0).playing);
    // The second sound is not stopped with the instance and goes on looping.
    EXPECT_TRUE(Buffer(1).playing);
    EXPECT_EQ(static_cast<Sound&>(*model->Sounds[0]).LocallyDriven, 0);
}

}  // namespace
