/*
 * Records sound on a thread, decodes it into channel values and tracks whether the signal is
 * present. Start opens the device and, if the level is to be adjusted, a mixer, then resets the
 * reader's state and launches Run. Run feeds each block to a PpmDecoder, whose callback notes the
 * applied frames. Stop joins the thread before releasing what Run uses, after which Start can be
 * called again.
 */
#include "input/microphone_reader.h"

#include "input/capture_level.h"
#include "platform/system/messages.h"

#include <vector>

std::atomic<bool> MicrophoneReaderRunning{false};

namespace {

// How long a read waits for the sound card before the reader looks at its stop request.
constexpr std::chrono::milliseconds kReadWait{100};

}  // namespace

MicrophoneReader::MicrophoneReader(CaptureOpener openCapture, RecordingMixerOpener openMixer)
    : MicrophoneReader(std::move(openCapture), std::move(openMixer), MicrophoneChannelTable(MicrophoneChannels)) {}

MicrophoneReader::MicrophoneReader(CaptureOpener openCapture, RecordingMixerOpener openMixer,
                                   MicrophoneChannelTable channels)
    : openCapture_(std::move(openCapture)), openMixer_(std::move(openMixer)), channels_(channels) {}

MicrophoneReader::~MicrophoneReader() { Stop(); }

bool MicrophoneReader::Start(const MicrophoneOptions& options) {
    if (running_.load()) return false;
    if (!options.recorderConfigurationDisabled) ConfigureRecorder(openMixer_);

    CaptureOpenResult opened = openCapture_ ? openCapture_(options.capture) : CaptureOpenResult{};
    if (!opened.device) {
        std::string text = "The recording device \"" + opened.deviceName + "\" cannot be opened";
        if (!opened.error.empty()) text += ": " + opened.error;
        text += ".\nThe transmitter cannot be read through the microphone input; the keyboard and the other "
                "inputs keep working. Choose the interface port again once the device is there.";
        ShowMessageBox(text, kMicrophoneErrorTitle);
        return false;
    }
    device_ = std::move(opened.device);
    if (!options.levelAdjustmentDisabled && openMixer_) levelMixer_ = openMixer_();

    // signalLosses_ is not reset here, so it keeps counting across restarts.
    samplesRead_ = 0;
    framesApplied_ = 0;
    signalPresent_ = false;
    sampleRate_ = device_->SampleRate();
    // Stop leaves this true; a restarted thread would end at once if it were not cleared before
    // the launch.
    stop_ = false;
    running_ = true;
    MicrophoneReaderRunning = true;
    thread_ = std::thread([this, rate = device_->SampleRate()] { Run(rate); });
    return true;
}

void MicrophoneReader::Run(int sampleRate) {
    PpmDecoder decoder(sampleRate, channels_);
    // Counted in samples: 0.5 s at 44100 samples per second is 22050.
    const auto timeout = static_cast<int64_t>(kMicrophoneSignalTimeout * sampleRate);
    int64_t lastFrame = 0;      // in samples read
    bool lost = false;
    // Called from within Feed on this same thread, so lastFrame and lost need no locking.
    decoder.SetFrameObserver([&](int64_t samplesFed) {
        framesApplied_.fetch_add(1);
        lastFrame = samplesFed;
        lost = false;
        signalPresent_ = true;
    });
    std::unique_ptr<CaptureLevelAdjuster> level;
    if (levelMixer_) level = std::make_unique<CaptureLevelAdjuster>(*levelMixer_, sampleRate);
    std::vector<int16_t> buffer(static_cast<size_t>(std::max(device_->BufferFrames(), 64)) * 2);
    while (!stop_.load()) {
        const size_t n = device_->Read(buffer, kReadWait);
        // Nothing arrived, so stop_ is looked at again. The signal timeout counts samples and
        // stands still meanwhile.
        if (n == 0) continue;
        const std::span<const int16_t> samples(buffer.data(), n);
        decoder.Feed(samples);
        if (level) level->Observe(samples);
        samplesRead_.fetch_add(n);
        // The lost flag makes one outage count once, not again with each further block.
        if (!lost && decoder.SamplesFed() - lastFrame >= timeout) {
            lost = true;
            signalPresent_ = false;
            signalLosses_.fetch_add(1);
        }
    }
}

void MicrophoneReader::Stop() {
    if (thread_.joinable()) {
        // Set before Interrupt, so that a read it wakes finds the request.
        stop_ = true;
        device_->Interrupt();
        thread_.join();
    }
    // The thread has stopped using them: only now are the device and the mixer closed.
    device_.reset();
    if (levelMixer_) {
        levelMixer_->Close();
        levelMixer_.reset();
    }
    // Only a reader that was running clears the global flag; destroying an idle one leaves it
    // alone.
    if (running_.exchange(false)) MicrophoneReaderRunning = false;
}
