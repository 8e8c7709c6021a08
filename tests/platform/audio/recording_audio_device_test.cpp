// The recording sound device that the other tests use: deferred settings are applied at
// the commit only, and buffers keep reporting after the device is gone.

#include "platform/audio/recording_audio_device.h"

#include <gtest/gtest.h>

namespace {

// Runs one buffer and the listener through immediate and deferred settings, then checks the
// recorded state and the log text. Frequency is recorded at once; positions move from pending to
// committed at CommitDeferredSettings. The buffer is used and released after the device has been
// destroyed, and its calls still reach the same log.
TEST(RecordingAudioDevice, CommitsDeferredSettingsAndLogsEveryCall) {
    auto device = std::make_unique<RecordingAudioDevice>();
    WaveSound sound;
    sound.data.assign(10, 0);
    auto buffer = device->CreateBuffer(sound);
    ASSERT_NE(buffer, nullptr);
    buffer->SetFrequency(8000);
    buffer->SetPosition({1.0f, 2.0f, 3.0f});
    device->SetListenerPosition({4.0f, 5.0f, 6.0f});
    RecordedBuffer& state = *device->buffers.at(0);
    EXPECT_EQ(state.frequency, 8000);
    EXPECT_EQ(state.pending.position, (Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(state.committed.position, Vector3{});
    EXPECT_EQ(device->listener.position, Vector3{});
    device->CommitDeferredSettings();
    EXPECT_EQ(state.committed.position, (Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(device->listener.position, (Vector3{4.0f, 5.0f, 6.0f}));

    device->refuseBuffers = true;
    EXPECT_EQ(device->CreateBuffer(sound), nullptr);
    // Must be taken while the device exists; the handle keeps the log readable after the reset.
    auto log = device->LogHandle();
    device.reset();
    buffer->Play(true);
    buffer.reset();
    // The comparison is exact, so order counts and an additional entry fails too. A refused
    // creation is logged without a buffer number.
    EXPECT_EQ(*log, (std::vector<std::string>{"create buffer 0 10 bytes", "buffer 0 frequency 8000",
                                              "buffer 0 position 1,2,3", "listener position 4,5,6", "commit",
                                              "create buffer refused", "buffer 0 play looping", "buffer 0 release"}));
}

}  // namespace
