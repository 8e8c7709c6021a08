// The sound card's recording side on SDL's disk audio driver: the file's samples arrive in
// order at the asked rate, a waiting read ends on Interrupt, a device that does not open
// says which and why. The ALSA mixer of a device that does not exist does not open.

#include "platform/capture/capture_device.h"
#include "platform/capture/recording_mixer.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Feeds a file to SDL as if it were a microphone, so the capture tests need no hardware and know
// which samples to expect. DiskDriver must be created before the device is opened, since SDL takes
// the driver and file from the environment. Its destructor selects the dummy driver again, so
// later tests do not read the file. The tests then open the default device, read from it or
// interrupt it, and check what a failed opening reports.
class DiskDriver {
public:
    explicit DiskDriver(const std::string& inputFile) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", inputFile.c_str(), 1);
    }
    ~DiskDriver() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILEIN");
    }
};

TEST(SdlCaptureTest, DeliversTheRecordingInOrderThenSilence) {
    TempFolder folder;
    std::vector<int16_t> ramp(3000);
    // The values climb from -10000 to 2999 * 7 - 10000 = 10993, which fits 16 bits. No two are
    // equal, so a lost, repeated or swapped sample shows, and none is 0, so the ramp cannot be
    // mistaken for the silence after it.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 7 - 10000);
    DiskDriver driver(folder.Write("in.raw", std::string(reinterpret_cast<const char*>(ramp.data()), ramp.size() * 2)));
    CaptureRequest request;
    request.sampleRate = 44100;
    request.bufferFrames = 512;
    CaptureOpenResult opened = OpenDefaultSdlCapture(request);
    ASSERT_TRUE(opened.device) << opened.error;
    EXPECT_EQ(opened.device->SampleRate(), 44100);
    EXPECT_EQ(opened.device->BufferFrames(), 512);
    EXPECT_NE(opened.deviceName.find("(disk)"), std::string::npos) << opened.deviceName;

    std::vector<int16_t> got;
    // 700 is no multiple of the 512-frame buffer, so reads do not line up with the device's
    // buffers.
    std::vector<int16_t> piece(700);
    // Read may return fewer samples than asked for, or none when its wait runs out; the deadline
    // turns a stalled device into a failure instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < ramp.size() + 1000 && std::chrono::steady_clock::now() < deadline) {
        const size_t n = opened.device->Read(piece, std::chrono::milliseconds(100));
        ASSERT_LE(n, piece.size());
        got.insert(got.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    }
    ASSERT_GE(got.size(), ramp.size() + 1000);
    EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(ramp.size()), got.end(), [](int16_t s) { return s == 0; }));
    EXPECT_EQ(opened.device->DroppedSamples(), 0u);
}

TEST(SdlCaptureTest, InterruptEndsAWaitingRead) {
    TempFolder folder;
    // No samples arrive while the reader waits: the driver waits 1.5 s per buffer.
    setenv("SDL_DISKAUDIODELAY", "1500", 1);
    DiskDriver driver(folder.Write("in.raw", std::string(100, '\0')));
    CaptureOpenResult opened = OpenDefaultSdlCapture({});
    // The delay was picked up when the device opened, so it still holds for this one but does not
    // slow down later tests.
    unsetenv("SDL_DISKAUDIODELAY");
    ASSERT_TRUE(opened.device) << opened.error;
    std::vector<int16_t> piece(64);
    // The pause gives the main thread time to enter Read. Until the join, the checks must be
    // EXPECT: an ASSERT would leave the function and destroy a thread that is still joinable,
    // which ends the program.
    std::thread interrupter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        opened.device->Interrupt();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(opened.device->Read(piece, std::chrono::seconds(4)), 0u);
    // Less than one second rules out both the read's own limit of 4 s and the driver's 1.5 s, so
    // the interrupt ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    interrupter.join();
    // Later reads do not wait.
    EXPECT_EQ(opened.device->Read(piece, std::chrono::seconds(4)), 0u);
    // Measured from the same start, so both reads together took less than a second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST(SdlCaptureTest, ADeviceThatDoesNotOpenSaysWhichAndWhy) {
    {
        // The inner scope ends this driver before the next case sets its own.
        DiskDriver driver("/nonexistent/in.raw");
        CaptureOpenResult opened = OpenDefaultSdlCapture({});
        EXPECT_FALSE(opened.device);
        EXPECT_FALSE(opened.deviceName.empty());
        EXPECT_FALSE(opened.error.empty());
    }
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    CaptureOpenResult opened = OpenDefaultSdlCapture({});
    // Restored by hand, before the checks, because no DiskDriver does it here.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(opened.device);
    // With no driver there is no device to name, so a general name stands in.
    EXPECT_EQ(opened.deviceName, "default recording device");
    EXPECT_FALSE(opened.error.empty());
}

TEST(AlsaMixerTest, AMissingDeviceDoesNotOpen) {
    // One name asks for a card number that is not there, the other for a name that is not defined;
    // both give null.
    EXPECT_EQ(OpenAlsaRecordingMixer("hw:97"), nullptr);
    EXPECT_EQ(OpenAlsaRecordingMixer("no-such-mixer-device"), nullptr);
}

}  // namespace
