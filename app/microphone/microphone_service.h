#pragma once
// The program's microphone input (services.h): the microphone reader on the default
// recording device (SDL2 capture) and the sound card's ALSA mixer, with the options of
// "Advanced Configuration" as they stand at each start.

#include "app/services.h"
#include "input/microphone_reader.h"

#include <memory>

std::unique_ptr<MicrophoneInput> MakeMicrophoneService();
// The same on other devices (tests).
std::unique_ptr<MicrophoneInput> MakeMicrophoneService(MicrophoneReader::CaptureOpener openCapture,
                                                       RecordingMixerOpener openMixer);
