/*
 * Adapts the microphone reader to the program's input interface. The service owns the reader and
 * passes calls on to it; the only work of its own is in Start, which turns the global settings
 * into the reader's options.
 */
#include "app/microphone/microphone_service.h"

#include "app/globals.h"

namespace {

class MicrophoneService final : public MicrophoneInput {
public:
    MicrophoneService(MicrophoneReader::CaptureOpener openCapture, RecordingMixerOpener openMixer)
        : reader_(std::move(openCapture), std::move(openMixer)) {}

    // Nothing is bound to the window: the reader needs no more than the options it reads
    // at its start.
    void Prepare() override {}
    // The options are copied here, so a setting changed while the reader runs takes effect at the
    // next Start.
    void Start() override {
        MicrophoneOptions options;
        options.recorderConfigurationDisabled = MicRecConfDisabled != 0;
        options.levelAdjustmentDisabled = MicRecALADisabled != 0;
        reader_.Start(options);
    }
    bool Running() const override { return reader_.Running(); }
    void Stop() override { reader_.Stop(); }
    bool SignalPresent() const override { return reader_.SignalPresent(); }
    uint64_t SignalLosses() const override { return reader_.SignalLosses(); }

private:
    MicrophoneReader reader_;
};

}  // namespace

std::unique_ptr<MicrophoneInput> MakeMicrophoneService() {
    // The lambda fixes the mixer's device name and delays its opening until the reader calls it.
    return MakeMicrophoneService(OpenDefaultSdlCapture, [] { return OpenAlsaRecordingMixer("default"); });
}

std::unique_ptr<MicrophoneInput> MakeMicrophoneService(MicrophoneReader::CaptureOpener openCapture,
                                                       RecordingMixerOpener openMixer) {
    return std::make_unique<MicrophoneService>(std::move(openCapture), std::move(openMixer));
}
