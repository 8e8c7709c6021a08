#pragma once
// A recording device of the sound card delivering mono 16-bit samples. The device fills
// a buffer of its own as the sound card delivers; Read takes what has arrived, waiting a
// little when nothing has. One thread reads while another may interrupt the wait.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    // Samples per second actually delivered (the device may choose another rate than the
    // one asked for).
    virtual int SampleRate() const = 0;
    // Samples per buffer that the sound card delivers at once.
    virtual int BufferFrames() const = 0;
    // Copies up to out.size() samples that have arrived, oldest first. Waits up to timeout
    // while none are there; returns 0 after the timeout or an Interrupt.
    virtual size_t Read(std::span<int16_t> out, std::chrono::milliseconds timeout) = 0;
    // Ends a waiting Read at once (callable from any thread); later Reads do not wait.
    virtual void Interrupt() = 0;
    // Samples lost because the reader fell behind by more than the device's buffer.
    virtual uint64_t DroppedSamples() const = 0;
};

struct CaptureRequest {
    int sampleRate = 48000;
    int bufferFrames = 256;
};

struct CaptureOpenResult {
    std::unique_ptr<CaptureDevice> device;  // none when the device could not be opened
    std::string deviceName;                 // the device opened or tried
    std::string error;                      // why it could not be opened
};

// Opens the default recording device through SDL2's audio capture (the SDL_AUDIODRIVER
// environment variable chooses the driver), mono 16-bit at the asked rate or the rate the
// device prefers. Call on the main thread; the device is closed by its destructor.
CaptureOpenResult OpenDefaultSdlCapture(const CaptureRequest& request);
