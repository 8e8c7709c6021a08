/*
 * Makes the microphone the recording source by finding its line index and then rewriting the
 * on/off items of one kind of selection control. The public routines differ only in the kind they
 * pass on, and the configuration runs them in turn.
 */
#include "input/recorder_configuration.h"

namespace {

// The index is looked up first with a mixer of its own, which is closed again before this routine
// opens another for the change.
int SelectMicrophoneSource(const RecordingMixerOpener& open, SourceSelectionKind kind) {
    const int microphone = FindMicrophoneLine(open);
    std::unique_ptr<RecordingMixer> mixer = open ? open() : nullptr;
    if (!mixer) return 0;
    if (std::optional<std::vector<bool>> values = mixer->ReadSelection(kind)) {
        // With three items and the microphone at index 1 this gives off, on, off.
        for (size_t i = 0; i < values->size(); ++i) (*values)[i] = static_cast<int>(i) == microphone;
        mixer->WriteSelection(kind, *values);
    }
    return mixer->Close();
}

}  // namespace

int FindMicrophoneLine(const RecordingMixerOpener& open) {
    std::unique_ptr<RecordingMixer> mixer = open ? open() : nullptr;
    if (!mixer) return 0;
    int found = 0;
    const std::vector<MixerSourceLine> lines = mixer->SourceLines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].microphone) {
            found = static_cast<int>(i);
            break;
        }
    mixer->Close();
    return found;
}

int SelectMicrophoneSourceMux(const RecordingMixerOpener& open) {
    return SelectMicrophoneSource(open, SourceSelectionKind::Multiplexer);
}

int SelectMicrophoneSourceMixer(const RecordingMixerOpener& open) {
    return SelectMicrophoneSource(open, SourceSelectionKind::Mixer);
}

int SelectMicrophoneSourceMultiSelect(const RecordingMixerOpener& open) {
    return SelectMicrophoneSource(open, SourceSelectionKind::MultipleSelect);
}

int SelectMicrophoneSourceSingleSelect(const RecordingMixerOpener& open) {
    return SelectMicrophoneSource(open, SourceSelectionKind::SingleSelect);
}

// The results are dropped, so a failure in one routine does not keep the next from running.
void ConfigureRecorder(const RecordingMixerOpener& open) {
    SelectMicrophoneSourceMux(open);
    SelectMicrophoneSourceMixer(open);
    SelectMicrophoneSourceMultiSelect(open);
    SelectMicrophoneSourceSingleSelect(open);
}
