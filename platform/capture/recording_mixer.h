#pragma once
// The sound card's mixer as the recorder configuration sees it: the recording
// destination's source lines (microphone, line in, ...), the controls that choose which
// of them are recorded, and the capture level. A control's item i stands for source line
// i. Used by one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The kinds of control that choose the recorded sources: a multiplexer (exactly one
// source), a mixer and a multiple-select control (any number of sources, each on or off),
// a single-select control (one source of a group).
enum class SourceSelectionKind { Multiplexer, Mixer, MultipleSelect, SingleSelect };

struct MixerSourceLine {
    std::string name;
    bool microphone = false;  // the line is a microphone input
};

class RecordingMixer {
public:
    virtual ~RecordingMixer() = default;
    // The source lines of the recording destination, in item order.
    virtual std::vector<MixerSourceLine> SourceLines() = 0;
    // The current values of the destination's control of that kind, one per item; none
    // when the destination has no such control.
    virtual std::optional<std::vector<bool>> ReadSelection(SourceSelectionKind kind) = 0;
    // Writes the values of the control of that kind; false when it cannot be written.
    virtual bool WriteSelection(SourceSelectionKind kind, const std::vector<bool>& values) = 0;
    // The capture level as a fraction 0..1 of its range; none without a capture level.
    virtual std::optional<double> CaptureLevel() = 0;
    virtual bool SetCaptureLevel(double level) = 0;
    // Closes the mixer: 0, or the system's (negative) error code. Called once.
    virtual int Close() = 0;
};

// The ALSA mixer of the named device ("default" is the one the default recording device
// belongs to); nullptr when it cannot be opened.
//
// ALSA's simple controls map onto the kinds like this: an enumerated capture source
// ("Capture Source", "Input Source") is a multiplexer whose items are the source lines;
// without one, the elements with a capture switch (other than the card's overall
// "Capture" switch) are the source lines, switched together as a single-select control
// when they form an exclusive group, else as a multiple-select control. ALSA has no
// separate mixer kind. A sound server's mixer offers no source choice at all, only its
// "Capture" level.
std::unique_ptr<RecordingMixer> OpenAlsaRecordingMixer(const std::string& device = "default");
