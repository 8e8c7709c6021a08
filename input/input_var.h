#pragma once
// A control channel as an expression variable: its value is one input of the pilot, 0..1,
// computed from the device channel tables (channels.h) or the keyboard whenever an
// expression reads it.
//
// Two kinds: the twelve standard channels (control_channels.h), which take their whole
// mapping from the section of their name in the interface configuration file
// (InterfaceConfigPath, interface_config.h), and inputs that a model file declares, which
// take only their device ("Type") and channel ("ID") from the model file's section of
// their name.
//
// Main thread only; the device tables it reads are written by the device threads.

#include "expr/node.h"

#include <cstdint>
#include <string>
#include <string_view>

enum class InputDeviceType : int32_t { Transmitter = 0, Joystick = 1, Keyboard = 2, Microphone = 3 };

// "Joystick", "Keyboard" and "Microphone" (exact, case-sensitive) select those devices;
// any other text the transmitter.
InputDeviceType InputDeviceTypeFromText(std::string_view text);
// "Transmitter", "Joystick", "Keyboard" or "Microphone".
const char* InputDeviceTypeName(InputDeviceType type);

class ObjCalcInputVar : public ObjCalcValueNode {
public:
    // A standard channel: ID = channelNumber, then Reload.
    ObjCalcInputVar(std::string name, int32_t channelNumber);
    // An input declared by a model: reads "Type" (default "Transmitter") and, except for the
    // keyboard, "ID" (default 0, taken as it is) from the section named like the variable
    // in the model file; everything else as if the interface configuration had no keys.
    // Reports nothing.
    ObjCalcInputVar(std::string name, const std::string& dataFilePath);

    double Value() override { return ReadValue(); }

    // The channel's value; allocation-free. During playback (RecordingState 2) it is
    // PlaybackValue as it is. Otherwise, by device:
    //   Transmitter: transmitter channel ID, mapped by the calibration range (below CLow 0,
    //                above CHi 1, between them linear) or, uncalibrated, limited to 0..1;
    //   Joystick:    joystick channel ID as it is;
    //   Keyboard:    the ramp, moved by the time since the previous read (see AdvanceRamp);
    //   Microphone:  microphone channel ID, mapped as the transmitter.
    // A channel number outside the device's table reads a raw 0. A calibrated channel
    // whose range is empty reads 0 at its one value. Then mirrored (1 - v) when Reversed.
    // Never returns NaN or an infinity (they read 0).
    double ReadValue();

    // Reads the variable's section of the file at InterfaceConfigPath: "Type", "ID"
    // (limited to 1..16), "Reversed", "Rate", "Default" (written into the device channel
    // and the ramp), the three keys (made letters), "KeyAutoCenter" and the calibration
    // range ("CLow" and "CHi", both present, make the channel calibrated).
    void Reload();
    // Writes the variable's section of the file at InterfaceConfigPath, keys in the order
    // Reload reads them; "ID" not for the keyboard, "CLow"/"CHi" only while calibrated.
    // Write failures are ignored (a read-only file keeps its contents).
    void Save() const;

    // Calibration: BeginCalibration sets an empty range (CLow +1e38, CHi -1e38); every
    // SampleCalibration widens it to the raw value of the channel (transmitter and
    // microphone; other devices only recompute Range).
    void BeginCalibration();
    void SampleCalibration();

    // Puts the default back into the device channel (transmitter, microphone) and the ramp;
    // the next keyboard read does not move.
    void ResetToDefault();

    // Makes the three keys upper-case letters: "a".."z" become upper case, anything that is
    // not a letter becomes "A".
    void NormalizeKeys();

    // "Tx Ch 03", "Joy Ch 01", "MTx Ch 12" or "Keys Q,Z".
    std::string GetLabel() const;

    double RampValue = 0.0;      // keyboard inputs: current value 0..1
    double PlaybackValue = 0.0;  // value while a recording plays back
    uint8_t Reversed = 0;
    uint8_t Calibrated = 0;
    double CLow = 0.0;           // raw value that maps to 0
    double CHi = 0.0;            // raw value that maps to 1
    double Range = 0.0;          // CHi - CLow
    InputDeviceType Type = InputDeviceType::Transmitter;
    int32_t ID = 0;              // channel number on the device, from 1
    double Rate = 0.0;           // keyboard: seconds for a full travel
    double Default = 0.0;
    double LastKeyTime = 0.0;    // seconds of the previous keyboard read; 0: none yet
    double KeyDeltaTime = 0.0;
    char KeyUp = 'Q';            // letters, which are also their key codes in KeyStates
    char KeyDown = 'Z';
    char KeyCenter = 'A';
    uint8_t KeyAutoCenter = 0;   // the ramp returns to 0.5 while no key is held

private:
    // The raw value of the channel in its device table (0 outside the table).
    double RawValue() const;
    // Calibration range or 0..1 limit.
    double MapRaw(double raw) const;
    // The keyboard ramp: KeyUp held moves up, else KeyDown down, else KeyCenter or
    // auto-centre towards 0.5, by the time since the previous read over Rate (a Rate of 0
    // or less moves the full travel at once).
    double AdvanceRamp();
    // Writes the default into the raw device channel (ignored outside the table).
    void WriteDefaultToDevice();
};

// Replaces the clock of the keyboard ramp (seconds; ProgramClockSeconds by default): the
// fixed-step runs and the tests; nullptr restores it.
void SetKeyboardClockSource(double (*source)());
