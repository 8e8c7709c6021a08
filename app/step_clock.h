#pragma once
// The clock of the simulation's frame step: the program's 64-bit clock, or, for
// reproducible runs, a fixed step per frame. In fixed-step mode the framework's frame
// clock follows the same time, so that every frame sees exactly one step.

#include <cstdint>

class StepClock {
public:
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
