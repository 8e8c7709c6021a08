/*
 * Answers a poller's device calls from a state block shared with the test. The test sets axes and
 * plug there, and the device records acquiring, polls and closing in the same place. A mutex in
 * the state guards the exchange between the two threads, and a poll wakes whoever waits on the
 * condition variable.
 */
#pragma once
// A game controller for tests: its axes, its plug and what the poller did with it are
// held in a shared state the test keeps after the poller has taken the device.

#include "platform/joystick/joystick_device.h"

#include <condition_variable>
#include <memory>
#include <mutex>

struct FakeJoystickState {
    std::mutex mutex;
    std::condition_variable polled;
    JoystickAxes axes;
    bool plugged = true;
    bool acquired = false;
    bool readFails = false;
    bool closed = false;
    bool usedAfterClose = false;
    int polls = 0;

    void SetAxes(int x, int y) {
        std::lock_guard<std::mutex> lock(mutex);
        axes = {x, y};
    }
    void SetPlugged(bool value) {
        std::lock_guard<std::mutex> lock(mutex);
        plugged = value;
    }
};

class FakeJoystick final : public JoystickDevice {
public:
    explicit FakeJoystick(std::shared_ptr<FakeJoystickState> state) : state_(std::move(state)) {}
    ~FakeJoystick() override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->closed = true;
    }

    bool Acquire() override {
        std::lock_guard<std::mutex> lock(Use());
        state_->acquired = state_->plugged;
        return state_->acquired;
    }
    void Unacquire() override {
        std::lock_guard<std::mutex> lock(Use());
        state_->acquired = false;
    }
    bool Poll() override {
        {
            std::lock_guard<std::mutex> lock(Use());
            ++state_->polls;
            // Plugging in again does not restore access by itself: acquired stays false until
            // Acquire is called again.
            if (!state_->plugged) state_->acquired = false;
        }
        // The lock is released first, so a woken test thread can take the mutex at once; it is
        // taken again below to read acquired.
        state_->polled.notify_all();
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->acquired;
    }
    std::optional<JoystickAxes> ReadAxes() override {
        std::lock_guard<std::mutex> lock(Use());
        if (!state_->acquired || state_->readFails) return std::nullopt;
        return state_->axes;
    }

private:
    std::mutex& Use() {
        if (state_->closed) state_->usedAfterClose = true;
        return state_->mutex;
    }

    std::shared_ptr<FakeJoystickState> state_;
};
