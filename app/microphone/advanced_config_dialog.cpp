/*
 * Lets the user edit copies of the two microphone options and stores them only on confirmation.
 * The constructor takes the copies from the globals, Draw changes them frame by frame until it
 * returns a result, and Answer does the same in one step for a script. Both store through Confirm,
 * so Cancel has nothing to undo.
 */
#include "app/microphone/advanced_config_dialog.h"

#include "app/globals.h"
#include "platform/ui/ui_shell.h"
#include "platform/ui/ui_text.h"

#include <imgui.h>

namespace {

constexpr char kConfigurationText[] = "Disable Automatic Recorder Configuration. ";
constexpr char kLevelText[] = "Disable Automatic Recording Level Adjustment.";
constexpr char kManualText[] =
    "If any of the above is disabled, you have to manually set the recording configuration. Please consult the "
    "written intructions.";

// The last argument turns key repeat off, so a key held down counts once.
bool KeyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

// A field that is not given keeps the box as it is; "0" or an empty value clears it and anything
// else sets it.
bool FieldSet(const ScriptedAnswer& answer, const char* name, bool current) {
    const std::string* value = answer.Field(name);
    if (!value) return current;
    return *value != "0" && !value->empty();
}

}  // namespace

AdvancedConfigDialog::AdvancedConfigDialog()
    : configurationDisabled_(MicRecConfDisabled != 0), levelDisabled_(MicRecALADisabled != 0) {}

int AdvancedConfigDialog::Confirm() {
    MicRecConfDisabled = configurationDisabled_ ? 1 : 0;
    MicRecALADisabled = levelDisabled_ ? 1 : 0;
    return DialogOk;
}

int AdvancedConfigDialog::Draw() {
    const float width = ImGui::GetFontSize() * 20.0f;
    // The hidden ids go after the shown text is made safe (its own "#" stay text).
    ImGui::Checkbox((UiLabel(kConfigurationText) + "##configuration").c_str(), &configurationDisabled_);
    ImGui::Checkbox((UiLabel(kLevelText) + "##level").c_str(), &levelDisabled_);
    ImGui::Spacing();
    ImGui::PushTextWrapPos(width);
    TextProgram(kManualText);
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    const float button = ImGui::GetFontSize() * 6.0f;
    // Enter is tested before Escape, so both in the same frame confirm.
    if (ImGui::Button("OK", ImVec2(button, 0)) || KeyPressed(ImGuiKey_Enter)) return Confirm();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(button, 0)) || KeyPressed(ImGuiKey_Escape)) return DialogCancel;
    return DialogOpen;
}

int AdvancedConfigDialog::Answer(const ScriptedAnswer& answer) {
    SetBoxes(FieldSet(answer, "disable_configuration", configurationDisabled_),
             FieldSet(answer, "disable_level", levelDisabled_));
    // Any result other than ok cancels, leaving the globals unchanged although the boxes were set.
    return answer.result == DialogOk ? Confirm() : DialogCancel;
}

bool ShowAdvancedConfigDialog(UiShell& ui) {
    AdvancedConfigDialog dialog;
    return ui.RunModal(dialog) == DialogOk;
}
