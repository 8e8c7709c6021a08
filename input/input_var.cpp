/*
 * Turns device tables and held keys into one control value per variable. ReadValue picks the path
 * by Type: transmitter and microphone go through RawValue and MapRaw, a joystick through RawValue
 * alone, and keys through AdvanceRamp; the finite check and the reversal follow. Reading a
 * keyboard input changes its state, because AdvanceRamp stores both the ramp and the time of the
 * read. The calibration methods only move the limits and Range; setting Calibrated is left to
 * other code.
 */
#include "input/input_var.h"

#include "expr/globals.h"
#include "input/channels.h"
#include "platform/system/clock.h"
#include "platform/system/ini.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

double (*keyboardClock)() = &ProgramClockSeconds;

// Entry index of a device table; anything outside it reads 0.
double ReadTable(const std::atomic<float>* table, int32_t size, int64_t index) {
    if (index < 0 || index >= size) return 0.0;
    return table[index].load(std::memory_order_relaxed);
}

// Writes are ignored outside the table; the value saturates to the float range (NaN: 0).
void WriteTable(std::atomic<float>* table, int32_t size, int64_t index, double value) {
    if (index < 0 || index >= size) return;
    // NaN has to go first: every comparison with it is false, so the clamp would let it through.
    if (std::isnan(value)) value = 0.0;
    value = std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
    table[index].store(static_cast<float>(value), std::memory_order_relaxed);
}

// The cast matters where char is signed: a negative key would otherwise index before the table.
bool KeyHeld(char key) { return KeyStates[static_cast<unsigned char>(key)] != 0; }

char NormalizedKey(char key) {
    if (key >= 'A' && key <= 'Z') return key;
    if (key >= 'a' && key <= 'z') return static_cast<char>(key - 'a' + 'A');
    return 'A';
}

}  // namespace

void SetKeyboardClockSource(double (*source)()) { keyboardClock = source ? source : &ProgramClockSeconds; }

InputDeviceType InputDeviceTypeFromText(std::string_view text) {
    if (text == "Joystick") return InputDeviceType::Joystick;
    if (text == "Keyboard") return InputDeviceType::Keyboard;
    if (text == "Microphone") return InputDeviceType::Microphone;
    return InputDeviceType::Transmitter;
}

const char* InputDeviceTypeName(InputDeviceType type) {
    switch (type) {
    case InputDeviceType::Joystick: return "Joystick";
    case InputDeviceType::Keyboard: return "Keyboard";
    case InputDeviceType::Microphone: return "Microphone";
    case InputDeviceType::Transmitter: break;
    }
    return "Transmitter";
}

ObjCalcInputVar::ObjCalcInputVar(std::string name, int32_t channelNumber)
    : ObjCalcValueNode(std::move(name)), ID(channelNumber) {
    Reload();
}

ObjCalcInputVar::ObjCalcInputVar(std::string name, const std::string& dataFilePath)
    : ObjCalcValueNode(std::move(name)) {
    Type = InputDeviceTypeFromText(ReadProfileString(dataFilePath, Name(), "Type", "Transmitter"));
    if (Type != InputDeviceType::Keyboard) ID = ReadProfileInt(dataFilePath, Name(), "ID", 0);
}

double ObjCalcInputVar::RawValue() const {
    switch (Type) {
    case InputDeviceType::Transmitter:
        // Transmitter channels are numbered from 1 but stored from 0, so ID 3 reads entry 2. ID 0
        // becomes -1 and reads 0; widening before the subtraction keeps the lowest int32_t from
        // overflowing.
        return ReadTable(TransmitterChannels, kTransmitterChannelCount, static_cast<int64_t>(ID) - 1);
    // Joystick and microphone tables are indexed by the channel number itself, without the shift.
    case InputDeviceType::Joystick: return ReadTable(JoystickChannels, kJoystickChannelCount, ID);
    case InputDeviceType::Microphone: return ReadTable(MicrophoneChannels, kMicrophoneChannelCount, ID);
    case InputDeviceType::Keyboard: break;
    }
    return 0.0;
}

double ObjCalcInputVar::MapRaw(double raw) const {
    if (Calibrated) {
        if (raw < CLow) return 0.0;
        if (raw > CHi) return 1.0;
        if (!(Range > 0.0)) return 0.0;  // a channel that did not move: its one value
        // With CLow 0.2, CHi 0.8 and Range 0.6, a raw 0.35 gives 0.15 / 0.6 = 0.25. Range is a
        // separate field, so the clamp also holds the result when it does not match the limits.
        return std::clamp((raw - CLow) / Range, 0.0, 1.0);
    }
    if (raw < 0.0) return 0.0;
    if (raw > 1.0) return 1.0;
    return raw;
}

double ObjCalcInputVar::ReadValue() {
    // Playback applies no reversal and leaves RampValue and LastKeyTime untouched.
    if (RecordingState == 2) return PlaybackValue;
    double value = 0.0;
    switch (Type) {
    case InputDeviceType::Transmitter:
    case InputDeviceType::Microphone: value = MapRaw(RawValue()); break;
    case InputDeviceType::Joystick: value = RawValue(); break;
    case InputDeviceType::Keyboard: value = AdvanceRamp(); break;
    }
    if (!std::isfinite(value)) value = 0.0;
    if (Reversed) value = 1.0 - value;
    return value;
}

double ObjCalcInputVar::AdvanceRamp() {
    double value = RampValue;
    const double now = keyboardClock();
    const double rate = Rate > 0.0 ? Rate : 0.0000001;
    // A LastKeyTime of 0 means no earlier read, so the first read only records the time and moves
    // nothing.
    KeyDeltaTime = LastKeyTime == 0.0 ? 0.0 : now - LastKeyTime;
    LastKeyTime = now;
    // With a Rate of 2 s and 0.1 s since the last read the step is 0.05, a twentieth of the
    // travel.
    const double step = KeyDeltaTime / rate;

    if (KeyHeld(KeyUp)) {
        value = std::min(value + step, 1.0);
    } else if (KeyHeld(KeyDown)) {
        value = std::max(value - step, 0.0);
    } else if (KeyHeld(KeyCenter) || KeyAutoCenter) {
        // The limit at 0.5 prevents overshoot: from 0.52 a step of 0.05 ends at 0.5, not 0.47.
        value = value > 0.5 ? std::max(value - step, 0.5) : std::min(value + step, 0.5);
    }
    RampValue = value;
    return value;
}

void ObjCalcInputVar::WriteDefaultToDevice() {
    if (Type == InputDeviceType::Transmitter)
        WriteTable(TransmitterChannels, kTransmitterChannelCount, static_cast<int64_t>(ID) - 1, Default);
    else if (Type == InputDeviceType::Microphone)
        WriteTable(MicrophoneChannels, kMicrophoneChannelCount, ID, Default);
}

void ObjCalcInputVar::ResetToDefault() {
    WriteDefaultToDevice();
    // A NaN or infinity must not enter the ramp, since adding steps to it would never bring it
    // back.
    RampValue = std::isfinite(Default) ? Default : 0.0;
    LastKeyTime = 0.0;
}

void ObjCalcInputVar::BeginCalibration() {
    CLow = 1e38f;
    CHi = -1e38f;
}

void ObjCalcInputVar::SampleCalibration() {
    if (Type == InputDeviceType::Transmitter || Type == InputDeviceType::Microphone) {
        const double raw = RawValue();
        // Two independent tests, because the first sample has to replace both starting limits: 0.4
        // sets CLow and CHi to 0.4 with Range 0, then 0.7 raises CHi alone and Range becomes 0.3.
        if (raw > CHi) CHi = raw;
        if (raw < CLow) CLow = raw;
    }
    Range = CHi - CLow;
}

void ObjCalcInputVar::NormalizeKeys() {
    KeyUp = NormalizedKey(KeyUp);
    KeyDown = NormalizedKey(KeyDown);
    KeyCenter = NormalizedKey(KeyCenter);
}

std::string ObjCalcInputVar::GetLabel() const {
    // Large enough for the longest text: a seven-character prefix, an eleven-character int32_t and
    // the terminator.
    char text[40];
    switch (Type) {
    case InputDeviceType::Keyboard: {
        std::string label = "Keys ";
        if (KeyUp != 0) label += KeyUp;
        label += ',';
        if (KeyDown != 0) label += KeyDown;
        return label;
    }
    case InputDeviceType::Joystick: std::snprintf(text, sizeof text, "Joy Ch %02i", ID); break;
    case InputDeviceType::Microphone: std::snprintf(text, sizeof text, "MTx Ch %02i", ID); break;
    case InputDeviceType::Transmitter: std::snprintf(text, sizeof text, "Tx Ch %02i", ID); break;
    }
    return text;
}
