#pragma once
// The control panel as a tool window of the user interface: a skinned panel of 570 x 460
// pixels with the aircraft and scene lists, their previews and texts, the mail and web
// buttons, Start, Cancel and the ShowControlPanelOnStart check box. While it is open the
// command that opens it is grayed; Escape, Cancel and the window's close box close it.
// Under a dialog script the panel takes the answer for "dialog" "Control Panel" at once:
// fields aircraft=N and scene=N choose lines, toggle=N clicks the check box N times, and
// ok starts the chosen pair while cancel closes. With after=FRAMES the panel is drawn for
// that many frames first (with a user interface on a window), then the answer is taken;
// with when=joined as well, it is taken only once a session's aircraft list has been
// shown in the panel.

#include "app/control_panel/control_panel.h"
#include "app/services.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/ui_picture.h"

#include <functional>
#include <memory>
#include <optional>

class Menu;
struct ImDrawList;
struct ImVec2;
class UiShell;
class Volantis;

class ControlPanelWindow final : public ControlPanel {
public:
    using PathsInUse = std::function<PanelPathsInUse()>;
    ControlPanelWindow(UiShell& ui, Menu& mainMenu, PathsInUse pathsInUse, ControlPanelForm::Links links);
    ~ControlPanelWindow() override;
    ControlPanelWindow(const ControlPanelWindow&) = delete;
    ControlPanelWindow& operator=(const ControlPanelWindow&) = delete;

    // Opens the panel (nothing when it is open).
    void Open() override;
    void Redraw() override {}
    // A session's aircraft list: an open panel shows it from its first line.
    void AircraftListReplaced() override;
    bool IsOpen() const { return drawer_ >= 0; }
    // Start: the command that loads or flies the choice is posted; the panel closes.
    void Start();
    // Enables the command again, closes the panel and releases its images.
    void Close();
    ControlPanelForm& Form() { return form_; }

private:
    void RunScripted();
    void TakeAnswer(const std::optional<ScriptedAnswer>& answer);
    void UploadPictures();
    void Draw();
    void DrawSkinnedFace(ImDrawList* list, ImVec2 origin) const;
    void DrawSide(PanelSide side, int listX, int listY, int buttonX, int buttonY);

    UiShell& ui_;
    Menu& menu_;
    PathsInUse pathsInUse_;
    ControlPanelForm form_;
    UiPicture skinPicture_;
    UiPicture aircraftPicture_;
    UiPicture scenePicture_;
    bool placed_ = false;
    int drawer_ = -1;
    std::optional<ScriptedAnswer> heldAnswer_;  // taken once the panel was shown its frames
    int heldFrames_ = 0;
    bool sessionListShown_ = false;  // since the opening
};

// The program's control panel; mail addresses go to the desktop's mail program, web
// addresses (http and https only) to its browser.
std::unique_ptr<ControlPanel> MakeControlPanelWindow(UiShell& ui, Menu& mainMenu, ControlPanelWindow::PathsInUse pathsInUse);
// The same for the application: its user interface, main menu and scene in use.
std::unique_ptr<ControlPanel> MakeControlPanelWindow(Volantis& app);
