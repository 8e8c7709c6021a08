/*
 * Draws the control stick window and its mode sheet with ImGui and binds them to the program's
 * channels, menu and session. An open window has two paths: Redraw feeds channel values and peers
 * into the form, and Draw, registered with the shell as a window drawer, paints the form's
 * markers. The drawer's number doubles as the open state, so Open and Close pair it with loading
 * and saving the form and with the menu command. The Config. button sets a flag and posts the show
 * command; the Open call that follows consumes the flag and runs the sheet. The sheet edits the
 * window's own form, so nothing is copied back when it ends.
 */
#include "app/stick_display/stick_display_window.h"

#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/session/net_session.h"
#include "expr/globals.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "platform/system/text.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/ui_place.h"
#include "platform/ui/ui_shell.h"
#include "scene/globals.h"
#include "scene/scene_hooks.h"

#include <imgui.h>

#include <algorithm>

namespace {

using namespace stick_geometry;

constexpr const char* kChannelNames[] = {"_Throttle", "_Aileron", "_Elevator", "_Rudder"};
// Combo takes this as its item count and ListSelection as its bound, so it must match the number
// of names above.
constexpr int kListedChannels = 4;
constexpr const char* kAxisLabels[kStickAxisCount] = {"Left Stick, X-Axis", "Left Stick, Y-Axis",
                                                      "Right Stick, X-Axis", "Right Stick, Y-Axis"};
// Indexed by axis like the labels. Answer builds its field names from these, so entry 0 in mode 2
// becomes "M2LeftXRev".
constexpr const char* kAxisKeys[kStickAxisCount] = {"LeftX", "LeftY", "RightX", "RightY"};

// A channel beyond the list has no entry to show: 3 stays 3, while 4 or a negative number gives
// -1, which Combo shows as an empty choice.
int ListSelection(int32_t channel) { return channel >= 0 && channel < kListedChannels ? channel : -1; }

// The program's links: the followed player's sticks and the session.
class ProgramStickPeers final : public StickDisplayPeers {
public:
    explicit ProgramStickPeers(NetSession& net) : net_(net) {}
    bool Following() const override { return FollowParticipant != 0; }
    // Without PlayerViews the caller's values in p stay as they were.
    void FollowedSticks(StickPositions& p) override {
        if (PlayerViews) PlayerViews->StickValues(p[LeftX], p[LeftY], p[RightX], p[RightY]);
    }
    void SendInputState(const StickPositions& p) override { net_.SendInputState(p[LeftX], p[LeftY], p[RightX], p[RightY]); }

private:
    NetSession& net_;
};

class ProgramStickDisplay final : public ControlStickDisplay {
public:
    ProgramStickDisplay(UiShell& ui, Menu& menu, NetSession& net)
        : peers_(net), window_(ui, menu, ReadChannel, &peers_) {}
    void Open() override { window_.Open(); }
    bool IsOpen() const override { return window_.IsOpen(); }
    void Redraw() override { window_.Redraw(); }

private:
    // An index out of range or an empty channel slot reads as 0.0, so the form can ask for an
    // index without checking it first.
    static double ReadChannel(int index) {
        if (index < 0 || index >= kStandardChannelCount || !ControlChannels[index]) return 0.0;
        return ControlChannels[index]->ReadValue();
    }
    // Declared before window_, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the pointer holds for the window's whole life.
    ProgramStickPeers peers_;
    StickDisplayWindow window_;
};

}  // namespace

// The assignments are copied once, when the sheet is made; modes count from 1, so mode 1 fills row
// 0.
ModeDisplaySheet::ModeDisplaySheet(StickDisplayForm& form) : form_(form) {
    for (int mode : {1, 2})
        for (int axis = 0; axis < kStickAxisCount; ++axis)
            listSelection_[mode - 1][axis] = ListSelection(form_.Settings().Mode(mode).channel[axis]);
}

void ModeDisplaySheet::DrawPage(int mode) {
    const StickModeSettings& settings = form_.Settings().Mode(mode);
    // The columns follow the widest label, so that no label is cut whatever the font.
    const ImGuiStyle& style = ImGui::GetStyle();
    float labelWidth = 0.0f;
    for (const char* label : kAxisLabels) labelWidth = std::max(labelWidth, ImGui::CalcTextSize(label).x);
    const float listX = ImGui::GetCursorPosX() + labelWidth + style.ItemSpacing.x * 2.0f;
    // Room for the text, a square of frame height for the arrow button, and the padding on both
    // sides.
    const float listWidth = ImGui::CalcTextSize("_Elevator").x + ImGui::GetFrameHeight() + style.FramePadding.x * 2.0f;
    const float revX = listX + listWidth + style.ItemSpacing.x * 2.0f;
    ImGui::SetCursorPosX(revX);
    ImGui::TextUnformatted("Rev");
    for (int axis = 0; axis < kStickAxisCount; ++axis) {
        // The rows reuse the labels "##channel" and "##rev"; the axis number on the ID stack keeps
        // their widgets apart.
        ImGui::PushID(axis);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(kAxisLabels[axis]);
        ImGui::SameLine(listX);
        ImGui::SetNextItemWidth(listWidth);
        int& selected = listSelection_[mode - 1][axis];
        ImGui::Combo("##channel", &selected, kChannelNames, kListedChannels);
        ImGui::SameLine(revX);
        // The check box works on a local copy. A click flips the form's flag, and the next frame
        // reads it from there again.
        bool reversed = settings.reversed[axis] != 0;
        if (ImGui::Checkbox("##rev", &reversed)) form_.ToggleReversed(mode, axis);
        ImGui::PopID();
    }
}

int ModeDisplaySheet::Draw() {
    if (ImGui::BeginTabBar("##modes")) {
        for (int mode : {1, 2}) {
            const std::string title = "Mode " + std::to_string(mode);
            // The sheet opens on the page of the mode in use.
            const ImGuiTabItemFlags flags = !tabChosen_ && mode == form_.ShownMode() ? ImGuiTabItemFlags_SetSelected : 0;
            if (ImGui::BeginTabItem(title.c_str(), nullptr, flags)) {
                DrawPage(mode);
                ImGui::EndTabItem();
            }
        }
        ImGui::EndTabBar();
        // Set only once the tab bar was really drawn. From then on no page is forced, so a click
        // on the other tab holds.
        tabChosen_ = true;
    }
    ImGui::Spacing();
    const float button = ImGui::GetFontSize() * 6.0f;
    // Every change took effect at once: both buttons only close the sheet.
    if (ImGui::Button("OK", ImVec2(button, 0))) return DialogOk;
    ImGui::SameLine();
    // Key repeat is off (false), so holding Escape down counts as one press.
    if (ImGui::Button("Cancel", ImVec2(button, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
        return DialogCancel;
    return DialogOpen;
}

int ModeDisplaySheet::Answer(const ScriptedAnswer& answer) {
    // A field names a reverse flag; its check box is clicked when the flag differs.
    for (int mode : {1, 2})
        for (int axis = 0; axis < kStickAxisCount; ++axis) {
            const std::string key = "M" + std::to_string(mode) + kAxisKeys[axis] + "Rev";
            const std::string* value = answer.Field(key);
            if (!value) continue;
            const bool wanted = ParseInt(*value) != 0;
            // The comparison turns a toggle into an absolute setting: "1" on a flag already set
            // changes nothing, so the same answer can be given twice.
            if (wanted != (form_.Settings().Mode(mode).reversed[axis] != 0)) form_.ToggleReversed(mode, axis);
        }
    // Any result but DialogOk counts as Cancel; the flags changed above stay changed either way.
    return answer.result == DialogOk ? DialogOk : DialogCancel;
}

StickDisplayWindow::StickDisplayWindow(UiShell& ui, Menu& mainMenu, std::function<double(int)> channelValue,
                                       StickDisplayPeers* peers)
    : ui_(ui), menu_(mainMenu), channelValue_(std::move(channelValue)), peers_(peers) {}

StickDisplayWindow::~StickDisplayWindow() {
    // The drawer's lambda captures this, so it must not outlive the window.
    if (drawer_ >= 0) ui_.RemoveWindowDrawer(drawer_);
}

void StickDisplayWindow::Open() {
    if (IsOpen()) {
        if (configurationPending_) {
            // Cleared before the modal runs, so that a show command handled while the sheet is up
            // does not start a second one.
            configurationPending_ = false;
            ModeDisplaySheet sheet(form_);
            ui_.RunModal(sheet);
        }
        return;
    }
    form_.Load(SettingsFilePath);
    configurationPending_ = false;
    // Makes the next Draw place the window anew from ControlDisplayPosition.
    placed_ = false;
    menu_.SetEnabled(cmd::ShowControls, false);
    drawer_ = ui_.AddWindowDrawer([this] { Draw(); });
}

void StickDisplayWindow::Close() {
    if (!IsOpen()) return;
    form_.Save(SettingsFilePath);
    menu_.SetEnabled(cmd::ShowControls, true);
    ui_.RemoveWindowDrawer(drawer_);
    // IsOpen is false from here on, so a second Close returns early and does not save again.
    drawer_ = -1;
    configurationPending_ = false;
}

void StickDisplayWindow::Redraw() {
    if (!IsOpen()) return;
    // The globals are read at each call, so a changed setting takes effect with the next redraw.
    form_.Update(channelValue_, ShowAux1AsThrottleFlag != 0, RecordingState == 2, peers_);
}

void StickDisplayWindow::RequestConfiguration() {
    if (!IsOpen()) return;
    // Set before the post, because Open tells a request for the sheet from a plain show command by
    // this flag alone.
    configurationPending_ = true;
    ui_.Commands().Post(cmd::ShowControls);
}

void StickDisplayWindow::Draw() {
    // The position is forced only in the first frame after Open; forcing it in later frames would
    // undo the user's dragging.
    if (!placed_) {
        const StickPoint at =
            StickDisplayPlacement({ControlDisplayPosition.x, ControlDisplayPosition.y}, ui_.MenuBarHeight(),
                                  static_cast<int>(ImGui::GetIO().DisplaySize.x));
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(at.x), static_cast<float>(at.y)), ImGuiCond_Always);
        placed_ = true;
    }
    ImGui::SetNextWindowContentSize(ImVec2(kClientWidth, kClientHeight));
    bool open = true;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
    // Without padding the content starts at the client area's corner, so the fixed coordinates
    // below count from there. Begin reads the style, hence the pop right after it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const bool visible = ImGui::Begin("Controls###ControlWin", &open, flags);
    ImGui::PopStyleVar();
    bool close = !open;
    if (visible) {
        // The outer position is kept as the window moves.
        const ImVec2 position = ImGui::GetWindowPos();
        // Stored in whole pixels, the fraction cut off; the next opening starts from this place.
        ControlDisplayPosition.x = static_cast<int32_t>(position.x);
        ControlDisplayPosition.y = static_cast<int32_t>(position.y);

        const ImVec2 origin = ImGui::GetCursorScreenPos();
        ImDrawList* list = ImGui::GetWindowDrawList();
        const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
        for (StickPoint box : {kLeftBox, kRightBox})
            list->AddRect(At(origin, box.x - 1, box.y - 1), At(origin, box.x + kBoxSize, box.y + kBoxSize), ink);
        for (StickPoint centre : form_.Markers())
            list->AddCircleFilled(At(origin, centre.x, centre.y), static_cast<float>(kMarkerRadius), ink);
        list->AddText(At(origin, 45, 120), ink, "Mode");
        list->AddText(At(origin, 85, 120), ink, "1");
        list->AddText(At(origin, 135, 120), ink, "2");

        // A radio button is as high as the font plus twice this padding, so 1 keeps it close to
        // the height of the text beside it.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(1, 1));
        ImGui::SetCursorScreenPos(At(origin, 100, 120));
        // Both buttons take their state from ShownMode, so at most one of them is filled.
        if (ImGui::RadioButton("##mode1", form_.ShownMode() == 1)) form_.SetMode(1);
        ImGui::SetCursorScreenPos(At(origin, 150, 120));
        if (ImGui::RadioButton("##mode2", form_.ShownMode() == 2)) form_.SetMode(2);
        ImGui::PopStyleVar();

        ImGui::SetCursorScreenPos(At(origin, 13, 148));
        if (ImGui::Button("Config.", ImVec2(90, 30))) RequestConfiguration();
        ImGui::SetCursorScreenPos(At(origin, 117, 148));
        if (ImGui::Button("Close", ImVec2(90, 30))) close = true;
        ImGui::SetCursorScreenPos(At(origin, 0, kClientHeight));
    }
    // ImGui wants End after every Begin, even when Begin returned false. Closing waits until after
    // it, so the ImGui window is complete before its drawer is removed.
    ImGui::End();
    if (close) Close();
}

// The display keeps references to all three arguments, so they must outlive it.
std::unique_ptr<ControlStickDisplay> MakeStickDisplayWindow(UiShell& ui, Menu& mainMenu, NetSession& net) {
    return std::make_unique<ProgramStickDisplay>(ui, mainMenu, net);
}
