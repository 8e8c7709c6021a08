/*
 * Draws a message or question inside the modal popup that UiShell has opened, and turns a button
 * or key into a result. Draw runs once a frame and gives DialogOpen until the user chooses; in a
 * scripted run Answer supplies the result.
 */
#include "platform/ui/message_box.h"

#include "platform/ui/ui_text.h"

#include <imgui.h>

MessageBoxDialog::MessageBoxDialog(std::string text, std::string title, MessageBoxButtons buttons, MessageBoxIcon icon)
    : text_(std::move(text)), title_(std::move(title)), buttons_(buttons), icon_(icon) {}

std::string_view MessageBoxDialog::Kind() const {
    return buttons_ == MessageBoxButtons::YesNo ? "question" : "message";
}

int MessageBoxDialog::Draw() {
    // Indexed by the value of MessageBoxIcon, so the order must follow that enum.
    static constexpr const char* kIconText[] = {"", "(i)", "(!)", "(x)", "(?)"};
    const char* icon = kIconText[static_cast<int>(icon_)];
    if (*icon) {
        ImGui::TextUnformatted(icon);
        ImGui::SameLine();
    }
    // Wraps at 40 times the font size: 600 pixels with a 15 pixel font.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
    TextProgram(text_);
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    // Without key repeat, so a held key does not count again.
    bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                 ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
    bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    float width = ImGui::GetFontSize() * 6.0f;
    if (buttons_ == MessageBoxButtons::YesNo) {
        // Enter is looked at before Escape, so Yes wins if both arrive in one frame.
        if (ImGui::Button("Yes", ImVec2(width, 0)) || enter) return DialogYes;
        ImGui::SameLine();
        if (ImGui::Button("No", ImVec2(width, 0)) || escape) return DialogNo;
        return DialogOpen;
    }
    if (ImGui::Button("OK", ImVec2(width, 0)) || enter || escape) return DialogOk;
    return DialogOpen;
}

// A scripted result that does not fit a question, such as DialogOk, becomes DialogNo.
int MessageBoxDialog::Answer(const ScriptedAnswer& answer) {
    if (buttons_ == MessageBoxButtons::YesNo)
        return answer.result == DialogYes || answer.result == DialogNo ? answer.result : DialogNo;
    return DialogOk;
}
