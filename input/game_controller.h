#pragma once
// The game controller standing in for the transmitter: the first attached controller is
// polled every 50 ms on a thread of its own, and its X and Y axes become joystick
// channels 1 and 2 (JoystickChannels) as 0..1, where control channels of type Joystick
// read them. Nothing is reported to the user: without a controller the thread does not
// run and the joystick channels keep their values (0 for a controller never seen).

#include "platform/joystick/joystick_device.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

constexpr std::chrono::milliseconds kJoystickPollPeriod{50};

// An axis position (-1000..+1000) as a channel value: -1000 gives 0, 0 gives 0.5,
// +1000 gives 1 (computed in single precision).
float JoystickChannelValue(int axisPosition);

class GameControllerPoller {
public:
    using DeviceOpener = std::function<std::unique_ptr<JoystickDevice>()>;

    explicit GameControllerPoller(DeviceOpener open, std::chrono::milliseconds period = kJoystickPollPeriod);
    ~GameControllerPoller();
    GameControllerPoller(const GameControllerPoller&) = delete;
    GameControllerPoller& operator=(const GameControllerPoller&) = delete;

    // Opens the first controller (the one search of the run: a controller plugged in later
    // is not found) and starts the polling thread; false when there is no controller.
    bool Start();
    // The main window's activation: the device is acquired while it is active and given
    // up while it is not, so that the channel values freeze.
    void SetActive(bool active);
    // One poll (what the thread does each period): no device, a device that is not
    // acquired (one acquisition is tried for the next poll while the window is active) or
    // a state that cannot be read leave the channels as they are. False only when the
    // state could not be read.
    bool PollOnce();
    // Stops the thread and waits for it, then gives up and closes the device.
    void Release();

    bool HasDevice() const { return device_ != nullptr; }
    bool Polling() const { return polling_.load(); }

private:
    void Run();

    DeviceOpener open_;
    std::chrono::milliseconds period_;
    std::unique_ptr<JoystickDevice> device_;
    std::atomic<bool> polling_{true};
    std::atomic<bool> active_{true};
    bool started_ = false;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread thread_;
};
