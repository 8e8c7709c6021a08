#pragma once
// "Configure Skyfair Server": the tool's one dialog, drawn over a ServerConfigForm.
//
// Browse and Add choose a file in the shared file dialog ("Scene Files" *.sce from the
// scenes folder, "Model Files" *.3dm from the models folder). A dialog cannot open
// another one while it is being drawn, so those buttons end the dialog's modal run with a
// request, RunServerConfigDialog shows the file dialog and then runs the dialog again
// with its form as it was.
//
// Scripted answers (kind "dialog"): result ok (Save) or cancel; their fields are applied in
// the order given, each as the user would: scenery=TEXT, frequency=TEXT, players=TEXT,
// flyer=TEXT, spectator=TEXT type into a field; browse=1 and add=1 press the button (the
// file dialog then takes a scripted answer of its own, kind "file" with path=...);
// select=N clicks line N of the aircraft list (0 is the first; another number clicks
// where no line is); delete=1 presses Delete.

#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"

#include <string>

class ServerConfigForm;
class UiShell;

// Results of the dialog's modal run besides DialogOk (Save) and DialogCancel.
constexpr int kBrowseRequested = 100;
constexpr int kAddRequested = 101;

// The file dialogs of Browse and Add.
FileDialogOptions SceneryFileOptions();
FileDialogOptions AircraftFileOptions();

class ServerConfigDialog final : public Dialog {
public:
    ServerConfigDialog(ServerConfigForm& form, UiShell& ui);

    std::string Title() const override { return "Configure Skyfair Server"; }
    int Draw() override;
    int Answer(const ScriptedAnswer& answer) override;

    // Browse and Add with the file dialog; nothing happens when it is cancelled.
    void Browse();
    void Add();

    // How often the dialog has been drawn.
    long DrawCount() const { return drawCount_; }

private:
    ServerConfigForm& form_;
    UiShell& ui_;
    long drawCount_ = 0;
};

// Runs the dialog until Save or Cancel; Save writes both files. Fields that cannot be saved
// or a failed write give a message and the dialog stays open with what was typed. DialogOk
// after a Save that wrote both files, otherwise DialogCancel. With
// lastPicture set, every presented frame in which the dialog was drawn is kept there.
struct RgbaImage;
int RunServerConfigDialog(UiShell& ui, ServerConfigForm& form, RgbaImage* lastPicture = nullptr);
