#pragma once
// The device channel tables that control channels read. Device threads (the transmitter
// reader, the game-controller poll) write single entries while the main thread reads
// them: each entry is one atomic float, so a reader sees the old or the new value.

#include <atomic>

constexpr int kTransmitterChannelCount = 32;  // entry i holds transmitter channel i + 1
constexpr int kJoystickChannelCount = 33;     // by channel number: 1 the X axis, 2 the Y axis
constexpr int kMicrophoneChannelCount = 17;   // by channel number, 1 to 16 in use

extern std::atomic<float> TransmitterChannels[kTransmitterChannelCount];
extern std::atomic<float> JoystickChannels[kJoystickChannelCount];
extern std::atomic<float> MicrophoneChannels[kMicrophoneChannelCount];
