/*
 * Passes commands between threads through a deque that is only touched with the mutex held.
 */
#include "platform/ui/command_queue.h"

void CommandQueue::Post(int id, CommandSource source) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back({id, source});
    }
    // The lock is already released here, so a callback that calls back into the queue does not
    // deadlock.
    if (wakeUp_) wakeUp_();
}

void CommandQueue::SetWakeUp(std::function<void()> wakeUp) { wakeUp_ = std::move(wakeUp); }

bool CommandQueue::Take(Command& command) {
    std::lock_guard lock(mutex_);
    if (commands_.empty()) return false;
    command = commands_.front();
    commands_.pop_front();
    return true;
}

size_t CommandQueue::Size() const {
    std::lock_guard lock(mutex_);
    return commands_.size();
}

void CommandQueue::Clear() {
    std::lock_guard lock(mutex_);
    commands_.clear();
}
