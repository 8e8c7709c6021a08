#pragma once
// The control stick display: a small tool window with the two sticks of a transmitter as two
// boxes with a round marker each, moved every drawn frame by four control channels (or by
// the sticks of the player the view follows), the two mode buttons, "Config." (the modal
// "Configure Mode Display" with a page per mode) and "Close". The command that opens it is
// grayed while it is open. "Config." needs a modal dialog, which runs outside the UI frame:
// the window posts the show command, and that command runs the sheet while the window is
// open. Logic: stick_display_form.h.

#include "app/services.h"
#include "app/stick_display/stick_display_form.h"
#include "platform/ui/dialog.h"

#include <functional>
#include <memory>

class Menu;
class NetSession;
class UiShell;

// "Configure Mode Display": a page per mode with the axis lists and reverse check boxes. A
// check box toggles the mode's flag at once; the lists show the assignment and are not read
// back. Scripted answers set flags by their key names (field "M1LeftXRev=1").
class ModeDisplaySheet final : public Dialog {
public:
    explicit ModeDisplaySheet(StickDisplayForm& form);
    std::string Title() const override { return "Configure Mode Display"; }
    int Draw() override;
    int Answer(const ScriptedAnswer& answer) override;

private:
    void DrawPage(int mode);

    StickDisplayForm& form_;
    // The lists' selections (channel index, -1 none) per mode and axis.
    std::array<std::array<int, kStickAxisCount>, 2> listSelection_{};
    bool tabChosen_ = false;  // the page of the mode in use was selected
};

class StickDisplayWindow final : public ControlStickDisplay {
public:
    // channelValue reads ControlChannels by index; peers may be null (nobody to follow or
    // send to).
    StickDisplayWindow(UiShell& ui, Menu& mainMenu, std::function<double(int)> channelValue,
                       StickDisplayPeers* peers);
    ~StickDisplayWindow() override;
    StickDisplayWindow(const StickDisplayWindow&) = delete;
    StickDisplayWindow& operator=(const StickDisplayWindow&) = delete;

    // Opens the window (reading the settings) and grays the command; while open, runs the
    // sheet that "Config." asked for.
    void Open() override;
    bool IsOpen() const override { return drawer_ >= 0; }
    // The per-frame update of the markers.
    void Redraw() override;
    // "Close": writes the mode settings, enables the command again, closes the window.
    void Close();
    // "Config.": asks for the sheet (run by the next show command).
    void RequestConfiguration();

    StickDisplayForm& Form() { return form_; }

private:
    void Draw();

    UiShell& ui_;
    Menu& menu_;
    std::function<double(int)> channelValue_;
    StickDisplayPeers* peers_;
    StickDisplayForm form_;
    int drawer_ = -1;
    bool placed_ = false;
    bool configurationPending_ = false;
};

// The program's display: reads ControlChannels, follows PlayerViews while FollowParticipant
// is set, else hands the own sticks to the session.
std::unique_ptr<ControlStickDisplay> MakeStickDisplayWindow(UiShell& ui, Menu& mainMenu, NetSession& net);
