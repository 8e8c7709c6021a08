#pragma once
// Waiting in tests for what another thread or process does: the condition is polled every
// 2 ms until it holds or the time limit passes.

#include <chrono>
#include <thread>

// True when the condition held within the limit (it is asked once more at the end).
template <typename Condition>
bool WaitFor(Condition condition, double seconds = 15.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}
