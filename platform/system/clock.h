#pragma once
// The program's one clock: monotonic, 64-bit nanoseconds since program start, read as
// double seconds. Frame steps, the frame timer and network times all use it.

#include <cstdint>

int64_t ProgramClockNanoseconds();
double ProgramClockSeconds();

// The frame timer of the application framework and the network layer.
enum class TimerCommand : int {
    Reset = 0,
    Start = 1,
    Stop = 2,
    Advance = 3,
    AbsoluteTime = 4,
    ApplicationTime = 5,
    ElapsedTime = 6,
};

// Runs a timer command and returns its result in seconds (0 for the commands that only
// change the timer, -1 for an unknown command). Starting a running timer changes
// nothing; a stopped timer reads its stop time, except for Start and AbsoluteTime;
// Advance moves a stopped timer on by 0.1 s. Guarded by a mutex.
float FrameClock(TimerCommand command);
float FrameClock(int command);

// Test hook: replaces the time source of FrameClock (nanoseconds); nullptr restores it.
void SetFrameClockSource(int64_t (*source)());
