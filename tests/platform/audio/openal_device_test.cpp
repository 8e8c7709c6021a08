// The sound device on OpenAL's null output (the tests run with ALSOFT_DRIVERS=null): what
// reaches OpenAL for buffers and the listener, and when.

#include "platform/openal/openal_device.h"
#include "tests/support/temp_folder.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the device through its public calls and reads the result back from OpenAL with
// QueryOpenAlSource and QueryOpenAlListener, so the checks see OpenAL's own values and not the
// device's copies. Frequency, volume, rolloff and Doppler can be read back straight after the
// call, while positions, velocities, directions and cones stay pending until
// CommitDeferredSettings. Refused values leave the earlier ones in force. The fixture opens a
// device for each of its tests; Pcm supplies the sound data.
TEST(SoundValues, FrequencyVolumeAndTheirConversions) {
    // 0 is accepted apart from the range 100 to 100000, because it stands for the data's own rate;
    // both ends of the range belong to it.
    const struct {
        int32_t hertz;
        bool accepted;
    } frequencies[] = {{0, true}, {99, false}, {100, true}, {100000, true}, {100001, false}, {-5, false}};
    for (const auto& f : frequencies) EXPECT_EQ(FrequencyAccepted(f.hertz), f.accepted) << f.hertz;
    // Gain is 10^(millibels / 2000): -2000 gives 10^-1 = 0.1 and -600 gives 10^-0.3 = 0.501187.
    // The conversion does not clamp, so 1 and -10001 still yield a gain although VolumeAccepted
    // refuses them.
    const struct {
        int32_t millibels;
        bool accepted;
        float gain;
    } volumes[] = {{0, true, 1.0f}, {-2000, true, 0.1f}, {-600, true, 0.501187f}, {-10000, true, 1e-5f},
                   {1, false, 1.00115f}, {-10001, false, 9.9885e-6f}};
    for (const auto& v : volumes) {
        EXPECT_EQ(VolumeAccepted(v.millibels), v.accepted) << v.millibels;
        // The tolerance scales with the gain. At -10000 it is 1e-9, narrow enough to tell 1e-5
        // from the 9.9885e-6 of -10001; a fixed 1e-4 would let even a gain of 0 pass there.
        EXPECT_NEAR(GainFromMillibels(v.millibels), v.gain, v.gain * 1e-4f) << v.millibels;
    }
    // Pitch is the wanted rate divided by the data's rate, so 33075 over 22050 gives 1.5. A zero
    // on either side gives 1, which for the data's rate also avoids a division by zero.
    EXPECT_FLOAT_EQ(PitchForFrequency(0, 22050), 1.0f) << "0: the data's own rate";
    EXPECT_FLOAT_EQ(PitchForFrequency(11025, 22050), 0.5f);
    EXPECT_FLOAT_EQ(PitchForFrequency(33075, 22050), 1.5f);
    EXPECT_FLOAT_EQ(PitchForFrequency(8000, 0), 1.0f);
}

// Builds sound data without a file. The byte count is taken as given and need not fill whole
// frames, which lets the tests pass cut-off data.
WaveSound Pcm(uint16_t channels, uint16_t bits, size_t bytes, uint32_t rate = 22050) {
    WaveSound sound;
    sound.format.formatTag = WaveFormat::kPcm;
    sound.format.channels = channels;
    sound.format.bitsPerSample = bits;
    sound.format.samplesPerSecond = rate;
    // Bytes per frame: stereo 16 bits gives 2 * 16 / 8 = 4, mono 24 bits gives 3.
    sound.format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    // 0x80 is the middle level of unsigned 8-bit PCM, so the 8-bit sounds are silent.
    sound.data.assign(bytes, 0x80);
    return sound;
}

class OpenAlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        device = OpenOpenAlDevice(&error);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use device
        // without a null check.
        ASSERT_NE(device, nullptr) << "OpenAL's null output did not open: " << error;
    }
    // Takes a fresh snapshot on each call, so call it again after a change. The check is EXPECT
    // because an ASSERT cannot be used in a function that returns a value; on failure the caller
    // gets the state as the query left it.
    OpenAlSourceState Source(const AudioBuffer& buffer) {
        OpenAlSourceState state;
        EXPECT_TRUE(QueryOpenAlSource(buffer, state));
        return state;
    }
    // Buffers held in a test body are destroyed before this member, unless the test resets it
    // first.
    std::unique_ptr<AudioDevice> device;
};

// A partial frame at the end does not prevent a buffer: mono 16 with 101 bytes holds 50 frames and
// one spare byte. Stereo 16 with 3 bytes is refused because a frame needs 4.
TEST_F(OpenAlDeviceTest, MakesBuffersForWholeFramesOfPcmOnly) {
    const struct {
        const char* name;
        WaveSound sound;
        bool made;
    } cases[] = {
        {"mono 8", Pcm(1, 8, 100), true},        {"stereo 8", Pcm(2, 8, 100), true},
        {"mono 16", Pcm(1, 16, 101), true},      {"stereo 16", Pcm(2, 16, 8), true},
        {"24 bits", Pcm(1, 24, 99), false},      {"three channels", Pcm(3, 16, 60), false},
        {"no whole frame", Pcm(2, 16, 3), false}, {"no data", Pcm(1, 8, 0), false},
        {"rate 0", Pcm(1, 8, 10, 0), false},
    };
    for (const auto& c : cases) EXPECT_EQ(device->CreateBuffer(c.sound) != nullptr, c.made) << c.name;
    WaveSound adpcm = Pcm(1, 16, 100);
    // Everything but the tag matches an accepted mono 16-bit sound, so the tag alone causes the
    // refusal.
    adpcm.format.formatTag = 2;
    EXPECT_EQ(device->CreateBuffer(adpcm), nullptr);
}

TEST_F(OpenAlDeviceTest, FrequencyAndVolumeActAtOnceAndOutOfRangeValuesAreIgnored) {
    auto buffer = device->CreateBuffer(Pcm(1, 16, 4000, 22050));
    ASSERT_NE(buffer, nullptr);
    buffer->SetFrequency(11025);
    buffer->SetVolume(-2000);
    // No commit comes before this query: 11025 / 22050 = 0.5 is already in OpenAL.
    EXPECT_FLOAT_EQ(Source(*buffer).pitch, 0.5f);
    EXPECT_NEAR(Source(*buffer).gain, 0.1f, 1e-6f);
    buffer->SetFrequency(50);       // below the range: kept
    buffer->SetVolume(300);         // above 0: kept
    EXPECT_FLOAT_EQ(Source(*buffer).pitch, 0.5f);
    EXPECT_NEAR(Source(*buffer).gain, 0.1f, 1e-6f);
    // Unlike 50, 0 is an accepted value, so it replaces the earlier 11025 instead of being
    // ignored.
    buffer->SetFrequency(0);
    EXPECT_FLOAT_EQ(Source(*buffer).pitch, 1.0f) << "0: the data's own rate";
}

TEST_F(OpenAlDeviceTest, ThreeDSettingsWaitForTheCommitAndGoOutWithZNegated) {
    auto buffer = device->CreateBuffer(Pcm(1, 8, 800));
    ASSERT_NE(buffer, nullptr);
    buffer->SetPosition({1.0f, 2.0f, 3.0f});
    buffer->SetVelocity({0.5f, 0.0f, -4.0f});
    buffer->SetConeOrientation({0.0f, 0.0f, 1.0f});
    buffer->SetConeAngles(90, 180);
    buffer->SetConeOutsideVolume(-2000);
    device->SetListenerPosition({5.0f, 6.0f, 7.0f});
    device->SetListenerOrientation({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    device->SetListenerVelocity({0.0f, 0.0f, 2.0f});
    // Taken before the commit, this still shows OpenAL's defaults: the origin, and a cone of 360
    // degrees, which means no cone.
    OpenAlSourceState before = Source(*buffer);
    EXPECT_EQ(before.position[0], 0.0f);
    EXPECT_EQ(before.coneInner, 360.0f);
    OpenAlListenerState listener;
    ASSERT_TRUE(QueryOpenAlListener(listener));
    EXPECT_EQ(listener.position[0], 0.0f);

    // One commit sends the pending settings of the buffer and of the listener together.
    device->CommitDeferredSettings();
    const OpenAlSourceState after = Source(*buffer);
    EXPECT_EQ(after.position[0], 1.0f);
    EXPECT_EQ(after.position[1], 2.0f);
    // Only z changes sign, since the two coordinate systems differ in handedness: 3 becomes -3 and
    // the velocity's -4 becomes 4, while x and y pass unchanged.
    EXPECT_EQ(after.position[2], -3.0f);
    EXPECT_EQ(after.velocity[2], 4.0f);
    EXPECT_EQ(after.direction[2], -1.0f);
    EXPECT_EQ(after.coneInner, 90.0f);
    EXPECT_EQ(after.coneOuter, 180.0f);
    EXPECT_NEAR(after.coneOuterGain, 0.1f, 1e-6f);
    ASSERT_TRUE(QueryOpenAlListener(listener));
    EXPECT_EQ(listener.position[2], -7.0f);
    // OpenAL's orientation is six floats, the facing vector and then the up vector, so index 2 is
    // the facing z and index 4 the up y.
    EXPECT_EQ(listener.orientation[2], -1.0f) << "facing +z in program axes is -z in OpenAL's";
    EXPECT_EQ(listener.orientation[4], 1.0f);
    EXPECT_EQ(listener.velocity[2], -2.0f);

    // Values that are not finite or not accepted never reach OpenAL.
    buffer->SetPosition({NAN, 0.0f, 0.0f});
    // 400 exceeds a full circle and also the outer angle of 90.
    buffer->SetConeAngles(400, 90);
    device->SetListenerPosition({0.0f, INFINITY, 0.0f});
    device->CommitDeferredSettings();
    // The 1 is left from the first commit; a refused setting does not fall back to a default.
    EXPECT_EQ(Source(*buffer).position[0], 1.0f);
    EXPECT_EQ(Source(*buffer).coneInner, 90.0f);
    ASSERT_TRUE(QueryOpenAlListener(listener));
    // One bad component refuses the whole vector: x was a finite 0 in the refused call, yet the
    // listener keeps its 5.
    EXPECT_EQ(listener.position[0], 5.0f);
}

TEST_F(OpenAlDeviceTest, StopPausesAndPlayGoesOn) {
    // 44100 bytes at 22050 bytes per second last two seconds, so the sound does not run out
    // between Play(false) and the query after it.
    auto buffer = device->CreateBuffer(Pcm(1, 8, 44100));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Source(*buffer).state, AL_INITIAL);
    buffer->Play(true);
    EXPECT_EQ(Source(*buffer).state, AL_PLAYING);
    EXPECT_TRUE(Source(*buffer).looping);
    buffer->Stop();
    EXPECT_EQ(Source(*buffer).state, AL_PAUSED) << "the position is kept";
    // Playing again also replaces the looping flag, although the source was only paused.
    buffer->Play(false);
    EXPECT_EQ(Source(*buffer).state, AL_PLAYING);
    EXPECT_FALSE(Source(*buffer).looping);
}

TEST_F(OpenAlDeviceTest, DopplerAndRolloffFactors) {
    // Made before the factor is set, and late after it. OpenAL keeps rolloff per source, so the
    // device has to update existing buffers and remember the value for new ones; the Doppler
    // factor belongs to the whole context.
    auto early = device->CreateBuffer(Pcm(1, 8, 100));
    device->SetDopplerFactor(0.0f);
    device->SetRolloffFactor(2.5f);
    auto late = device->CreateBuffer(Pcm(1, 8, 100));
    ASSERT_TRUE(early && late);
    OpenAlListenerState listener;
    ASSERT_TRUE(QueryOpenAlListener(listener));
    EXPECT_EQ(listener.dopplerFactor, 0.0f);
    EXPECT_EQ(Source(*early).rolloff, 2.5f);
    EXPECT_EQ(Source(*late).rolloff, 2.5f) << "buffers made later get it too";
    device->SetRolloffFactor(NAN);
    EXPECT_EQ(Source(*early).rolloff, 2.5f);
    // No effect sends are asked for (none is used); the sources play all the same.
    EXPECT_EQ(listener.auxiliarySends, 0);
    early->Play(false);
    EXPECT_EQ(Source(*early).state, AL_PLAYING);
}

TEST_F(OpenAlDeviceTest, BuffersOutliveTheDeviceObject) {
    auto buffer = device->CreateBuffer(Pcm(1, 8, 4000));
    ASSERT_NE(buffer, nullptr);
    buffer->Play(true);
    device.reset();  // the output stays open for the buffer
    buffer->SetFrequency(44100);
    // 44100 / 22050 = 2 shows that the setting still reaches a live source.
    EXPECT_FLOAT_EQ(Source(*buffer).pitch, 2.0f);
    buffer.reset();
    OpenAlListenerState listener;
    // The query takes no device, so its failure shows that no output is left open.
    EXPECT_FALSE(QueryOpenAlListener(listener)) << "closed with the last buffer";
}

}  // namespace
