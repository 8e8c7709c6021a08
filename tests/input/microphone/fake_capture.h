#pragma once
// A recording device in memory: it delivers a recording in pieces (looped, or followed by
// silence), paced like a sound card or as fast as it is read, and notes whether it was
// read after it was closed or closed while a read was under way.

#include "platform/capture/capture_device.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

struct FakeCaptureState {
    std::vector<int16_t> samples;
    int sampleRate = 48000;
    int bufferFrames = 256;
    bool loop = true;
    std::chrono::microseconds pace{0};  // wait per piece
    std::atomic<int> reading{0};
    std::atomic<int> opened{0};
    std::atomic<bool> closedWhileReading{false};
    std::atomic<int> closed{0};
};

class FakeCaptureDevice final : public CaptureDevice {
public:
    explicit FakeCaptureDevice(std::shared_ptr<FakeCaptureState> state) : state_(std::move(state)) {}
    ~FakeCaptureDevice() override {
        if (state_->reading.load() != 0) state_->closedWhileReading = true;
        state_->closed.fetch_add(1);
    }
    int SampleRate() const override { return state_->sampleRate; }
    int BufferFrames() const override { return state_->bufferFrames; }
    size_t Read(std::span<int16_t> out, std::chrono::milliseconds timeout) override {
        state_->reading.fetch_add(1);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto wait = state_->pace.count() > 0 ? std::chrono::duration_cast<std::chrono::microseconds>(timeout)
                                                          : std::chrono::microseconds(0);
            wake_.wait_for(lock, std::min(wait, state_->pace), [this] { return interrupted_; });
            if (interrupted_) {
                state_->reading.fetch_sub(1);
                return 0;
            }
        }
        const size_t n = std::min(out.size(), static_cast<size_t>(state_->bufferFrames));
        for (size_t i = 0; i < n; ++i) {
            if (position_ >= state_->samples.size() && state_->loop) position_ = 0;
            out[i] = position_ < state_->samples.size() ? state_->samples[position_++] : 0;
        }
        state_->reading.fetch_sub(1);
        return n;
    }
    void Interrupt() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            interrupted_ = true;
        }
        wake_.notify_all();
    }
    uint64_t DroppedSamples() const override { return 0; }

private:
    std::shared_ptr<FakeCaptureState> state_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
    size_t position_ = 0;
};
