// The keyboard ramp: three letter keys move a channel by the time between two reads over
// the channel's transit time ("Rate"), timed by the program clock (here a clock that the
// test moves).

#include "tests/input/control_channels/channel_fixture.h"

#include <vector>

namespace {

using KeyboardRampTest = ChannelTest;

ObjCalcInputVar KeyboardInput(double start, double rate, bool autoCenter) {
    ObjCalcInputVar input("_Keys", std::string("/nonexistent/model.3dm"));
    input.Type = InputDeviceType::Keyboard;
    input.KeyUp = 'Q';
    input.KeyDown = 'Z';
    input.KeyCenter = 'A';
    input.Default = start;
    input.Rate = rate;
    input.KeyAutoCenter = autoCenter;
    input.ResetToDefault();
    return input;
}

TEST_F(KeyboardRampTest, KeysMoveTheValueByTheTimeBetweenReads) {
    const struct {
        const char* what;
        double start;
        double rate;
        bool autoCenter;
        const char* held;            // keys held during the reads
        std::vector<double> steps;   // seconds before each read after the first
        std::vector<double> values;  // value at each of those reads
    } rows[] = {
        {"up for one second at rate 2", 0.2, 2.0, false, "Q", {1.0}, {0.7}},
        {"up stops at 1", 0.8, 1.0, false, "Q", {0.125, 0.25}, {0.925, 1.0}},
        {"down stops at 0", 0.25, 1.0, false, "Z", {0.125, 0.25}, {0.125, 0.0}},
        {"up and down together move up", 0.5, 1.0, false, "QZ", {0.25}, {0.75}},
        {"up wins over centre", 0.5, 1.0, true, "QA", {0.25}, {0.75}},
        {"down wins over centre", 0.5, 1.0, true, "ZA", {0.25}, {0.25}},
        {"auto-centre falls to 0.5 and stops", 0.875, 1.0, true, "", {0.25, 0.25, 1.0}, {0.625, 0.5, 0.5}},
        {"auto-centre rises to 0.5", 0.0, 2.0, true, "", {0.5, 0.5, 0.5}, {0.25, 0.5, 0.5}},
        {"0.5 stays under auto-centre", 0.5, 1.0, true, "", {0.25}, {0.5}},
        {"the centre key centres", 1.0, 1.0, false, "A", {0.25, 0.5}, {0.75, 0.5}},
        {"no key, no auto-centre: unchanged", 0.9, 1.0, false, "", {5.0}, {0.9}},
        {"other keys do nothing", 0.9, 1.0, false, "WX", {5.0}, {0.9}},
        {"rate 0 jumps up", 0.2, 0.0, false, "Q", {0.001}, {1.0}},
        {"rate 0 jumps down", 0.8, 0.0, false, "Z", {0.001}, {0.0}},
        {"a negative rate is rate 0", 0.8, -3.0, false, "Z", {0.001}, {0.0}},
        {"rate 0 centres at once", 0.1, 0.0, true, "", {0.001}, {0.5}},
        {"two reads in one frame", 0.0, 1.0, false, "Q", {0.0, 0.125, 0.0}, {0.0, 0.125, 0.125}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (int& key : KeyStates) key = 0;
        for (const char* key = row.held; *key; ++key) KeyStates[static_cast<unsigned char>(*key)] = 2;
        ObjCalcInputVar input = KeyboardInput(row.start, row.rate, row.autoCenter);
        // The first read after a reset does not move.
        EXPECT_EQ(input.ReadValue(), row.start);
        for (size_t i = 0; i < row.steps.size(); ++i) {
            Advance(row.steps[i]);
            EXPECT_NEAR(input.ReadValue(), row.values[i], 1e-9) << "read " << i + 1;
            EXPECT_NEAR(input.KeyDeltaTime, row.steps[i], 1e-9);
            EXPECT_EQ(input.RampValue, input.ReadValue());  // no time passed: no move
        }
    }
}

TEST_F(KeyboardRampTest, TheRampKeepsItsValueBeforeReversingAndRestartsOnReset) {
    ObjCalcInputVar input = KeyboardInput(0.25, 1.0, false);
    input.Reversed = 1;
    KeyStates['Q'] = 1;  // just pressed counts as held
    EXPECT_EQ(input.ReadValue(), 0.75);
    Advance(0.5);
    EXPECT_EQ(input.ReadValue(), 0.25);
    EXPECT_EQ(input.RampValue, 0.75);

    input.ResetToDefault();
    EXPECT_EQ(input.RampValue, 0.25);
    EXPECT_EQ(input.LastKeyTime, 0.0);
    Advance(10.0);
    EXPECT_EQ(input.ReadValue(), 0.75);  // no move on the first read after the reset
    Advance(0.25);
    EXPECT_EQ(input.ReadValue(), 0.5);
}

TEST_F(KeyboardRampTest, ReloadSetsTheRampAndKeysFromTheFile) {
    WriteConfig("[_Keys]\nType=Keyboard\nRate=0.5\nDefault=0.5\nKeyUp=m\nKeyDown=I\nKeyCenter=K\nKeyAutoCenter=1\n");
    ObjCalcInputVar input = KeyboardInput(0.0, 0.0, false);
    input.Reload();
    EXPECT_EQ(input.KeyUp, 'M');
    KeyStates['M'] = 2;
    Advance(3.0);
    EXPECT_EQ(input.ReadValue(), 0.5);  // the first read after a reload does not move
    Advance(0.125);
    EXPECT_EQ(input.ReadValue(), 0.75);
    KeyStates['M'] = 0;
    Advance(0.0625);
    EXPECT_EQ(input.ReadValue(), 0.625);  // auto-centre
    KeyStates['I'] = 2;
    Advance(0.25);
    EXPECT_EQ(input.ReadValue(), 0.125);
}

}  // namespace
