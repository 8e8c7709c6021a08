// Reading a channel: the device tables, the calibration range, the 0..1 limit, reversing,
// playback, calibration itself and the labels of the Configure Inputs window.

#include "tests/input/control_channels/channel_fixture.h"

#include <cmath>
#include <limits>
#include <ranges>

namespace {

using ChannelMappingTest = ChannelTest;

// Builds an input whose model path is not meant to exist, so that each test sets the fields it
// depends on after construction.
ObjCalcInputVar MakeInput(InputDeviceType type, int32_t id) {
    ObjCalcInputVar input("_Input", std::string("/nonexistent/model.3dm"));
    input.Type = type;
    input.ID = id;
    return input;
}

// A calibrated value is (raw - low) / range, limited to 0..1, and reversing then takes it from 1.
// With the range 0.2..0.8, raw 0.35 gives 0.25 and reversed 0.75. The order counts: raw 1.5 is
// first limited to 1 and then reversed to 0, not to -0.5. A value that is not a number becomes 0
// before reversing, so it reads 1 when reversed.
TEST_F(ChannelMappingTest, TransmitterAndMicrophoneChannelsMapTheirRawValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double raw;
        bool calibrated;
        double low, high;
        bool reversed;
        double expected;
    } rows[] = {
        // Uncalibrated: limited to 0..1.
        {1.5, false, 0, 0, false, 1.0},
        {-0.2, false, 0, 0, false, 0.0},
        {0.25, false, 0, 0, false, 0.25},
        {0.25, false, 0, 0, true, 0.75},
        {1.5, false, 0, 0, true, 0.0},
        // Calibrated 0.2..0.8.
        {0.1, true, 0.2, 0.8, false, 0.0},
        {0.9, true, 0.2, 0.8, false, 1.0},
        {0.5, true, 0.2, 0.8, false, 0.5},
        {0.2, true, 0.2, 0.8, false, 0.0},
        {0.8, true, 0.2, 0.8, false, 1.0},
        {0.35, true, 0.2, 0.8, true, 0.75},
        {0.1, true, 0.2, 0.8, true, 1.0},
        // An empty range (a control that did not move): 0 up to its value, 1 above.
        {0.375, true, 0.375, 0.375, false, 0.0},
        {0.25, true, 0.375, 0.375, false, 0.0},
        {0.5, true, 0.375, 0.375, false, 1.0},
        // The range left by a calibration that sampled nothing: everything reads 0.
        {0.5, true, 1e38, -1e38, false, 0.0},
        {0.5, true, 1e38, -1e38, true, 1.0},
        // Values that are not numbers read 0.
        {nan, false, 0, 0, false, 0.0},
        {nan, true, 0.2, 0.8, false, 0.0},
        {nan, true, 0.2, 0.8, true, 1.0},
        {0.5, true, -inf, inf, false, 0.0},
    };
    for (InputDeviceType type : {InputDeviceType::Transmitter, InputDeviceType::Microphone}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(type) << " raw " << row.raw << " range "
                                            << row.low << ".." << row.high << " reversed " << row.reversed);
            ObjCalcInputVar input = MakeInput(type, 5);
            input.Calibrated = row.calibrated;
            input.CLow = row.low;
            input.CHi = row.high;
            // Range is a field of its own beside the two limits, so code that sets the limits
            // directly must keep it in step.
            input.Range = row.high - row.low;
            input.Reversed = row.reversed;
            input.Default = row.raw;
            // Going through the input itself spares the test from knowing which table element
            // belongs to ID 5, which differs between the two device types.
            input.ResetToDefault();  // writes the raw channel as a float
            const double value = input.ReadValue();
            // The raw value has passed through a float, so a value such as 0.35 comes back
            // slightly changed and only an approximate match is possible.
            EXPECT_NEAR(value, row.expected, 1e-6);
            EXPECT_TRUE(std::isfinite(value));
        }
    }
}

// Joystick values are neither limited nor calibrated; only reversing applies. Axis 2 at 1.25 reads
// 1.25, and reversed 1 - 1.25 = -0.25. The ID is used directly as the table index.
TEST_F(ChannelMappingTest, JoystickChannelsReadTheirAxisAsItIs) {
    JoystickChannels[1].store(0.0f);
    JoystickChannels[2].store(1.25f);
    JoystickChannels[3].store(0.7f);  // never written by the controller; read as it is
    const struct {
        int32_t id;
        bool reversed;
        bool calibrated;
        double expected;
    } rows[] = {
        {1, false, false, 0.0}, {2, false, false, 1.25}, {2, false, true, 1.25},
        {2, true, false, -0.25}, {1, true, false, 1.0},  {32, false, false, 0.0},
    };
    for (const auto& row : rows) {
        ObjCalcInputVar input = MakeInput(InputDeviceType::Joystick, row.id);
        input.Reversed = row.reversed;
        input.Calibrated = row.calibrated;
        // Limits that would show if they were applied: 1.25 lies above 0.6 and would be cut to
        // 1.0.
        input.CLow = 0.5;
        input.CHi = 0.6;
        input.Range = 0.1;
        EXPECT_EQ(input.ReadValue(), row.expected) << row.id;
    }
    // A joystick input on channel 3 of a controller that never wrote it reads 0.
    JoystickChannels[3].store(0.0f);
    EXPECT_EQ(MakeInput(InputDeviceType::Joystick, 3).ReadValue(), 0.0);
}

// In recording state 2 an input returns its stored playback value whatever its device says.
// Reversing is skipped too, or 0.3 would come back as 0.7. In states 0 and 1 the device is read as
// usual.
TEST_F(ChannelMappingTest, DuringPlaybackEveryChannelReturnsItsPlaybackValueUnmirrored) {
    // This value, the held key and the ramp value below are chosen so that a live reading differs
    // from the playback value of 0.3.
    TransmitterChannels[0].store(0.9f);
    KeyStates['Q'] = 2;
    for (InputDeviceType type : {InputDeviceType::Transmitter, InputDeviceType::Joystick, InputDeviceType::Keyboard,
                                 InputDeviceType::Microphone}) {
        ObjCalcInputVar input = MakeInput(type, 1);
        input.Reversed = 1;
        input.PlaybackValue = 0.3;
        input.RampValue = 0.1;
        for (int32_t state : {1, 0, 2}) {
            RecordingState = state;
            const double value = input.ReadValue();
            if (state == 2) EXPECT_EQ(value, 0.3) << static_cast<int>(type);
            else EXPECT_NE(value, 0.3) << static_cast<int>(type);
            // Moves the fake clock so that time passes between readings, which the keyboard ramp
            // depends on.
            Advance(1.0);
        }
    }
    // Playback does not move the keyboard ramp.
    ObjCalcInputVar keys = MakeInput(InputDeviceType::Keyboard, 1);
    // Two readings half a second apart at a rate of 1.0 would give a live ramp time to move;
    // during playback it has to stay at 0.1.
    keys.RampValue = 0.1;
    keys.Rate = 1.0;
    RecordingState = 2;
    keys.ReadValue();
    Advance(0.5);
    keys.ReadValue();
    EXPECT_EQ(keys.RampValue, 0.1);
}

// Calibration starts with the limits turned inside out, low far above high, so the first sample
// replaces both. Each later sample widens them as needed: 0.5, 0.3, 0.9, 0.6 end as 0.3..0.9.
TEST_F(ChannelMappingTest, CalibrationFollowsTheRawValuesSampled) {
    ObjCalcInputVar input = MakeInput(InputDeviceType::Transmitter, 3);
    input.Range = 7.0;
    input.BeginCalibration();
    EXPECT_EQ(input.CLow, static_cast<double>(1e38f));
    EXPECT_EQ(input.CHi, static_cast<double>(-1e38f));
    EXPECT_EQ(input.Range, 7.0);  // untouched until the first sample

    for (float raw : {0.5f, 0.3f, 0.9f, 0.6f}) {
        // Transmitter ID 3 lives at index 2, one below its ID, whereas microphone ID 16 further
        // down uses index 16 itself.
        TransmitterChannels[2].store(raw);
        input.SampleCalibration();
    }
    // The limits are floats widened to double, so an exact comparison needs the same widening; the
    // double literal 0.3 is a different number.
    EXPECT_EQ(input.CLow, static_cast<double>(0.3f));
    EXPECT_EQ(input.CHi, static_cast<double>(0.9f));
    EXPECT_EQ(input.Range, static_cast<double>(0.9f) - static_cast<double>(0.3f));
    input.Calibrated = 1;
    TransmitterChannels[2].store(0.6f);
    // 0.6 lies halfway between the limits: (0.6 - 0.3) / 0.6 = 0.5.
    EXPECT_NEAR(input.ReadValue(), 0.5, 1e-6);

    // A control that did not move.
    ObjCalcInputVar still = MakeInput(InputDeviceType::Microphone, 16);
    MicrophoneChannels[16].store(0.4f);
    still.BeginCalibration();
    still.SampleCalibration();
    still.SampleCalibration();
    still.Calibrated = 1;
    EXPECT_EQ(still.CLow, still.CHi);
    // With a range of 0 there is nothing to divide by. The reading becomes a step instead: 0 at
    // the sampled value, and 1 as soon as the control goes above it.
    EXPECT_EQ(still.Range, 0.0);
    EXPECT_EQ(still.ReadValue(), 0.0);
    MicrophoneChannels[16].store(0.41f);
    EXPECT_EQ(still.ReadValue(), 1.0);

    // Joystick and keyboard inputs: a sample only recomputes the range.
    for (InputDeviceType type : {InputDeviceType::Joystick, InputDeviceType::Keyboard}) {
        ObjCalcInputVar other = MakeInput(type, 1);
        JoystickChannels[1].store(0.5f);
        other.CLow = 0.25;
        other.CHi = 0.75;
        // The limits stay as they were set, and Range becomes 0.75 - 0.25 = 0.5.
        other.SampleCalibration();
        EXPECT_EQ(other.CLow, 0.25);
        EXPECT_EQ(other.CHi, 0.75);
        EXPECT_EQ(other.Range, 0.5);
    }
}

// Channel numbers are padded with a zero to two characters, and a minus sign counts as one of
// them, so -5 appears as "-5". Keyboard labels show the two keys, up before down, and ignore the
// ID.
TEST_F(ChannelMappingTest, LabelsNameTheMapping) {
    const struct {
        InputDeviceType type;
        int32_t id;
        char up, down;
        const char* label;
    } rows[] = {
        {InputDeviceType::Transmitter, 3, 'Q', 'Z', "Tx Ch 03"},
        {InputDeviceType::Transmitter, 16, 'Q', 'Z', "Tx Ch 16"},
        {InputDeviceType::Joystick, 1, 'Q', 'Z', "Joy Ch 01"},
        {InputDeviceType::Microphone, 12, 'Q', 'Z', "MTx Ch 12"},
        {InputDeviceType::Transmitter, -5, 'Q', 'Z', "Tx Ch -5"},
        {InputDeviceType::Keyboard, 7, 'Q', 'Z', "Keys Q,Z"},
        {InputDeviceType::Keyboard, 0, 'M', 'I', "Keys M,I"},
    };
    for (const auto& row : rows) {
        ObjCalcInputVar input = MakeInput(row.type, row.id);
        input.KeyUp = row.up;
        input.KeyDown = row.down;
        EXPECT_EQ(input.GetLabel(), row.label);
    }
}

// Names must match exactly, including case. Any other text, even an empty one, falls back to
// Transmitter instead of failing.
TEST_F(ChannelMappingTest, DeviceTypesByName) {
    const struct {
        const char* text;
        InputDeviceType type;
    } rows[] = {
        {"Transmitter", InputDeviceType::Transmitter}, {"Joystick", InputDeviceType::Joystick},
        {"Keyboard", InputDeviceType::Keyboard},       {"Microphone", InputDeviceType::Microphone},
        {"joystick", InputDeviceType::Transmitter},    {"KEYBOARD", InputDeviceType::Transmitter},
        {"", InputDeviceType::Transmitter},            {"Mouse", InputDeviceType::Transmitter},
    };
    for (const auto& row : rows) EXPECT_EQ(InputDeviceTypeFromText(row.text), row.type) << row.text;
    // Only the first four rows hold the proper names. The rest test the fallback and would not
    // convert back to the same text.
    for (const auto& row : rows | std::views::take(4)) EXPECT_STREQ(InputDeviceTypeName(row.type), row.text);
}

}  // namespace
