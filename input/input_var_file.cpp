// Reading and writing a control channel's section of the interface configuration file.

#include "input/input_var.h"

#include "input/interface_config.h"
#include "platform/system/ini.h"
#include "platform/system/text.h"

#include <algorithm>

namespace {

constexpr int32_t kFirstFileChannel = 1;
constexpr int32_t kLastFileChannel = 16;
// A calibration key with this text is absent.
constexpr std::string_view kNoCalibration = "*none*";

// An empty entry becomes a zero character, which NormalizeKeys later turns into 'A'.
char FirstCharacter(const std::string& text) { return text.empty() ? '\0' : text.front(); }

std::string KeyText(char key) { return key == '\0' ? std::string() : std::string(1, key); }

const char* FlagText(uint8_t flag) { return flag ? "1" : "0"; }

}  // namespace

void ObjCalcInputVar::Reload() {
    const std::string& file = InterfaceConfigPath;
    const std::string& section = Name();
    auto text = [&](std::string_view key, std::string_view fallback) {
        return ReadProfileString(file, section, key, fallback);
    };

    Type = InputDeviceTypeFromText(text("Type", "Transmitter"));
    // The current ID is the fallback, so the constructor's channelNumber survives a file without
    // this key. The limits apply to either source: 0 becomes 1 and 20 becomes 16.
    ID = std::clamp(ReadProfileInt(file, section, "ID", ID), kFirstFileChannel, kLastFileChannel);
    Reversed = ParseInt(text("Reversed", "0")) != 0;
    Rate = ParseDouble(text("Rate", "0.0"));
    Default = ParseDouble(text("Default", "0.0"));
    // Has to follow Type, ID and Default, because it writes the default into the channel they
    // select.
    ResetToDefault();

    KeyUp = FirstCharacter(text("KeyUp", "Q"));
    KeyDown = FirstCharacter(text("KeyDown", "Z"));
    KeyCenter = FirstCharacter(text("KeyCenter", "A"));
    KeyAutoCenter = ParseInt(text("KeyAutoCenter", "0")) != 0;
    NormalizeKeys();

    // Cleared first, so that a missing limit leaves the channel uncalibrated through the early
    // returns below; MapRaw then ignores CLow, CHi and Range.
    Calibrated = 0;
    const std::string low = text("CLow", kNoCalibration);
    if (low == kNoCalibration) return;
    CLow = ParseDouble(low);
    const std::string high = text("CHi", kNoCalibration);
    if (high == kNoCalibration) return;
    CHi = ParseDouble(high);
    // Range is not stored in the file but derived here, because MapRaw divides by it.
    Range = CHi - CLow;
    Calibrated = 1;
}

void ObjCalcInputVar::Save() const {
    const std::string& file = InterfaceConfigPath;
    const std::string& section = Name();
    auto write = [&](std::string_view key, std::string_view value) {
        (void)WriteProfileString(file, section, key, value);
    };

    // Written as the exact name that InputDeviceTypeFromText recognizes, so Reload gets the same
    // device back.
    write("Type", InputDeviceTypeName(Type));
    if (Type != InputDeviceType::Keyboard) write("ID", std::to_string(ID));
    // FlagText reduces any nonzero flag to "1", which Reload reads as set.
    write("Reversed", FlagText(Reversed));
    write("Rate", FormatFixed(Rate));
    write("Default", FormatFixed(Default));
    write("KeyUp", KeyText(KeyUp));
    write("KeyDown", KeyText(KeyDown));
    write("KeyCenter", KeyText(KeyCenter));
    write("KeyAutoCenter", FlagText(KeyAutoCenter));
    if (Calibrated) {
        write("CLow", FormatFixed(CLow));
        write("CHi", FormatFixed(CHi));
    }
}
