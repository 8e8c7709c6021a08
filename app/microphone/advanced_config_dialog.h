#pragma once
// "Advanced Configuration": the two options of the microphone input. Its boxes start from
// MicRecConfDisabled and MicRecALADisabled; OK stores them, Cancel (or Escape, or the
// window closed) keeps the old values. The new values hold from then on and reach VL.INI
// at exit.
//
// Scripted answers set the boxes with the fields "disable_configuration" and
// "disable_level" (0 or 1) before their result (ok or cancel) is taken.

#include "platform/ui/dialog.h"

class UiShell;

class AdvancedConfigDialog final : public Dialog {
public:
    AdvancedConfigDialog();

    std::string Title() const override { return "Advanced Configuration"; }
    int Draw() override;
    int Answer(const ScriptedAnswer& answer) override;

    // The boxes as shown.
    bool ConfigurationBox() const { return configurationDisabled_; }
    bool LevelBox() const { return levelDisabled_; }
    void SetBoxes(bool configurationDisabled, bool levelDisabled) {
        configurationDisabled_ = configurationDisabled;
        levelDisabled_ = levelDisabled;
    }
    // OK: the boxes become the options; returns DialogOk.
    int Confirm();

private:
    bool configurationDisabled_;
    bool levelDisabled_;
};

// Runs the dialog modally; true after OK.
bool ShowAdvancedConfigDialog(UiShell& ui);
