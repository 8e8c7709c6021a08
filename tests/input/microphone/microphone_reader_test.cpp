// The microphone reader thread: a recording from a device in memory and, through SDL's
// disk audio driver, from a file standing in for the sound card (every case of the signal
// table: channel counts, polarities, rates, noise, a missing sync, a glitch); start and
// stop while capturing; the device closed only after the thread has ended; the
// configuration and level options; a recording device that does not open.

#include "input/channels.h"
#include "input/microphone_reader.h"
#include "platform/system/messages.h"
#include "tests/input/microphone/fake_capture.h"
#include "tests/input/microphone/fake_mixer.h"
#include "tests/input/microphone/ppm_cases.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The tests run a MicrophoneReader through Start, its capturing thread and Stop, and look at what
// it leaves in the global MicrophoneChannels, where encoded value k arrives in channel k + 1.
// Sound comes either from a fake device in memory or from a raw file read by SDL's disk driver. As
// decoding happens on another thread, a test waits with WaitFor on the reader's counters before it
// checks values. Channels start at this marker, which lies outside the decoded range 0 to 1, so a
// channel that was never written can be told from one that decoded to 0.
constexpr float kUntouched = -3.0f;

// Each test begins with a mixer whose first line, "Line", is selected and whose level is 0.5, so
// any change made by the reader is visible.
class MicrophoneReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink_ = SetMessageSink(&messages);
        for (auto& channel : MicrophoneChannels) channel = kUntouched;
        mixer->control = SourceSelectionKind::Multiplexer;
        mixer->lines = {{"Line", false}, {"Mic", true}};
        mixer->values = {true, false};
        mixer->level = 0.5;
    }
    void TearDown() override { SetMessageSink(previousSink_); }

    MicrophoneReader::CaptureOpener FakeOpener() {
        // The request is ignored. Each call counts as an open, and the fake's destructor counts
        // the close, so tests can compare the two.
        return [state = capture](const CaptureRequest&) {
            state->opened.fetch_add(1);
            CaptureOpenResult result;
            result.deviceName = "Fake Recorder";
            result.device = std::make_unique<FakeCaptureDevice>(state);
            return result;
        };
    }

    CapturingMessageSink messages;
    std::shared_ptr<FakeCaptureState> capture = std::make_shared<FakeCaptureState>();
    std::shared_ptr<FakeMixerState> mixer = std::make_shared<FakeMixerState>();

private:
    MessageSink* previousSink_ = nullptr;
};

// Renders four equal frames. The fake device loops its samples by default, so this short recording
// can feed a reader for as long as it runs.
std::vector<int16_t> EightChannelRecording(const std::vector<double>& values, int rate = 48000) {
    PpmSignalOptions options;
    options.sampleRate = rate;
    PpmSignal signal(options);
    for (int i = 0; i < 4; ++i) signal.AddFrame(values);
    return signal.Render();
}

TEST_F(MicrophoneReaderTest, DecodesWhileRunningAndClosesTheDeviceOnlyAfterTheThreadEnded) {
    const std::vector<double> values = SpreadValues(8);
    capture->samples = EightChannelRecording(values);
    // A piece of 256 samples lasts about 5.3 ms at 48000 Hz, so this runs roughly ten times faster
    // than a sound card. The fake still waits inside each read, which gives Stop a good chance of
    // arriving during one.
    capture->pace = std::chrono::microseconds(500);
    MicrophoneReader reader(FakeOpener(), FakeMixerOpener(mixer));
    ASSERT_TRUE(reader.Start({}));
    EXPECT_TRUE(reader.Running());
    EXPECT_TRUE(MicrophoneReaderRunning.load());
    // The recording holds four frames, so five applied ones mean that decoding went on past the
    // point where it loops.
    ASSERT_TRUE(WaitFor([&] { return reader.FramesApplied() >= 5; }));
    for (size_t k = 0; k < values.size(); ++k) EXPECT_NEAR(MicrophoneChannels[k + 1].load(), values[k], 0.005);
    EXPECT_EQ(MicrophoneChannels[9].load(), kUntouched);
    reader.Stop();
    EXPECT_FALSE(reader.Running());
    EXPECT_FALSE(MicrophoneReaderRunning.load());
    // The close is expected from Stop itself, as the reader object is still alive here.
    EXPECT_EQ(capture->closed.load(), 1);
    // The fake sets this flag when it is destroyed while a read is still under way, that is, when
    // the device goes before the thread has ended.
    EXPECT_FALSE(capture->closedWhileReading.load());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(MicrophoneReaderTest, StartsAndStopsWhileCapturing) {
    capture->samples = EightChannelRecording(SpreadValues(8));
    MicrophoneReader reader(FakeOpener(), FakeMixerOpener(mixer));
    for (int round = 0; round < 25; ++round) {
        // Odd rounds read without waiting and even ones wait 300 microseconds per piece. The pace
        // is a plain field that the reader thread reads, so it may change only between Stop and
        // the next Start.
        capture->pace = std::chrono::microseconds(round % 2 ? 0 : 300);
        ASSERT_TRUE(reader.Start({}));
        EXPECT_FALSE(reader.Start({})) << "a second reader never starts";
        // Two rounds out of three stop right after Start, which covers a stop during start-up; the
        // others first let about four pieces of 256 samples through.
        if (round % 3 == 0) WaitFor([&] { return reader.SamplesRead() > 1000; });
        reader.Stop();
        reader.Stop();  // stopping twice is harmless
        EXPECT_FALSE(MicrophoneReaderRunning.load());
    }
    // One open per round shows that the refused second Start did not open a device either.
    EXPECT_EQ(capture->opened.load(), 25);
    EXPECT_EQ(capture->closed.load(), 25);
    EXPECT_FALSE(capture->closedWhileReading.load());
    // Destroying a running reader stops it as well.
    {
        MicrophoneReader running(FakeOpener(), FakeMixerOpener(mixer));
        ASSERT_TRUE(running.Start({}));
    }
    // The counters live in the shared capture state, so this reader's close adds to the 25 from
    // the loop.
    EXPECT_EQ(capture->closed.load(), 26);
    EXPECT_FALSE(MicrophoneReaderRunning.load());
}

TEST_F(MicrophoneReaderTest, TheOptionsChooseWhetherTheMixerIsTouched) {
    capture->samples = EightChannelRecording(SpreadValues(8));
    capture->pace = std::chrono::microseconds(200);
    {
        MicrophoneReader reader(FakeOpener(), FakeMixerOpener(mixer));
        MicrophoneOptions options;
        options.recorderConfigurationDisabled = true;
        options.levelAdjustmentDisabled = true;
        ASSERT_TRUE(reader.Start(options));
        reader.Stop();
        // With both options off the mixer is not even opened.
        EXPECT_EQ(mixer->openCount, 0);
        EXPECT_EQ(mixer->values, (std::vector<bool>{true, false}));
    }
    {
        // Configuration only: the microphone becomes the source before capturing.
        MicrophoneReader reader(FakeOpener(), FakeMixerOpener(mixer));
        MicrophoneOptions options;
        options.levelAdjustmentDisabled = true;
        ASSERT_TRUE(reader.Start(options));
        // Checked before Stop: the source must already be switched when Start returns.
        EXPECT_EQ(mixer->values, (std::vector<bool>{false, true}));
        reader.Stop();
        EXPECT_EQ(mixer->openCount, mixer->closeCount);
        EXPECT_TRUE(mixer->levelsSet.empty());
    }
    {
        // Level adjustment only: the quiet fake recording (amplitude 12000 is loud enough;
        // make it quiet) raises the level from the reader thread; the mixer is closed at Stop.
        for (int16_t& sample : capture->samples) sample = static_cast<int16_t>(sample / 8);
        // The block before left the microphone selected; going back to "Line" lets the last check
        // show that the selection is not written.
        mixer->values = {true, false};
        const int opensBefore = mixer->openCount;
        MicrophoneReader reader(FakeOpener(), FakeMixerOpener(mixer));
        MicrophoneOptions options;
        options.recorderConfigurationDisabled = true;
        ASSERT_TRUE(reader.Start(options));
        ASSERT_TRUE(WaitFor([&] {
            // The level is set from the reader thread, so the list is read under the mixer's
            // mutex.
            std::lock_guard<std::mutex> lock(mixer->mutex);
            return !mixer->levelsSet.empty();
        }));
        reader.Stop();
        // The counts carry over from the block before, so the check is for one more open.
        EXPECT_EQ(mixer->openCount, opensBefore + 1);
        EXPECT_EQ(mixer->openCount, mixer->closeCount);
        EXPECT_GT(*mixer->level, 0.5);
        EXPECT_EQ(mixer->values, (std::vector<bool>{true, false}));
    }
}

TEST_F(MicrophoneReaderTest, ADeviceThatDoesNotOpenIsReportedOnceByName) {
    MicrophoneReader reader(
        [](const CaptureRequest&) {
            CaptureOpenResult result;
            result.deviceName = "Built-in Audio Analog Stereo";
            // A result with no device and an error text is how an opener reports failure.
            result.error = "No such device";
            return result;
        },
        FakeMixerOpener(mixer));
    EXPECT_FALSE(reader.Start({}));
    EXPECT_FALSE(reader.Running());
    EXPECT_FALSE(MicrophoneReaderRunning.load());
    reader.Stop();
    const auto shown = messages.Messages();
    // Neither the failed Start nor the Stop after it may add a second message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Microphone Input");
    EXPECT_NE(shown[0].text.find("\"Built-in Audio Analog Stereo\""), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("No such device"), std::string::npos);
    EXPECT_EQ(MicrophoneChannels[1].load(), kUntouched);
}

// The sound card is SDL's disk audio driver reading a file of raw samples.
class DiskRecording {
public:
    // Writes the samples as raw bytes and points SDL at the file through environment variables.
    // These apply to the whole process, so the object must exist before the reader starts and
    // should outlive it; the tests declare it ahead of the reader for that order.
    explicit DiskRecording(const std::vector<int16_t>& samples) {
        const std::string bytes(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t));
        path_ = folder_.Write("recording.raw", bytes);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", path_.c_str(), 1);
    }
    ~DiskRecording() {
        // Goes to SDL's dummy driver rather than to no setting, so that later SDL use in this
        // process does not pick a real sound card.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILEIN");
    }

private:
    TempFolder folder_;
    std::string path_;
};

// Both mixer options are off because the readers that use this get no mixer opener. A buffer of
// 256 frames is about 5.3 ms at 48000 Hz.
MicrophoneOptions ForRate(int rate) {
    MicrophoneOptions options;
    options.recorderConfigurationDisabled = true;
    options.levelAdjustmentDisabled = true;
    options.capture.sampleRate = rate;
    options.capture.bufferFrames = 256;
    return options;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DiskCaseTest : public MicrophoneReaderTest, public ::testing::WithParamInterface<PpmCase> {};

TEST_P(DiskCaseTest, TheReaderThreadDecodesTheRecording) {
    const PpmCase& c = GetParam();
    std::vector<double> values, faulty;
    const std::vector<int16_t> samples = MakeCaseSignal(c, 8, values, faulty).Render();
    DiskRecording recording(samples);
    MicrophoneReader reader(OpenDefaultSdlCapture, nullptr);
    ASSERT_TRUE(reader.Start(ForRate(c.sampleRate))) << (messages.Messages().empty() ? "" : messages.Messages()[0].text);
    EXPECT_EQ(reader.SampleRate(), c.sampleRate);
    // The whole file and some silence after it.
    ASSERT_TRUE(WaitFor([&] { return reader.SamplesRead() >= samples.size() + static_cast<size_t>(c.sampleRate / 20); }));
    reader.Stop();
    // In the fault cases the last frames carry values 0.45 away from these, so applying one would
    // fail the 0.005 tolerance clearly.
    for (size_t k = 0; k < values.size(); ++k)
        EXPECT_NEAR(MicrophoneChannels[k + 1].load(), values[k], 0.005) << "channel " << k + 1;
    for (int k = c.channels + 1; k < kMicrophoneChannelCount; ++k) EXPECT_EQ(MicrophoneChannels[k].load(), kUntouched);
    // Of the eight good frames the first only shows the channel count, which leaves seven; one
    // more may be spoiled by noise.
    EXPECT_GE(reader.FramesApplied(), 6u);
    EXPECT_TRUE(messages.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, DiskCaseTest, ::testing::ValuesIn(PpmCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(MicrophoneReaderTest, TheSoundCardReaderStartsAndStopsWhileCapturing) {
    PpmSignal signal;
    for (int i = 0; i < 200; ++i) signal.AddFrame(SpreadValues(8));
    DiskRecording recording(signal.Render());
    MicrophoneReader reader(OpenDefaultSdlCapture, nullptr);
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(reader.Start(ForRate(48000)));
        // The thresholds are 0, 2000, 4000 and 6000 samples, so each round stops at a different
        // depth into the capture.
        WaitFor([&] { return reader.SamplesRead() > static_cast<uint64_t>(round) * 2000; });
        reader.Stop();
        EXPECT_FALSE(MicrophoneReaderRunning.load());
    }
}

TEST_F(MicrophoneReaderTest, NoSoundCardRecorderGivesOneMessageNamingTheDevice) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", "/nonexistent/folder/recording.raw", 1);
    MicrophoneReader reader(OpenDefaultSdlCapture, nullptr);
    EXPECT_FALSE(reader.Start(ForRate(48000)));
    // The environment is restored before the first ASSERT, which would leave the test early and
    // pass the broken setting on to later tests.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILEIN");
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("recording device \""), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("(disk)"), std::string::npos) << shown[0].text;
    EXPECT_FALSE(reader.Running());
}

}  // namespace

namespace {

// A transmitter switched off for a moment twice (0.4 s, too short to count, then 0.7 s)
// and at the end for good; the recording is read as fast as the reader takes it.
TEST_F(MicrophoneReaderTest, HalfASecondWithoutAWholeFrameIsALostSignalAndTheChannelsAreHeld) {
    PpmSignal signal;
    const std::vector<double> first = {0.1, 0.8, 0.3, 0.6};
    // Differs from the first set in each channel, so finding it at the end proves that decoding
    // resumed after the 0.7 s gap.
    const std::vector<double> last = {0.9, 0.2, 0.7, 0.4};
    for (int i = 0; i < 10; ++i) signal.AddFrame(first);
    signal.AddSilence(400.0);
    for (int i = 0; i < 10; ++i) signal.AddFrame(first);
    signal.AddSilence(700.0);
    for (int i = 0; i < 10; ++i) signal.AddFrame(last);
    capture->samples = signal.Render();
    // Without looping the fake delivers zeros after the last sample, which is the transmitter
    // switched off for good.
    capture->loop = false;
    const size_t total = capture->samples.size();
    MicrophoneReader reader(FakeOpener(), FakeMixerOpener(mixer));
    ASSERT_TRUE(reader.Start({}));
    // Read to 0.6 s past the recording's end: the last gap has become a loss.
    ASSERT_TRUE(WaitFor([&] { return reader.SamplesRead() >= total + 48000 * 6 / 10; }));
    // The 0.7 s gap and the end count; the 0.4 s gap does not.
    EXPECT_EQ(reader.SignalLosses(), 2u);
    EXPECT_FALSE(reader.SignalPresent());
    EXPECT_GE(reader.FramesApplied(), 20u);
    // Checked after the final loss, so the channels must hold their last values and not fall back
    // to a default.
    for (size_t k = 0; k < last.size(); ++k) EXPECT_NEAR(MicrophoneChannels[k + 1].load(), last[k], 0.005);
    reader.Stop();
}

TEST_F(MicrophoneReaderTest, NoSignalFromTheStartIsLostAfterHalfASecond) {
    // A tenth of a second of zeros, 4800 samples, after which the fake goes on with silence by
    // itself.
    capture->samples.assign(48000 / 10, 0);
    capture->loop = false;
    capture->pace = std::chrono::microseconds(200);
    MicrophoneReader reader(FakeOpener(), FakeMixerOpener(mixer));
    ASSERT_TRUE(reader.Start({}));
    ASSERT_TRUE(WaitFor([&] { return reader.SignalLosses() == 1; }));
    // Half a second is 24000 samples; a loss reported any earlier fails here.
    EXPECT_GE(reader.SamplesRead(), 48000u / 2);
    EXPECT_FALSE(reader.SignalPresent());
    // A loss without any frame before it must not write a value to the channel.
    EXPECT_EQ(MicrophoneChannels[1].load(), kUntouched);
    reader.Stop();
}

}  // namespace
