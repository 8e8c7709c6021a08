/*
 * Builds the sorted list of port names, lets the user or a script pick one and stores it in
 * InterfacePortName. The constructor preselects the port now set; Draw and Answer change only
 * selected_ and finish through Confirm, the one place here that writes the setting, so a cancelled
 * dialog leaves it as it was. The about box follows the same pattern of returning DialogOpen until
 * a button or key ends it.
 */
#include "app/port_dialog.h"

#include "input/serial_transmitter.h"
#include "platform/serial/serial_port.h"
#include "platform/system/text.h"
#include "platform/ui/ui_shell.h"
#include "platform/ui/ui_text.h"

#include <imgui.h>

#include <algorithm>

namespace {

constexpr char kPortPrompt[] =
    "Select Microphone or the Comm port where you plugged the Volantis interface (for RC "
    "transmitter connection).  Select \"none\" to use keyboard, joystick or other device:";

bool LessNoCase(const std::string& a, const std::string& b) { return ToLowerAscii(a) < ToLowerAscii(b); }

// The false turns off key repeat, so a key held down counts only once, when it goes down.
bool KeyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

}  // namespace

std::vector<std::string> PortChoices(const std::vector<std::string>& usbDevices) {
    std::vector<std::string> names = {"Microphone", "COM1", "COM2", "COM3", "COM4", "none"};
    names.insert(names.end(), usbDevices.begin(), usbDevices.end());
    // Device paths such as "/dev/ttyUSB0" come before the fixed names, because "/" sorts before
    // the letters.
    std::stable_sort(names.begin(), names.end(), LessNoCase);
    return names;
}

PortDialog::PortDialog(std::vector<std::string> choices) : choices_(std::move(choices)) {
    // The first match ignoring case is taken. If the port that was set is not offered, for example
    // an adapter since unplugged, selected_ stays -1 and the box shows no name.
    for (size_t i = 0; i < choices_.size(); ++i)
        if (EqualsNoCase(choices_[i], InterfacePortName)) {
            selected_ = static_cast<int>(i);
            break;
        }
}

int PortDialog::Confirm() {
    // OK with nothing selected keeps the port that was set.
    if (selected_ >= 0) InterfacePortName = choices_[static_cast<size_t>(selected_)].substr(0, kInterfacePortNameLimit);
    return DialogOk;
}

int PortDialog::Draw() {
    const float width = ImGui::GetFontSize() * 18.0f;
    ImGui::PushTextWrapPos(width);
    TextProgram(kPortPrompt);
    ImGui::PopTextWrapPos();
    ImGui::SetNextItemWidth(width * 0.6f);
    const std::string current = selected_ >= 0 ? UiLabel(choices_[static_cast<size_t>(selected_)]) : "";
    if (ImGui::BeginCombo("##port", current.c_str())) {
        for (size_t i = 0; i < choices_.size(); ++i) {
            // The index serves as the ImGui id, so two entries with the same label remain separate
            // items.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(UiLabel(choices_[i]).c_str(), static_cast<int>(i) == selected_))
                selected_ = static_cast<int>(i);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    const float button = ImGui::GetFontSize() * 6.0f;
    if (ImGui::Button("OK", ImVec2(button, 0)) || KeyPressed(ImGuiKey_Enter)) return Confirm();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(button, 0)) || KeyPressed(ImGuiKey_Escape)) return DialogCancel;
    return DialogOpen;
}

int PortDialog::Answer(const ScriptedAnswer& answer) {
    if (answer.result != DialogOk) return DialogCancel;
    // Without a "port" field the answer confirms the preselected entry. A name that is not among
    // the choices cancels, and the setting is not touched.
    if (const std::string* port = answer.Field("port")) {
        auto found = std::find_if(choices_.begin(), choices_.end(),
                                  [&](const std::string& name) { return EqualsNoCase(name, *port); });
        if (found == choices_.end()) return DialogCancel;
        selected_ = static_cast<int>(found - choices_.begin());
    }
    return Confirm();
}

bool ShowPortDialog(UiShell& ui) {
    PortDialog dialog(PortChoices(serial::ListUsbSerialDevices(kInterfacePortNameLimit)));
    return ui.RunModal(dialog) == DialogOk;
}

int AboutDialog::Draw() {
    TextProgram("Volantis Version 2.10F");
    TextProgram("A flight simulator for radio-controlled model aircraft.");
    ImGui::Spacing();
    if (ImGui::Button("OK", ImVec2(ImGui::GetFontSize() * 5.0f, 0)) || KeyPressed(ImGuiKey_Enter) ||
        KeyPressed(ImGuiKey_Escape))
        return DialogOk;
    return DialogOpen;
}

void ShowAboutDialog(UiShell& ui) {
    AboutDialog dialog;
    ui.RunModal(dialog);
}
