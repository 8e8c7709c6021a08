/*
 * Copies a controller's X and Y positions into JoystickChannels from a worker thread. Start opens
 * the device and launches Run, which calls PollOnce after each period, while SetActive switches
 * acquisition from outside that thread. Release is final: it clears polling_, and Start then
 * refuses to open a device.
 */
#include "input/game_controller.h"

#include "input/channels.h"

float JoystickChannelValue(int axisPosition) { return static_cast<float>(axisPosition) / 2000.0f + 0.5f; }

GameControllerPoller::GameControllerPoller(DeviceOpener open, std::chrono::milliseconds period)
    : open_(std::move(open)), period_(period) {}

GameControllerPoller::~GameControllerPoller() { Release(); }

bool GameControllerPoller::Start() {
    if (started_) return false;
    started_ = true;
    if (!polling_.load()) return false;
    if (open_) device_ = open_();
    if (!device_) return false;
    if (active_.load()) device_->Acquire();
    thread_ = std::thread([this] { Run(); });
    return true;
}

void GameControllerPoller::SetActive(bool active) {
    active_.store(active);
    if (!device_) return;
    if (active)
        device_->Acquire();
    else
        device_->Unacquire();
}

bool GameControllerPoller::PollOnce() {
    if (!device_) return true;
    if (!device_->Poll()) {
        // Lost or given up: taken again for the next poll, unless the window is inactive.
        if (active_.load() && polling_.load()) device_->Acquire();
        return true;
    }
    const std::optional<JoystickAxes> axes = device_->ReadAxes();
    if (!axes) return false;
    JoystickChannels[1].store(JoystickChannelValue(axes->x));
    JoystickChannels[2].store(JoystickChannelValue(axes->y));
    return true;
}

void GameControllerPoller::Run() {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    while (true) {
        // The predicate is also tested before waiting, so a stop requested before the thread got
        // here is not missed; a plain timeout leads to a poll.
        if (wake_.wait_for(lock, period_, [this] { return !polling_.load(); })) return;
        lock.unlock();
        PollOnce();
        lock.lock();
    }
}

void GameControllerPoller::Release() {
    {
        // Clearing polling_ under wakeMutex_ keeps it from falling between Run's test and its
        // wait, where the notification would be lost.
        std::lock_guard<std::mutex> lock(wakeMutex_);
        polling_.store(false);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // The thread has stopped using the device: only now is it given up and closed.
    if (device_) {
        device_->Unacquire();
        device_.reset();
    }
}
