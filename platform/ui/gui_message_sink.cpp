/*
 * Queues messages under a mutex until a reader takes them, oldest first.
 */
#include "platform/ui/gui_message_sink.h"

void GuiMessageSink::Show(std::string_view text, std::string_view title) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::string(text), std::string(title)});
    }
    // Called after the lock is released, so the callback may itself use the queue.
    if (wakeUp_) wakeUp_();
}

bool GuiMessageSink::TakeNext(Message& message) {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    message = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

size_t GuiMessageSink::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}
