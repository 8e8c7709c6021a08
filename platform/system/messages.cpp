/*
 * Routes messages to a sink: the calling thread's own if it has one, otherwise the installed one,
 * which starts as the stderr printer. Sinks are held as plain pointers, so whoever installs one
 * must keep it alive until it is replaced and no call still uses it. The setters hand back the
 * previous pointer, which lets a caller restore it afterwards.
 */
#include "platform/system/messages.h"

#include <atomic>
#include <utility>
#include <unistd.h>

namespace {

StderrMessageSink stderrSink;
std::atomic<MessageSink*> currentSink{&stderrSink};
thread_local MessageSink* threadSink = nullptr;

void WriteStderr(const std::string& text) {
    // A write may take just part of the text, so the loop goes on from the first byte not yet
    // written.
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

void StderrMessageSink::Show(std::string_view text, std::string_view title) {
    std::string line;
    line.reserve(title.size() + text.size() + 3);
    line.append(title).append(": ").append(text);
    if (line.empty() || line.back() != '\n') line += '\n';
    WriteStderr(line);
}

void CapturingMessageSink::Show(std::string_view text, std::string_view title) {
    std::lock_guard lock(mutex_);
    messages_.push_back({std::string(text), std::string(title)});
}

std::vector<CapturingMessageSink::Message> CapturingMessageSink::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

size_t CapturingMessageSink::Count() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

void CapturingMessageSink::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

void ShowMessageBox(std::string_view text, std::string_view title) {
    MessageSink* sink = threadSink;
    (sink ? sink : currentSink.load())->Show(text, title);
}

// Null becomes the stderr sink here, so currentSink always points at a sink and its readers need
// no null check.
MessageSink* SetMessageSink(MessageSink* sink) { return currentSink.exchange(sink ? sink : &stderrSink); }

MessageSink* SetThreadMessageSink(MessageSink* sink) { return std::exchange(threadSink, sink); }

MessageSink& InstalledMessageSink() { return *currentSink.load(); }

void DebugOutput(std::string_view text) {
    std::string line(text);
    if (line.empty() || line.back() != '\n') line += '\n';
    WriteStderr(line);
}
