#include "app/step_clock.h"

#include "platform/system/clock.h"

#include <atomic>

namespace {

// One fixed time for the whole program: the frame clock reads it through a plain function.
std::atomic<int64_t> fixedNanoseconds {1};

int64_t FixedSource() { return fixedNanoseconds.load(); }

}  // namespace

double StepClock::Now() const {
    if (!Fixed()) return ProgramClockSeconds();
    return static_cast<double>(fixedNanoseconds.load()) * 1e-9;
}

void StepClock::UseFixedStep(int milliseconds) {
    if (milliseconds <= 0) return;
    stepNanoseconds_ = static_cast<int64_t>(milliseconds) * 1000000;
    fixedNanoseconds = ProgramClockNanoseconds();
    SetFrameClockSource(&FixedSource);
}

void StepClock::Advance() {
    if (Fixed()) fixedNanoseconds += stepNanoseconds_;
}

void StepClock::UseProgramClock() {
    if (!Fixed()) return;
    stepNanoseconds_ = 0;
    SetFrameClockSource(nullptr);
}
