#pragma once
// "Select Interface Port": where the transmitter interface is plugged in. The choice is
// stored in InterfacePortName; the caller then closes, reopens or switches the input.
//
// The names offered are "COM1" to "COM4", "Microphone" and "none", plus the USB serial
// adapters present (their device paths), listed in the box's sorted order. Scripted
// answers name the choice in the field "port".

#include "platform/ui/dialog.h"

#include <string>
#include <vector>

class UiShell;

// The names of the box, sorted as the box lists them (ignoring case).
std::vector<std::string> PortChoices(const std::vector<std::string>& usbDevices);

class PortDialog final : public Dialog {
public:
    explicit PortDialog(std::vector<std::string> choices);

    std::string Title() const override { return "Select Interface Port"; }
    int Draw() override;
    int Answer(const ScriptedAnswer& answer) override;

    const std::vector<std::string>& Choices() const { return choices_; }
    int Selected() const { return selected_; }  // -1: no selection

private:
    int Confirm();

    std::vector<std::string> choices_;
    int selected_ = -1;
};

// Shows the dialog; true after OK (InterfacePortName then holds the choice).
bool ShowPortDialog(UiShell& ui);

// "Volantis": the program's name and version.
class AboutDialog final : public Dialog {
public:
    std::string Title() const override { return "Volantis"; }
    int Draw() override;
    int Answer(const ScriptedAnswer&) override { return DialogOk; }
};

void ShowAboutDialog(UiShell& ui);
