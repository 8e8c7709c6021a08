/*
 * Reads the monotonic clock relative to program start and builds a pausable frame timer on it. The
 * timer is one shared state behind a mutex: base is the zero point of application time, stop the
 * frozen time, and lastElapsed the moment of the last ElapsedTime reading. Pausing stores a time,
 * and resuming shifts base.
 */
#include "platform/system/clock.h"

#include <atomic>
#include <mutex>
#include <time.h>

namespace {

int64_t MonotonicNanoseconds() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

const int64_t programStart = MonotonicNanoseconds();

int64_t ProgramSource() { return MonotonicNanoseconds() - programStart; }

constexpr int64_t kFrequency = 1000000000;  // counts per second

struct TimerState {
    std::mutex mutex;
    std::atomic<int64_t (*)()> source{&ProgramSource};
    int64_t base = 0;
    int64_t stop = 0;  // 0: running
    int64_t lastElapsed = 0;
};

TimerState& Timer() {
    static TimerState state;
    return state;
}

}  // namespace

int64_t ProgramClockNanoseconds() { return ProgramSource(); }

double ProgramClockSeconds() { return static_cast<double>(ProgramSource()) * 1e-9; }

void SetFrameClockSource(int64_t (*source)()) {
    TimerState& t = Timer();
    std::lock_guard lock(t.mutex);
    t.source = source ? source : &ProgramSource;
    // Counts from two sources cannot be compared, so the timer starts afresh, running.
    t.base = t.stop = t.lastElapsed = 0;
}

float FrameClock(int command) {
    TimerState& t = Timer();
    std::lock_guard lock(t.mutex);
    // The source runs with the mutex held, so a replacement must not call FrameClock itself.
    int64_t now = t.source.load()();
    bool stopped = t.stop != 0;
    // While stopped, the other commands see the stop time: ElapsedTime gives 0 until Advance moves
    // it, and Reset leaves the timer stopped at application time 0.
    if (stopped && command != static_cast<int>(TimerCommand::Start) &&
        command != static_cast<int>(TimerCommand::AbsoluteTime))
        now = t.stop;
    auto seconds = [](int64_t counts) { return static_cast<float>(static_cast<double>(counts) / kFrequency); };

    switch (static_cast<TimerCommand>(command)) {
        case TimerCommand::ElapsedTime: {
            float result = seconds(now - t.lastElapsed);
            t.lastElapsed = now;
            return result;
        }
        case TimerCommand::ApplicationTime:
            return seconds(now - t.base);
        case TimerCommand::Reset:
            t.base = now;
            t.lastElapsed = now;
            return 0.0f;
        case TimerCommand::Start:
            if (stopped) {
                // Leaves the pause out of application time: with base 0, a stop at 5 s and a start
                // at 8 s make base 3 s, so at 9 s it reads 6 s.
                t.base += now - t.stop;
                t.stop = 0;
                t.lastElapsed = now;
            }
            return 0.0f;
        case TimerCommand::Stop:
            if (!stopped) {
                // A stop at the clock's very origin must still read as stopped.
                t.stop = now != 0 ? now : 1;
                t.lastElapsed = t.stop;
            }
            return 0.0f;
        case TimerCommand::Advance:
            // Single step of a paused clock; a running clock has nothing to advance.
            if (stopped) t.stop += kFrequency / 10;
            return 0.0f;
        case TimerCommand::AbsoluteTime:
            return seconds(now);
    }
    return -1.0f;
}

float FrameClock(TimerCommand command) { return FrameClock(static_cast<int>(command)); }
