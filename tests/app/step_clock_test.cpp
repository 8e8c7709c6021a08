// The step clock of fixed-step runs also times the keyboard ramps of the control channels.

#include "app/step_clock.h"
#include "expr/globals.h"
#include "input/input_var.h"
#include "platform/system/clock.h"

#include <gtest/gtest.h>

namespace {

// A keyboard channel that ramps up at one full travel per second while Q is held.
ObjCalcInputVar KeyboardThrottle() {
    ObjCalcInputVar channel("_ClockProbe", std::string("no-such-model.3dm"));
    channel.Type = InputDeviceType::Keyboard;
    channel.Rate = 1.0;
    channel.KeyUp = 'Q';
    channel.KeyDown = 'A';
    channel.KeyCenter = 'A';
    return channel;
}

TEST(StepClockTest, AFixedStepMovesAHeldKeysRampByTheStepAloneAndTheProgramClockComesBack) {
    KeyStates['Q'] = 1;
    ObjCalcInputVar channel = KeyboardThrottle();
    {
        StepClock clock;
        clock.UseFixedStep(16);
        channel.ReadValue();  // the first read only takes the time
        for (int frame = 0; frame < 25; ++frame) {
            clock.Advance();
            channel.ReadValue();
            channel.ReadValue();  // a second read in the same frame moves nothing
        }
        // 25 frames of 16 ms, however quickly this loop ran in real time.
        EXPECT_NEAR(channel.RampValue, 0.4, 1e-9);
    }
    // Without a fixed step the ramp follows the program's clock again: a read right after
    // the last one moves it by next to nothing, never backwards.
    channel.ResetToDefault();
    channel.RampValue = 0.5;
    channel.ReadValue();
    const double before = channel.RampValue;
    const double start = ProgramClockSeconds();
    channel.ReadValue();
    const double elapsed = ProgramClockSeconds() - start;
    EXPECT_GE(channel.RampValue, before);
    EXPECT_LE(channel.RampValue - before, elapsed + 0.05);
    KeyStates['Q'] = 0;
}

}  // namespace
