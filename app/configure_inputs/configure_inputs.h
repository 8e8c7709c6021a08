#pragma once
// "Configure Inputs": the twelve standard control channels with a live bar each, their
// reverse boxes, calibration of all channels at once, the per-channel "Interface
// Configuration" dialog, the file's description ("ShortTitle") and saving, to the current
// interface configuration file or, after "SaveAs", to another one. Nothing is written
// before "OK"; "Cancel" keeps the changes made in memory until the channels are reloaded.
//
// Scripted runs answer the window as a dialog titled "Configure Inputs" (result ok or
// cancel) whose fields act in this order: "desc" (the description), "saveas" (runs the
// file dialog, which takes its own answer), "reverse_Name" (1 or 0 per channel),
// "edit" (a channel name: runs its dialog, which takes its own answer titled
// "Configure _Name:"), "calibrate" (the number of timer ticks while the calibration box
// is open; the box takes its own answer).

#include "input/control_channels.h"
#include "platform/ui/dialog.h"

#include <cstdint>
#include <string>
#include <string_view>

class UiShell;

constexpr char kCalibrationText[] = "Slowly move all controls\nto their maximum and minimum\npositions, then Press 'OK'";
constexpr char kCalibrationTitle[] = "Calibrating All Inputs...";

// The window's state and actions on ControlChannels, without drawing.
class ConfigureInputsForm {
public:
    // The description of the file at InterfaceConfigPath ("*NoTitle*" without one).
    ConfigureInputsForm();

    std::string description;

    // One timer tick: every bar takes its channel's value (each read counts, so keyboard
    // channels ramp), and while calibrating every channel takes a sample.
    void Tick();
    int BarPosition(int row) const;  // 0..100

    // "Calibrate": every channel uncalibrated with an empty range, then sampled by each
    // tick until EndCalibration marks them all calibrated.
    void BeginCalibration();
    void EndCalibration();
    // Stops sampling without marking anything calibrated (the window closed).
    void StopSampling() { calibrating_ = false; }
    bool Calibrating() const { return calibrating_; }

    bool Reversed(int row) const;
    void SetReversed(int row, bool reversed);

    // "OK": the description (at most 255 characters) and every channel written to the file
    // at InterfaceConfigPath.
    void Save() const;
    // Another configuration was chosen while the window is open: its description.
    void ReadDescription();

    static ObjCalcInputVar* Channel(int row);

private:
    int bars_[kStandardChannelCount] = {};
    bool calibrating_ = false;
};

// The channel numbers the dialog takes: those an interface configuration file may name.
constexpr int32_t kFirstDialogChannel = 1;
constexpr int32_t kLastDialogChannel = 16;

// The channel number of the dialog's channel edit: its first two characters when they are
// digits only, kept within kFirstDialogChannel..kLastDialogChannel; any other text (a sign,
// a point, a letter, nothing) keeps the current number (within that range).
int32_t ChannelFromText(std::string_view text, int32_t current);

// The "Interface Configuration" dialog of one channel: its device, channel number, transit
// time, default and keys. "OK" changes the channel in memory only. Scripted fields: "type"
// (a device name), "channel", "rate", "default", "up", "center", "down", "autocenter".
class InputConfigDialog final : public Dialog {
public:
    explicit InputConfigDialog(ObjCalcInputVar& channel);

    std::string Title() const override;
    int Draw() override;
    int Answer(const ScriptedAnswer& answer) override;

    // The dialog's fields as texts, as its edits hold them.
    int typeIndex = 0;
    std::string channelText, rateText, defaultText, upText, centerText, downText;
    bool autoCenter = false;

    // "OK": the fields into the channel.
    void Apply();

private:
    ObjCalcInputVar& channel_;
};

// The "SaveAs" file dialog (the file may be new: "OK" creates it); true when
// InterfaceConfigPath changed.
bool ChooseInterfaceConfigSavePath(UiShell& ui);

// Runs the scripted answer of the window; false when there is none.
bool RunScriptedConfigureInputs(UiShell& ui);
