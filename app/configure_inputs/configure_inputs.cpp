/*
 * Holds the working side of the input configuration window: a form over the rows of the global
 * ControlChannels and a dialog for one channel. Tick reads the channels into the bars and, during
 * a calibration, samples them too. The dialog copies a channel's settings into editable texts and
 * writes them back in Apply. Such changes reach the channels in memory at once, while writing the
 * configuration out is left to Save. A dialog script can drive the same form and dialog without
 * the window.
 */
#include "app/configure_inputs/configure_inputs.h"

#include "input/interface_config.h"
#include "platform/system/text.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/ui_shell.h"

#include <algorithm>
#include <optional>

namespace {

// The index doubles as the InputDeviceType value, cast in both directions by the dialog, so the
// order and kDeviceCount must stay in step with that enum.
constexpr const char* kDeviceNames[] = {"Transmitter", "Joystick", "Keyboard", "Microphone"};
constexpr int kDeviceCount = 4;

// A channel value as a bar position: truncated towards zero, within the bar's 0..100.
int BarFromValue(double value) {
    // 0.567 gives 56, -0.2 gives 0 and 1.3 gives 100. The bounds are tested before the cast
    // because converting an out-of-range double to int is undefined.
    const double scaled = value * 100.0;
    if (!(scaled > 0.0)) return 0;  // NaN too
    if (scaled >= 100.0) return 100;
    return static_cast<int>(scaled);
}

// A key of 0 stands for "no key" and is shown as an empty text; FirstCharacterOf turns the empty
// text back into 0.
std::string FirstCharacter(char c) { return c == 0 ? std::string() : std::string(1, c); }
char FirstCharacterOf(const std::string& text) { return text.empty() ? '\0' : text[0]; }

bool IsOn(const std::string& text) { return ParseInt(text) != 0; }

}  // namespace

ConfigureInputsForm::ConfigureInputsForm() : description(ReadInterfaceShortTitle(InterfaceConfigPath)) {}

void ConfigureInputsForm::ReadDescription() { description = ReadInterfaceShortTitle(InterfaceConfigPath); }

ObjCalcInputVar* ConfigureInputsForm::Channel(int row) {
    // Fewer channels than standard rows may be loaded, and an entry may itself be null, so callers
    // must check the result.
    if (row < 0 || row >= ControlChannelCount || row >= kStandardChannelCount) return nullptr;
    return ControlChannels[row].get();
}

// Meant to be called repeatedly: each call takes one reading per channel. A row without a channel
// keeps its last bar position.
void ConfigureInputsForm::Tick() {
    for (int row = 0; row < kStandardChannelCount; ++row) {
        ObjCalcInputVar* channel = Channel(row);
        if (!channel) continue;
        bars_[row] = BarFromValue(channel->ReadValue());
        if (calibrating_) channel->SampleCalibration();
    }
}

int ConfigureInputsForm::BarPosition(int row) const {
    return row >= 0 && row < kStandardChannelCount ? bars_[row] : 0;
}

// Starts the calibration on each channel first; the flag set at the end makes the following Ticks
// feed it samples until EndCalibration.
void ConfigureInputsForm::BeginCalibration() {
    for (int row = 0; row < kStandardChannelCount; ++row)
        if (ObjCalcInputVar* channel = Channel(row)) {
            channel->Calibrated = 0;
            channel->BeginCalibration();
        }
    calibrating_ = true;
}

void ConfigureInputsForm::EndCalibration() {
    calibrating_ = false;
    for (int row = 0; row < kStandardChannelCount; ++row)
        if (ObjCalcInputVar* channel = Channel(row)) channel->Calibrated = 1;
}

bool ConfigureInputsForm::Reversed(int row) const {
    const ObjCalcInputVar* channel = Channel(row);
    return channel && channel->Reversed != 0;
}

void ConfigureInputsForm::SetReversed(int row, bool reversed) {
    if (ObjCalcInputVar* channel = Channel(row)) channel->Reversed = reversed ? 1 : 0;
}

// The path is looked up at the moment of saving, so a name picked after the form was built is the
// one the description goes to.
void ConfigureInputsForm::Save() const {
    WriteInterfaceShortTitle(InterfaceConfigPath, description);
    SaveControlChannels();
}

InputConfigDialog::InputConfigDialog(ObjCalcInputVar& channel) : channel_(channel) {
    // A type outside the table still selects an entry: 7 becomes 3, -1 becomes 0.
    typeIndex = std::clamp(static_cast<int>(channel.Type), 0, kDeviceCount - 1);
    channelText = std::to_string(channel.ID);
    rateText = FormatFixed(channel.Rate);
    defaultText = FormatFixed(channel.Default);
    upText = FirstCharacter(channel.KeyUp);
    centerText = FirstCharacter(channel.KeyCenter);
    downText = FirstCharacter(channel.KeyDown);
    autoCenter = channel.KeyAutoCenter != 0;
}

// "123" is read as "12", while "7x", "-1" or an empty text keeps the current channel. Both
// outcomes are clamped to the dialog's range, so even a kept channel can change if it lay outside.
int32_t ChannelFromText(std::string_view text, int32_t current) {
    // The channel edit holds at most two digits.
    text = text.substr(0, 2);
    if (text.empty()) return std::clamp(current, kFirstDialogChannel, kLastDialogChannel);
    for (char c : text)
        if (c < '0' || c > '9') return std::clamp(current, kFirstDialogChannel, kLastDialogChannel);
    return std::clamp(ParseInt(text), kFirstDialogChannel, kLastDialogChannel);
}

std::string InputConfigDialog::Title() const { return "Configure " + channel_.Name() + ":"; }

void InputConfigDialog::Apply() {
    channel_.Type = static_cast<InputDeviceType>(std::clamp(typeIndex, 0, kDeviceCount - 1));
    channel_.ID = ChannelFromText(channelText, channel_.ID);
    // Only the first 11 characters count: "0.1234567891" is parsed as "0.123456789".
    channel_.Rate = ParseDouble(std::string_view(rateText).substr(0, 11));
    channel_.Default = ParseDouble(std::string_view(defaultText).substr(0, 11));
    channel_.KeyUp = FirstCharacterOf(upText);
    channel_.KeyCenter = FirstCharacterOf(centerText);
    channel_.KeyDown = FirstCharacterOf(downText);
    // Comes after all three key assignments because it works on the keys the channel holds by
    // then.
    channel_.NormalizeKeys();
    channel_.KeyAutoCenter = autoCenter ? 1 : 0;
}

// Anything but OK leaves before a field is touched, so the channel stays as it was. Fields the
// answer lacks keep the values the constructor took from the channel, and an unknown type name
// keeps the type.
int InputConfigDialog::Answer(const ScriptedAnswer& answer) {
    if (answer.result != DialogOk) return DialogCancel;
    if (const std::string* type = answer.Field("type")) {
        for (int i = 0; i < kDeviceCount; ++i)
            if (EqualsNoCase(*type, kDeviceNames[i])) typeIndex = i;
    }
    if (const std::string* value = answer.Field("channel")) channelText = *value;
    if (const std::string* value = answer.Field("rate")) rateText = *value;
    if (const std::string* value = answer.Field("default")) defaultText = *value;
    if (const std::string* value = answer.Field("up")) upText = *value;
    if (const std::string* value = answer.Field("center")) centerText = *value;
    if (const std::string* value = answer.Field("down")) downText = *value;
    if (const std::string* value = answer.Field("autocenter")) autoCenter = IsOn(*value);
    Apply();
    return DialogOk;
}

bool ChooseInterfaceConfigSavePath(UiShell& ui) {
    FileDialogOptions options;
    options.mode = FileDialogOptions::Mode::Save;
    options.filters = {{"Interface Conf. Files", "*.int"}};
    const std::string current = InterfaceConfigPath.empty() ? std::string("settings.int") : InterfaceConfigPath;
    // "conf/a.int" opens the dialog in "conf" with "a.int" filled in; without a slash only the
    // name is preset.
    const size_t slash = current.rfind('/');
    if (slash != std::string::npos) {
        options.initialFolder = current.substr(0, slash);
        options.initialName = current.substr(slash + 1);
    } else {
        options.initialName = current;
    }
    options.pathMustExist = true;
    // A new file may be named: "OK" writes the configuration there.
    options.fileMustExist = false;
    const std::optional<std::string> chosen = ShowFileDialog(ui, options);
    // A cancelled dialog leaves InterfaceConfigPath alone.
    if (!chosen) return false;
    InterfaceConfigPath = *chosen;
    return true;
}

// True means a script has dealt with the command and the caller must not open the window; false
// means there is no script.
bool RunScriptedConfigureInputs(UiShell& ui) {
    DialogScript* script = ui.Script();
    if (!script) return false;
    const std::optional<ScriptedAnswer> answer = script->Take("dialog", "Configure Inputs");
    if (!answer) return true;  // recorded as unexpected: the window closes as cancelled

    ConfigureInputsForm form;
    form.Tick();
    if (const std::string* text = answer->Field("desc")) form.description = *text;
    // Only the field's presence counts here, not its text. It runs before Save, which then uses
    // the new path.
    if (answer->Field("saveas")) ChooseInterfaceConfigSavePath(ui);
    for (int row = 0; row < kStandardChannelCount; ++row) {
        const ObjCalcInputVar* channel = ConfigureInputsForm::Channel(row);
        if (!channel) continue;
        if (const std::string* value = answer->Field("reverse" + channel->Name())) form.SetReversed(row, IsOn(*value));
    }
    if (const std::string* name = answer->Field("edit")) {
        for (int row = 0; row < kStandardChannelCount; ++row) {
            ObjCalcInputVar* channel = ConfigureInputsForm::Channel(row);
            if (!channel || channel->Name() != *name) continue;
            InputConfigDialog dialog(*channel);
            ui.RunModal(dialog);
        }
    }
    if (const std::string* ticks = answer->Field("calibrate")) {
        form.BeginCalibration();
        // The cap keeps a huge count from stalling the run; zero or a negative count takes no
        // samples.
        for (int32_t i = 0, count = ParseInt(*ticks); i < count && i < 100000; ++i) form.Tick();
        ui.ShowMessage(kCalibrationText, kCalibrationTitle);
        form.EndCalibration();
    }
    // The result decides only about writing to the configuration: reversals, channel edits and
    // calibration have reached the channels by now.
    if (answer->result == DialogOk) form.Save();
    return true;
}
