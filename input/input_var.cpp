#include "input/input_var.h"

#include "input/channels.h"
#include "platform/system/ini.h"

#include <atomic>

namespace {

double ReadTable(const std::atomic<float>* table, int32_t size, int32_t index) {
    if (index < 0 || index >= size) return 0.0;
    return table[index].load(std::memory_order_relaxed);
}

double LimitToUnit(double raw) {
    if (raw < 0.0) return 0.0;
    if (raw > 1.0) return 1.0;
    return raw;
}

}  // namespace

InputDeviceType InputDeviceTypeFromText(std::string_view text) {
    if (text == "Joystick") return InputDeviceType::Joystick;
    if (text == "Keyboard") return InputDeviceType::Keyboard;
    if (text == "Microphone") return InputDeviceType::Microphone;
    return InputDeviceType::Transmitter;
}

ObjCalcInputVar::ObjCalcInputVar(std::string name, int32_t channelNumber)
    : ObjCalcValueNode(std::move(name)), ID(channelNumber) {}

ObjCalcInputVar::ObjCalcInputVar(std::string name, const std::string& dataFilePath)
    : ObjCalcValueNode(std::move(name)) {
    Type = InputDeviceTypeFromText(ReadProfileString(dataFilePath, Name(), "Type", "Transmitter"));
    if (Type != InputDeviceType::Keyboard) ID = ReadProfileInt(dataFilePath, Name(), "ID", 0);
}

double ObjCalcInputVar::ReadValue() {
    switch (Type) {
    case InputDeviceType::Transmitter:
        return LimitToUnit(ReadTable(TransmitterChannels, kTransmitterChannelCount, ID - 1));
    case InputDeviceType::Joystick:
        return ReadTable(JoystickChannels, kJoystickChannelCount, ID);
    case InputDeviceType::Keyboard:
        return RampValue;
    case InputDeviceType::Microphone:
        return LimitToUnit(ReadTable(MicrophoneChannels, kMicrophoneChannelCount, ID));
    }
    return 0.0;
}
