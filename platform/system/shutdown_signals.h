#pragma once
// SIGTERM, SIGINT and SIGHUP as requests to end the program normally: the first one sets
// the request and calls the wake-up (so that a waiting main loop sees it); a second one
// ends the process at once with status 128 + the signal number.
//
// BlockShutdownSignals must run first in main, before any thread is made, so that every
// thread inherits the blocked signals and only the watcher thread receives them.

#include <functional>
#include <memory>

void BlockShutdownSignals();

// True once a shutdown signal arrived.
bool ShutdownRequested();

// Called on the watcher thread when the first signal arrives (under a lock, so it may be
// replaced or removed from another thread at any time); empty for none.
void SetShutdownWakeUp(std::function<void()> wakeUp);

// The watcher thread: runs from construction to destruction (which joins it).
class ShutdownSignalWatch {
public:
    ShutdownSignalWatch();
    ~ShutdownSignalWatch();
    ShutdownSignalWatch(const ShutdownSignalWatch&) = delete;
    ShutdownSignalWatch& operator=(const ShutdownSignalWatch&) = delete;
    bool Running() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};
