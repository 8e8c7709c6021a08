#pragma once
// The automatic recorder configuration: the microphone is made the sound card's recording
// source. One routine per kind of source-selection control of the recording destination;
// each opens the mixer, sets the control's item of the microphone line on and every other
// item off, and closes the mixer again. A destination without a control of the routine's
// kind is left as it is; so is everything when the mixer cannot be opened.

#include "platform/capture/recording_mixer.h"

#include <functional>
#include <memory>

using RecordingMixerOpener = std::function<std::unique_ptr<RecordingMixer>()>;

// The index of the first microphone line among the recording destination's source lines;
// 0 when there is none (or no mixer).
int FindMicrophoneLine(const RecordingMixerOpener& open);

// Each returns the result of closing the mixer (0 when it was not opened).
int SelectMicrophoneSourceMux(const RecordingMixerOpener& open);
int SelectMicrophoneSourceMixer(const RecordingMixerOpener& open);
int SelectMicrophoneSourceMultiSelect(const RecordingMixerOpener& open);
int SelectMicrophoneSourceSingleSelect(const RecordingMixerOpener& open);

// The configuration as the microphone input performs it: every routine in turn (a sound
// card has at most one of these controls; the others change nothing).
void ConfigureRecorder(const RecordingMixerOpener& open);
