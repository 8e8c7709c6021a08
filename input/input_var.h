#pragma once
// A control channel as an expression variable: its value is one input of the pilot, 0..1,
// read from the device channel tables (channels.h) whenever an expression reads it.
//
// Two kinds: the twelve standard channels (control_channels.h), made at start with their
// default channel number, and inputs that a model file declares, which take their device
// ("Type") and channel ("ID") from the model file's section of their name.

#include "expr/node.h"

#include <cstdint>
#include <string>
#include <string_view>

enum class InputDeviceType : int32_t { Transmitter = 0, Joystick = 1, Keyboard = 2, Microphone = 3 };

// "Joystick", "Keyboard" and "Microphone" (exact, case-sensitive) select those devices;
// any other text the transmitter.
InputDeviceType InputDeviceTypeFromText(std::string_view text);

class ObjCalcInputVar : public ObjCalcValueNode {
public:
    // A standard channel on transmitter channel channelNumber.
    ObjCalcInputVar(std::string name, int32_t channelNumber);
    // An input declared by a model: reads "Type" (default "Transmitter") and, except for the
    // keyboard, "ID" (default 0, taken as it is) from the section named like the variable
    // in the model file. Reports nothing.
    ObjCalcInputVar(std::string name, const std::string& dataFilePath);

    double Value() override { return ReadValue(); }

    // The channel's value. A channel number outside the device's table reads 0.
    //   Transmitter: transmitter channel ID (entry ID - 1), limited to 0..1.
    //   Joystick:    joystick channel ID as it is.
    //   Keyboard:    RampValue.
    //   Microphone:  microphone channel ID, limited to 0..1.
    double ReadValue();

    double RampValue = 0.0;      // keyboard inputs: current value 0..1
    double PlaybackValue = 0.0;  // value while a recording plays back
    uint8_t Reversed = 0;
    uint8_t Calibrated = 0;
    double CLow = 0.0;
    double CHi = 0.0;
    double Range = 0.0;
    InputDeviceType Type = InputDeviceType::Transmitter;
    int32_t ID = 0;              // channel number on the device, from 1
    double Rate = 0.0;           // keyboard: seconds for a full travel
    double Default = 0.0;
    double LastKeyTime = 0.0;
    double KeyDeltaTime = 0.0;
    char KeyUp = 'Q';
    char KeyDown = 'Z';
    char KeyCenter = 'A';
    uint8_t KeyAutoCenter = 0;
};
