/*
 * Draws a QuickEditForm with ImGui or drives it from a scripted answer, and carries the start page
 * between the object's file and the form. The form holds the lasting state: Draw takes texts from
 * it and hands edits straight back, keeping for itself just the flag for the first tab selection.
 * The OK button and a scripted ok both end in ApplyForm. The page index is written after the
 * dialog has closed, whatever its result.
 */
#include "app/quick_edit/quick_edit_window.h"

#include "app/services.h"
#include "expr/globals.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "platform/system/text.h"
#include "platform/ui/ui_shell.h"
#include "platform/ui/ui_text.h"

#include <imgui.h>

#include <string>

namespace {

constexpr size_t kPageNumberLimit = 63;  // characters of "QPPageNumber" read

// The false turns off key repeat, so a key held down counts once.
bool KeyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

// OK: the numbers are applied; boxes without one are named in a message.
void ApplyForm(QuickEditForm& form) {
    // Apply has already stored the good numbers when the message appears, and both callers close
    // the sheet afterwards, refused boxes or not.
    const std::vector<QuickEditForm::Refused> refused = form.Apply();
    if (!refused.empty()) ShowMessageBox(RefusedValuesMessage(refused), "Quick Edit");
}

class QuickEditService final : public QuickEditSheet {
public:
    explicit QuickEditService(UiShell& ui) : ui_(ui) {}
    void Show(QParmObject& object) override { ShowQuickEdit(ui_, object); }

private:
    UiShell& ui_;
};

}  // namespace

QuickEditDialog::QuickEditDialog(QuickEditForm& form) : form_(form) { form_.Open(); }

void QuickEditDialog::DrawPage(size_t page) {
    const QuickEditPage& shown = form_.Pages()[page];
    const float font = ImGui::GetFontSize();
    const float rowHeight = ImGui::GetFrameHeightWithSpacing();
    // All twelve rows are laid out even for a short tab, so that Reset keeps its place: 3 items
    // leave 9 blank rows. ImGui adds the item spacing below the Dummy itself, which is why it is
    // taken off the height.
    for (size_t row = 0; row < QuickEditForm::kRowsPerPage; ++row) {
        if (row >= shown.items.size()) {
            // The row's prompt stays empty and its value box is gone.
            ImGui::Dummy(ImVec2(font, rowHeight - ImGui::GetStyle().ItemSpacing.y));
            continue;
        }
        ImGui::AlignTextToFramePadding();
        TextProgram(shown.items[row]->prompt);
        ImGui::SameLine(font * 17.0f);
        ImGui::SetNextItemWidth(font * 6.0f);
        std::string text = form_.Text(static_cast<int>(page), row);
        const std::string id = "##value" + std::to_string(row);
        if (InputProgramText(id.c_str(), text, 255)) form_.SetText(row, text);
    }
    ImGui::SetCursorPosX(font * 13.0f);
    if (ImGui::Button("Reset", ImVec2(font * 5.0f, 0))) form_.Reset();
}

int QuickEditDialog::Draw() {
    if (ImGui::BeginTabBar("##pages")) {
        for (size_t page = 0; page < form_.Pages().size(); ++page) {
            const bool select = selectStart_ && static_cast<int>(page) == form_.ActivePage();
            // ImGui hides the text from "##" on but counts it in the id, so tabs whose names look
            // alike stay distinct.
            const std::string label = UiLabel(form_.Pages()[page].tabName) + "##page" + std::to_string(page);
            if (ImGui::BeginTabItem(label.c_str(), nullptr, select ? ImGuiTabItemFlags_SetSelected : 0)) {
                // In the first Draw ImGui may still show another tab than the one being selected;
                // activating that one would overwrite the remembered start page.
                if (!selectStart_ && form_.ActivePage() != static_cast<int>(page)) form_.Activate(static_cast<int>(page));
                if (form_.ActivePage() == static_cast<int>(page)) DrawPage(page);
                ImGui::EndTabItem();
            }
        }
        ImGui::EndTabBar();
    }
    selectStart_ = false;
    ImGui::Separator();
    const float button = ImGui::GetFontSize() * 5.0f;
    // While a text box has the keyboard, Enter belongs to the box and must not close the sheet.
    const bool typing = ImGui::GetIO().WantTextInput;
    if (ImGui::Button("OK", ImVec2(button, 0)) || (!typing && KeyPressed(ImGuiKey_Enter))) {
        ApplyForm(form_);
        return DialogOk;
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(button, 0)) || KeyPressed(ImGuiKey_Escape)) return DialogCancel;
    return DialogOpen;
}

int QuickEditDialog::Answer(const ScriptedAnswer& answer) {
    for (const auto& [name, value] : answer.fields) {
        if (name == "page") {
            form_.Activate(ParseInt(value));
        } else if (name == "reset") {
            if (ParseInt(value) != 0) form_.Reset();
        } else if (name.size() > 1 && name[0] == 'v') {
            const int row = ParseInt(std::string_view(name).substr(1));
            // A negative row is dropped here because the cast to size_t would turn it into a huge
            // one.
            if (row >= 0) form_.SetText(static_cast<size_t>(row), value);
        }
    }
    if (answer.result != DialogOk) return DialogCancel;
    ApplyForm(form_);
    return DialogOk;
}

void ShowQuickEdit(UiShell& ui, QParmObject& object) {
    QuickParametersChanged = 0;
    const std::string stored = ReadProfileString(object.dataFilePath, "Main", "QPPageNumber", "0");
    const int startPage = ParseInt(std::string_view(stored).substr(0, kPageNumberLimit));
    if (object.QuickParameters().empty()) return;

    // The dialog keeps a reference to the form and opens it in its constructor, so the form must
    // be declared first and outlive it.
    QuickEditForm form(object, startPage);
    QuickEditDialog dialog(form);
    ui.RunModal(dialog);
    WriteProfileString(object.dataFilePath, "Main", "QPPageNumber", std::to_string(form.StartPage()));
}

std::unique_ptr<QuickEditSheet> MakeQuickEditSheet(UiShell& ui) { return std::make_unique<QuickEditService>(ui); }
