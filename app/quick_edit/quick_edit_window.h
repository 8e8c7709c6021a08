#pragma once
// "Quick Edit": the modal sheet over the quick parameters of the flown model or the scene,
// one tab per tab name, each with a prompt and a value box per item, "Reset" (defaults into
// the page's boxes), OK and Cancel. The page shown last is kept in the file's [Main]
// "QPPageNumber" and opened the next time.
//
// Scripted answers read their fields in order: page=N shows page N (from 0), reset=1
// presses "Reset" on the shown page, vN=TEXT types TEXT into row N of the shown page; the
// result ok applies, cancel does not.

#include "app/quick_edit/quick_edit_form.h"
#include "platform/ui/dialog.h"

class UiShell;

class QuickEditDialog final : public Dialog {
public:
    explicit QuickEditDialog(QuickEditForm& form);

    std::string Title() const override { return "Quick Edit"; }
    int Draw() override;
    int Answer(const ScriptedAnswer& answer) override;

private:
    void DrawPage(size_t page);

    QuickEditForm& form_;
    bool selectStart_ = true;
};

// Runs the sheet for the object: clears QuickParametersChanged (set again by OK), reads
// the start page, shows nothing when the object has no quick parameters, and otherwise
// writes the page shown last into the file when the sheet closes (OK or Cancel).
void ShowQuickEdit(UiShell& ui, QParmObject& object);
