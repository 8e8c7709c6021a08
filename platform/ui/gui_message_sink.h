#pragma once
// The message sink of the graphical program: any thread may show a message; it waits in
// a queue until the main thread shows it as a modal box (UiShell::ShowPendingMessages).

#include "platform/system/messages.h"

#include <deque>
#include <functional>
#include <mutex>

class GuiMessageSink final : public MessageSink {
public:
    struct Message {
        std::string text;
        std::string title;
    };
    void Show(std::string_view text, std::string_view title) override;
    bool TakeNext(Message& message);
    size_t Pending() const;
    // Called after every message (from the showing thread); set before other threads show.
    void SetWakeUp(std::function<void()> wakeUp) { wakeUp_ = std::move(wakeUp); }

private:
    std::function<void()> wakeUp_;
    mutable std::mutex mutex_;
    std::deque<Message> queue_;
};
