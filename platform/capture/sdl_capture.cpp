/*
 * Records through SDL into a ring of samples that a reader empties at its own pace. SDL's audio
 * thread enters through Deliver and appends under the mutex, while Read waits on the condition
 * variable and takes the oldest samples first. OpenDefaultSdlCapture sets this up in a fixed
 * order: start the audio subsystem, build the object, open the device paused, set the format
 * obtained, attach the id, and only then let it run.
 */
#include "platform/capture/capture_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// The sound card's samples wait here for the reader: about one second.
constexpr int kQueueSeconds = 1;

class SdlCaptureDevice final : public CaptureDevice {
public:
    // Build one only after SDL_InitSubSystem has succeeded, as the destructor gives that use back.
    // The floor of 8000 keeps the ring from being empty, which the modulo operations rely on.
    SdlCaptureDevice(int sampleRate, int bufferFrames)
        : sampleRate_(sampleRate),
          bufferFrames_(bufferFrames),
          queue_(static_cast<size_t>(std::max(sampleRate, 8000)) * kQueueSeconds) {}

    ~SdlCaptureDevice() override {
        // Closing stops the device's own thread before it returns: no callback runs later.
        if (id_ != 0) SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Attach(SDL_AudioDeviceID id) { id_ = id; }
    // Leaves head_ and count_ alone, so it may be called only before any sample has arrived.
    void SetFormat(int sampleRate, int bufferFrames) {
        std::lock_guard<std::mutex> lock(mutex_);
        sampleRate_ = sampleRate;
        bufferFrames_ = bufferFrames;
        queue_.assign(static_cast<size_t>(std::max(sampleRate, 8000)) * kQueueSeconds, 0);
    }

    // Read without the lock, which relies on the format staying fixed once the device runs.
    int SampleRate() const override { return sampleRate_; }
    int BufferFrames() const override { return bufferFrames_; }

    size_t Read(std::span<int16_t> out, std::chrono::milliseconds timeout) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // interrupted_ is never cleared, so after an Interrupt each Read returns at once, still
        // handing out samples that are left.
        arrived_.wait_for(lock, timeout, [this] { return count_ > 0 || interrupted_; });
        const size_t n = std::min(out.size(), count_);
        for (size_t i = 0; i < n; ++i) {
            out[i] = queue_[head_];
            head_ = (head_ + 1) % queue_.size();
        }
        count_ -= n;
        return n;
    }

    void Interrupt() override {
        {
            // Setting the flag under the lock keeps a Read from missing the notification between
            // its test and its sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            interrupted_ = true;
        }
        arrived_.notify_all();
    }

    uint64_t DroppedSamples() const override { return dropped_.load(); }

    static void Deliver(void* self, Uint8* stream, int length) {
        static_cast<SdlCaptureDevice*>(self)->Push(stream, length);
    }

private:
    void Push(const Uint8* stream, int length) {
        if (length <= 0) return;
        const size_t samples = static_cast<size_t>(length) / sizeof(int16_t);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (size_t i = 0; i < samples; ++i) {
                int16_t sample;
                // Copied bytewise, so the stream needs no particular alignment.
                SDL_memcpy(&sample, stream + i * sizeof(int16_t), sizeof sample);
                if (count_ == queue_.size()) {
                    // The reader fell behind: the oldest sample goes.
                    head_ = (head_ + 1) % queue_.size();
                    --count_;
                    dropped_.fetch_add(1);
                }
                // The slot after the newest sample: in a ring of 48000 with head_ 47990 and count_
                // 20, that is index 10.
                queue_[(head_ + count_) % queue_.size()] = sample;
                ++count_;
            }
        }
        arrived_.notify_one();
    }

    SDL_AudioDeviceID id_ = 0;
    int sampleRate_;
    int bufferFrames_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<int16_t> queue_;
    size_t head_ = 0;
    size_t count_ = 0;
    bool interrupted_ = false;
    std::atomic<uint64_t> dropped_{0};
};

// The default recording device's name, as far as the driver tells it.
std::string DefaultCaptureName() {
    char* name = nullptr;
    SDL_AudioSpec spec;
    if (SDL_GetDefaultAudioInfo(&name, &spec, 1) == 0 && name) {
        std::string result = name;
        // SDL allocates this name for the caller, so it is copied and freed.
        SDL_free(name);
        return result;
    }
    if (SDL_GetNumAudioDevices(1) > 0)
        if (const char* first = SDL_GetAudioDeviceName(0, 1)) return first;
    return "default recording device";
}

}  // namespace

CaptureOpenResult OpenDefaultSdlCapture(const CaptureRequest& request) {
    CaptureOpenResult result;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        result.deviceName = "default recording device";
        result.error = SDL_GetError();
        return result;
    }
    result.deviceName = DefaultCaptureName();
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver) result.deviceName += std::string(" (") + driver + ")";

    // Built before the device is opened because the callback needs its address. From here on,
    // leaving early also gives back the audio subsystem.
    auto device = std::make_unique<SdlCaptureDevice>(request.sampleRate, request.bufferFrames);
    SDL_AudioSpec want{};
    want.freq = request.sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // The clamp also makes the value fit SDL's 16-bit field: a request of 20 becomes 64.
    want.samples = static_cast<Uint16>(std::clamp(request.bufferFrames, 64, 8192));
    want.callback = &SdlCaptureDevice::Deliver;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // Only the rate may differ from the request. SDL converts the rest, so Push can count on mono
    // 16-bit samples.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 1, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        result.error = SDL_GetError();
        // The device's destructor ends the audio subsystem's use.
        return result;
    }
    // Paused devices deliver nothing: the format can be set before the first callback.
    device->SetFormat(have.freq, have.samples);
    device->Attach(id);
    SDL_PauseAudioDevice(id, 0);
    // Moving the pointer leaves the object where it is, so the callback's userdata stays valid.
    result.device = std::move(device);
    return result;
}
