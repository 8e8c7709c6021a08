/*
 * Lets the program run on real time or on a counter that Advance moves by one step, with the frame
 * clock and the keyboard ramps reading that same counter.
 */
#include "app/step_clock.h"

#include "input/input_var.h"
#include "platform/system/clock.h"

#include <atomic>

namespace {

// One fixed time for the whole program: the frame clock reads it through a plain function.
std::atomic<int64_t> fixedNanoseconds {1};

int64_t FixedSource() { return fixedNanoseconds.load(); }
double FixedSeconds() { return static_cast<double>(fixedNanoseconds.load()) * 1e-9; }

}  // namespace

double StepClock::Now() const {
    return Fixed() ? FixedSeconds() : ProgramClockSeconds();
}

void StepClock::UseFixedStep(int milliseconds) {
    if (milliseconds <= 0) return;
    stepNanoseconds_ = static_cast<int64_t>(milliseconds) * 1000000;
    // Starts at the present program time, so that Now does not jump.
    fixedNanoseconds = ProgramClockNanoseconds();
    SetFrameClockSource(&FixedSource);
    SetKeyboardClockSource(&FixedSeconds);
}

void StepClock::Advance() {
    if (Fixed()) fixedNanoseconds += stepNanoseconds_;
}

void StepClock::UseProgramClock() {
    // A clock that was never fixed must leave the shared sources alone when destroyed.
    if (!Fixed()) return;
    stepNanoseconds_ = 0;
    SetFrameClockSource(nullptr);
    SetKeyboardClockSource(nullptr);
}
