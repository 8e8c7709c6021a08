#pragma once
// Message boxes for the user. Where they appear is decided by the installed sink: the
// GUI queues them for a modal box, headless runs print them to stderr, tests capture
// them. ShowMessageBox may be called from any thread and never blocks on the user.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Show(std::string_view text, std::string_view title) = 0;
};

// The default sink: "title: text" on stderr.
class StderrMessageSink final : public MessageSink {
public:
    void Show(std::string_view text, std::string_view title) override;
};

// Counts the messages and keeps none, for fuzz targets and benchmarks that show nothing.
class CountingMessageSink final : public MessageSink {
public:
    void Show(std::string_view, std::string_view) override { ++count; }
    size_t count = 0;
};

// Keeps every message, for tests.
class CapturingMessageSink final : public MessageSink {
public:
    struct Message {
        std::string text;
        std::string title;
    };
    void Show(std::string_view text, std::string_view title) override;
    std::vector<Message> Messages() const;
    size_t Count() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

void ShowMessageBox(std::string_view text, std::string_view title);

// Installs a sink (nullptr restores the stderr sink) and returns the previous one.
MessageSink* SetMessageSink(MessageSink* sink);

// Installs a sink for the messages of the calling thread only, in front of the installed
// one (nullptr removes it), and returns the previous one of this thread.
MessageSink* SetThreadMessageSink(MessageSink* sink);

// The sink installed with SetMessageSink, which a thread's own sink passes messages on to.
MessageSink& InstalledMessageSink();

// Debug output: one line to stderr, written with a single call.
void DebugOutput(std::string_view text);
