#pragma once
// Commands waiting for the main thread: menu choices, accelerators and requests of other
// program parts. Any thread may post; the main thread takes them between frames, outside
// the user interface's frame, in the order they were posted.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

enum class CommandSource { Menu, Accelerator, Program };

struct Command {
    int id = 0;
    CommandSource source = CommandSource::Program;
};

class CommandQueue {
public:
    void Post(int id, CommandSource source = CommandSource::Program);
    // The oldest command; false when none waits.
    bool Take(Command& command);
    size_t Size() const;
    void Clear();
    // Called after every post (from the posting thread), so that a loop that waits for
    // events wakes up. Set before other threads post.
    void SetWakeUp(std::function<void()> wakeUp);

private:
    std::function<void()> wakeUp_;
    mutable std::mutex mutex_;
    std::deque<Command> commands_;
};
