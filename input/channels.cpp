/*
 * Defines the shared channel tables, with every entry starting at zero.
 */
#include "input/channels.h"

std::atomic<float> TransmitterChannels[kTransmitterChannelCount] = {};
std::atomic<float> JoystickChannels[kJoystickChannelCount] = {};
std::atomic<float> MicrophoneChannels[kMicrophoneChannelCount] = {};
