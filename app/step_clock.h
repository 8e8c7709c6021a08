#pragma once
// The clock of the simulation's frame step: the program's 64-bit clock, or, for
// reproducible runs, a fixed step per frame. In fixed-step mode the framework's frame
// clock and the keyboard ramps of the control channels follow the same time, so that every
// frame sees exactly one step and a key held for a number of frames moves its channel by
// the same amount however long the frames take to draw.

#include <cstdint>

class StepClock {
public:
    StepClock() = default;
    ~StepClock() { UseProgramClock(); }
    StepClock(const StepClock&) = delete;
    StepClock& operator=(const StepClock&) = delete;

    // Seconds of the step clock.
    double Now() const;
    // From now on every Advance moves the clock (and the frame clock) by milliseconds.
    void UseFixedStep(int milliseconds);
    bool Fixed() const { return stepNanoseconds_ > 0; }
    // Moves a fixed clock on by one step (nothing for the real clock).
    void Advance();
    // Back to the program clock (also for the frame clock).
    void UseProgramClock();

private:
    int64_t stepNanoseconds_ = 0;
};
