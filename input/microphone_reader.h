#pragma once
// The microphone input: the transmitter's trainer-port signal recorded by the sound card
// and decoded into MicrophoneChannels on a reader thread of its own.
//
// Start (main thread) performs the automatic recorder configuration unless it is
// disabled, opens the default recording device (a device that does not open is reported
// once, naming it, and nothing runs: the keyboard and other inputs keep working), then
// starts the reader thread. The thread reads what the device delivers, decodes it and,
// unless disabled, adjusts the recording level. Stop ends the thread and waits for it;
// only then are the device and the mixer closed. MicrophoneReaderRunning is set while a
// reader runs.
//
// The reader watches the signal by the sound card's own clock (the samples read): when
// kMicrophoneSignalTimeout passes without a whole frame (from the start, or since the last
// frame) the signal counts as lost; the channels keep their last values. The next frame
// brings it back.

#include "input/ppm_decoder.h"
#include "input/recorder_configuration.h"
#include "platform/capture/capture_device.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

extern std::atomic<bool> MicrophoneReaderRunning;

constexpr char kMicrophoneErrorTitle[] = "Microphone Input";
constexpr double kMicrophoneSignalTimeout = 0.5;  // seconds without a whole frame

struct MicrophoneOptions {
    bool recorderConfigurationDisabled = false;  // MicRecConfDisabled
    bool levelAdjustmentDisabled = false;        // MicRecALADisabled
    CaptureRequest capture;
};

class MicrophoneReader {
public:
    using CaptureOpener = std::function<CaptureOpenResult(const CaptureRequest&)>;

    // Decodes into the program's MicrophoneChannels.
    MicrophoneReader(CaptureOpener openCapture, RecordingMixerOpener openMixer);
    MicrophoneReader(CaptureOpener openCapture, RecordingMixerOpener openMixer, MicrophoneChannelTable channels);
    ~MicrophoneReader();
    MicrophoneReader(const MicrophoneReader&) = delete;
    MicrophoneReader& operator=(const MicrophoneReader&) = delete;

    // False when the device cannot be opened (reported) or a reader already runs.
    bool Start(const MicrophoneOptions& options);
    void Stop();
    bool Running() const { return running_.load(); }

    // Counters of the running (or last) reader, for checks.
    uint64_t SamplesRead() const { return samplesRead_.load(); }
    uint64_t FramesApplied() const { return framesApplied_.load(); }
    int SampleRate() const { return sampleRate_.load(); }

    // The transmitter signal: whether frames arrive, and how often it was lost so far (a
    // loss and return between two looks still counts). Readable from any thread.
    bool SignalPresent() const { return signalPresent_.load(); }
    uint64_t SignalLosses() const { return signalLosses_.load(); }

private:
    void Run(int sampleRate);

    CaptureOpener openCapture_;
    RecordingMixerOpener openMixer_;
    MicrophoneChannelTable channels_;
    std::unique_ptr<CaptureDevice> device_;
    std::unique_ptr<RecordingMixer> levelMixer_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> samplesRead_{0};
    std::atomic<uint64_t> framesApplied_{0};
    std::atomic<int> sampleRate_{0};
    std::atomic<bool> signalPresent_{false};
    std::atomic<uint64_t> signalLosses_{0};
};
