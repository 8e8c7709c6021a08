/*
 * Shows the panel as an ImGui window, passes clicks to form_ and posts the command that Start
 * returns. Open fills the form first and then either adds a drawer or settles a scripted answer,
 * which may be held for some frames while the panel is drawn. The pictures are copies of the
 * form's bitmaps, so a changed preview must be uploaded again before it shows. Draw gathers one
 * action while the window is built and carries it out after ImGui::End; both Start and Close end
 * in Close, which releases the drawer and the form's images.
 */
#include "app/control_panel/control_panel_window.h"

#include "app/framework/command_ids.h"
#include "app/outside_programs/outside_programs.h"
#include "app/scene_port.h"
#include "app/volantis.h"
#include "platform/system/text.h"
#include "platform/system/text_encoding.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/ui_place.h"
#include "platform/ui/ui_shell.h"

#include <imgui.h>

#include <algorithm>

namespace {

constexpr int kPreviewSize = 100;
constexpr float kCornerRadius = 40.0f;

void Upload(UiPicture& picture, const bmap& image) {
    // An empty image leaves the former texture in place. The drawing code therefore tests the
    // bitmap as well as the picture, or an entry without a preview would show the last one.
    if (image.Empty()) return;
    Image pixels = image.ToImage();
    picture.Upload(image.Width(), image.Height(), pixels.bgra.data());
}

// The top-left part of at most 100 x 100 pixels of a picture, at (x, y).
void DrawPreview(ImDrawList* list, ImVec2 origin, const UiPicture& picture, const bmap& image, int x, int y) {
    if (!picture.Ready() || image.Empty()) return;
    const int width = std::min(kPreviewSize, image.Width());
    const int height = std::min(kPreviewSize, image.Height());
    // The picture is cropped, not scaled: an image of 200 x 50 is drawn 100 x 50 with its texture
    // running to (0.5, 1).
    const ImVec2 uv(static_cast<float>(width) / static_cast<float>(image.Width()),
                    static_cast<float>(height) / static_cast<float>(image.Height()));
    list->AddImage(picture.Id(), At(origin, x, y), At(origin, x + width, y + height), ImVec2(0, 0), uv);
}

}  // namespace

ControlPanelWindow::ControlPanelWindow(UiShell& ui, Menu& mainMenu, PathsInUse pathsInUse, ControlPanelForm::Links links)
    : ui_(ui), menu_(mainMenu), pathsInUse_(std::move(pathsInUse)), form_(std::move(links)) {}

ControlPanelWindow::~ControlPanelWindow() {
    // The drawer's function refers to this object and must not outlive it.
    if (drawer_ >= 0) ui_.RemoveWindowDrawer(drawer_);
}

void ControlPanelWindow::Open() {
    if (IsOpen()) return;
    menu_.SetEnabled(cmd::ControlPanel, false);
    // A list that arrived during an earlier opening must not release an answer that waits for a
    // session in this one.
    sessionListShown_ = false;
    // The form has to be filled before a scripted answer is taken, since the answer selects lines
    // in its lists.
    form_.Open();
    if (ui_.Script()) {
        RunScripted();
        return;
    }
    UploadPictures();
    // Makes Draw centre the window again for this opening.
    placed_ = false;
    drawer_ = ui_.AddWindowDrawer([this] { Draw(); });
}

void ControlPanelWindow::RunScripted() {
    std::optional<ScriptedAnswer> answer = ui_.Script()->Take("dialog", "Control Panel");
    // An answer is held only if it asks for frames and there is a UI to draw them; otherwise it is
    // settled at once, without a drawer.
    if (answer && answer->showFrames > 0 && ui_.IsAttached()) {
        heldAnswer_ = std::move(answer);
        heldFrames_ = heldAnswer_->showFrames;
        UploadPictures();
        placed_ = false;
        drawer_ = ui_.AddWindowDrawer([this] { Draw(); });
        return;
    }
    TakeAnswer(answer);
}

void ControlPanelWindow::TakeAnswer(const std::optional<ScriptedAnswer>& answer) {
    if (answer) {
        if (const std::string* line = answer->Field("aircraft")) form_.Select(PanelSide::Aircraft, ParseInt(*line));
        if (const std::string* line = answer->Field("scene")) form_.Select(PanelSide::Scene, ParseInt(*line));
        // The count is parsed from the script and capped at 1000 clicks. Three clicks switch the
        // setting once in effect; zero or a negative count leaves it alone.
        if (const std::string* clicks = answer->Field("toggle"))
            for (int32_t i = 0, count = ParseInt(*clicks); i < count && i < 1000; ++i) form_.ToggleShowOnStart();
    }
    // Without an answer (recorded as unexpected) the panel closes as cancelled.
    if (answer && answer->result == DialogOk)
        Start();
    else
        Close();
}

void ControlPanelWindow::UploadPictures() {
    if (!ui_.IsAttached()) return;
    Upload(skinPicture_, form_.Skin());
    Upload(aircraftPicture_, form_.Side(PanelSide::Aircraft).preview);
    Upload(scenePicture_, form_.Side(PanelSide::Scene).preview);
}

void ControlPanelWindow::AircraftListReplaced() {
    // While the panel is closed there is nothing to replace: the next Open picks its list afresh.
    if (!IsOpen()) return;
    form_.AircraftListReplaced();
    // Draw checks this before it settles a held answer whose "when" field is "joined".
    sessionListShown_ = true;
    if (ui_.IsAttached()) Upload(aircraftPicture_, form_.Side(PanelSide::Aircraft).preview);
}

void ControlPanelWindow::Start() {
    // The order matters: the form's Start works on the lists, Close then lets go of the one read
    // from the file, and the command is posted last, with the panel already closed. Without a
    // callback, Start gets empty paths and no session.
    const int32_t command = form_.Start(pathsInUse_ ? pathsInUse_() : PanelPathsInUse());
    Close();
    if (command != 0) ui_.Commands().Post(command);
}

void ControlPanelWindow::Close() {
    // A click can close the panel while an answer is still held; dropping it keeps it from being
    // applied to a later opening.
    heldAnswer_.reset();
    menu_.SetEnabled(cmd::ControlPanel, true);
    if (drawer_ >= 0) ui_.RemoveWindowDrawer(drawer_);
    // Marks the panel closed, so the destructor doesn't remove the same drawer again.
    drawer_ = -1;
    // The textures may still be drawn in this frame: they are replaced at the next opening.
    form_.Close();
}

void ControlPanelWindow::DrawSide(PanelSide side, int listX, int listY, int buttonX, int buttonY) {
    const ImVec2 origin = ImGui::GetWindowPos();
    const bool aircraft = side == PanelSide::Aircraft;
    // Both sides use the same labels for their list and buttons, so the side's name keeps them
    // apart for ImGui.
    ImGui::PushID(aircraft ? "aircraft" : "scene");
    ImGui::SetCursorScreenPos(At(origin, listX, listY));
    if (ImGui::BeginListBox("##list", ImVec2(210, 140))) {
        const std::vector<std::string> titles = form_.Titles(side);
        for (size_t i = 0; i < titles.size(); ++i) {
            const int line = static_cast<int>(i);
            // Two entries may carry the same title; the line number still gives each its own
            // identity.
            ImGui::PushID(line);
            // ImGui takes UTF-8, while the lists' titles are in code page 1252.
            const std::string title = Cp1252ToUtf8(titles[i]);
            if (ImGui::Selectable(title.c_str(), form_.Side(side).selection == line)) {
                form_.Select(side, line);
                // Select has changed only the bitmap; without this upload the panel would go on
                // drawing the former texture.
                if (ui_.IsAttached()) Upload(aircraft ? aircraftPicture_ : scenePicture_, form_.Side(side).preview);
            }
            ImGui::PopID();
        }
        ImGui::EndListBox();
    }
    ImGui::SetCursorScreenPos(At(origin, buttonX, buttonY));
    if (ImGui::Button("Email Author", ImVec2(125, 25))) form_.EmailAuthor(side);
    ImGui::SetCursorScreenPos(At(origin, buttonX, buttonY + 42));
    if (ImGui::Button("Visit Website", ImVec2(125, 25))) form_.VisitWebsite(side);
    ImGui::PopID();
}

// The window's background, its border and the skin over them, as the window itself would
// draw its background and border (the skin within the window's clipping), in the same pixels for less work: blending only where the
// outline is (bands of the corners' height at the top and bottom, thin strips at the sides);
// inside, the skin's pixels replace what is behind them, so they are drawn without blending.
void ControlPanelWindow::DrawSkinnedFace(ImDrawList* list, ImVec2 origin) const {
    constexpr int kStrip = 4;  // wider than the outline's smoothed edge
    constexpr int kBand = static_cast<int>(kCornerRadius);
    constexpr int kWidth = kControlPanelWidth, kHeight = kControlPanelHeight;
    const ImVec2 end = At(origin, kWidth, kHeight);
    // The four areas don't overlap, so nothing is blended twice. With a height of 460 the bands
    // cover y 0 to 40 and 420 to 460, which holds the whole curve of each corner, and the strips
    // cover the 380 pixels between them.
    const ImVec2 outline[4][2] = {{origin, At(origin, kWidth, kBand)},
                                  {At(origin, 0, kHeight - kBand), end},
                                  {At(origin, 0, kBand), At(origin, kStrip, kHeight - kBand)},
                                  {At(origin, kWidth - kStrip, kBand), At(origin, kWidth, kHeight - kBand)}};
    const float border = ImGui::GetStyle().WindowBorderSize;
    for (const auto& [from, to] : outline) {
        // Passing false replaces the current clipping instead of narrowing it, so that the
        // background and border reach the window's very edge.
        list->PushClipRect(from, to, false);
        // The whole rounded rectangle is given each time and the clipping picks the part, so the
        // pieces join into one outline.
        list->AddRectFilled(origin, end, ImGui::GetColorU32(ImGuiCol_WindowBg), kCornerRadius);
        if (border > 0.0f) list->AddRect(origin, end, ImGui::GetColorU32(ImGuiCol_Border), kCornerRadius, 0, border);
        list->PopClipRect();
        // The skin stays inside the window's own clipping, within the border.
        list->PushClipRect(from, to, true);
        list->AddImageRounded(skinPicture_.Id(), origin, end, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, kCornerRadius);
        list->PopClipRect();
    }
    // The rest of the face, x 4 to 566 and y 40 to 420, lies clear of the curves and the smoothed
    // edge and can be copied opaquely.
    list->PushClipRect(At(origin, kStrip, kBand), At(origin, kWidth - kStrip, kHeight - kBand), true);
    skinPicture_.AddOpaque(*list, origin, end);
    list->PopClipRect();
}

void ControlPanelWindow::Draw() {
    CentreNextWindowOnce(placed_);  // dragging its surface moves it
    ImGui::SetNextWindowSize(ImVec2(kControlPanelWidth, kControlPanelHeight), ImGuiCond_Always);
    bool open = true;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings;
    const bmap& skin = form_.Skin();
    // Ready alone isn't enough: the texture of an earlier opening may remain when the skin could
    // not be loaded this time.
    const bool skinned = skinPicture_.Ready() && !skin.Empty();
    // A skin the size of the panel covers its background but at the rounded outline: the
    // panel draws its background and border itself there (see DrawSkinnedFace).
    const bool fullSkin = skinned && skin.Width() == kControlPanelWidth && skin.Height() == kControlPanelHeight;
    // Begin reads both values, so they are popped right after it and don't reach the list boxes
    // inside.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kCornerRadius);
    const bool visible =
        ImGui::Begin("Control Panel###CPanel", &open, fullSkin ? flags | ImGuiWindowFlags_NoBackground : flags);
    ImGui::PopStyleVar(2);
    // One action per frame, and the last one set wins: Escape pressed in the same frame as "Start"
    // closes the panel without starting.
    enum class Action { None, Start, Close } action = open ? Action::None : Action::Close;
    if (visible) {
        const ImVec2 origin = ImGui::GetWindowPos();
        ImDrawList* list = ImGui::GetWindowDrawList();
        // The skin is the panel's face, in a rounded outline with corners of 80 x 80 pixels.
        if (fullSkin)
            DrawSkinnedFace(list, origin);
        else if (skinned)
            list->AddImageRounded(skinPicture_.Id(), origin, At(origin, skin.Width(), skin.Height()), ImVec2(0, 0),
                                  ImVec2(1, 1), IM_COL32_WHITE, kCornerRadius);
        DrawPreview(list, origin, aircraftPicture_, form_.Side(PanelSide::Aircraft).preview, 20, 20);
        DrawPreview(list, origin, scenePicture_, form_.Side(PanelSide::Scene).preview, 443, 270);
        // The texts are black on the skin; without one they take the theme's colour, to suit the
        // plain background.
        const ImU32 ink = skinned ? IM_COL32(0, 0, 0, 255) : ImGui::GetColorU32(ImGuiCol_Text);
        for (const PanelText& text : form_.Texts()) {
            const std::string shown = Cp1252ToUtf8(text.text);
            list->AddText(At(origin, text.x, text.y), ink, shown.data(), shown.data() + shown.size());
        }
        DrawSide(PanelSide::Aircraft, 20, 130, 420, 34);
        DrawSide(PanelSide::Scene, 334, 130, 20, 294);
        ImGui::SetCursorScreenPos(At(origin, 100, 392));
        if (ImGui::Button("Start", ImVec2(70, 25))) action = Action::Start;
        ImGui::SetCursorScreenPos(At(origin, 180, 392));
        if (ImGui::Button("Cancel", ImVec2(70, 25))) action = Action::Close;
        // A small box of about 13 x 13 pixels; its label is painted beside it.
        ImGui::SetCursorScreenPos(At(origin, 280, 400));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
        // ImGui gets a copy to change; the form does the toggling, and the next frame shows its
        // value.
        bool checked = form_.ShowOnStartChecked();
        if (ImGui::Checkbox("##ShowControlPanelOnStart", &checked)) form_.ToggleShowOnStart();
        ImGui::PopStyleVar();
        // Escape counts only while the panel or a child of it has the focus, and a key held down
        // doesn't repeat.
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
            action = Action::Close;
    }
    ImGui::End();
    // The frame just drawn counts: with showFrames at 3 the counter goes 2, 1, 0 and the answer is
    // taken at the end of the third frame.
    if (heldFrames_ > 0) --heldFrames_;
    const bool waitsForSession = heldAnswer_ && heldAnswer_->FieldOr("when", "") == "joined";
    // A click in this frame goes before the held answer. An answer waiting for a session stays
    // held after its frames have run out, until the session's list is shown.
    if (heldAnswer_ && action == Action::None && heldFrames_ == 0 && (!waitsForSession || sessionListShown_)) {
        // Moved into a local first, because TakeAnswer ends in Close, which resets heldAnswer_
        // while the answer would still be in use.
        const std::optional<ScriptedAnswer> answer = std::move(heldAnswer_);
        heldAnswer_.reset();
        TakeAnswer(answer);
        return;
    }
    if (action == Action::Start) Start();
    if (action == Action::Close) Close();
}

std::unique_ptr<ControlPanel> MakeControlPanelWindow(UiShell& ui, Menu& mainMenu, ControlPanelWindow::PathsInUse pathsInUse) {
    ControlPanelForm::Links links;
    links.mail = [](const std::string& address) { WriteMail(address); };
    links.web = [](const std::string& address) { OpenWebPage(address); };
    return std::make_unique<ControlPanelWindow>(ui, mainMenu, std::move(pathsInUse), std::move(links));
}

std::unique_ptr<ControlPanel> MakeControlPanelWindow(Volantis& app) {
    // The function is kept and run at each Start, so it reports the scene and session of that
    // moment. It holds app by reference, so app must outlive the window.
    return MakeControlPanelWindow(app.Ui(), app.MainMenu, [&app] {
        const SimScene* scene = app.Scene();
        // The braces set the two paths and leave session at None, which the next line changes if
        // one is joined. Without a scene both paths are empty.
        PanelPathsInUse inUse = scene ? PanelPathsInUse{scene->FilePath(), scene->MainModelPath()} : PanelPathsInUse();
        if (app.SessionJoined()) inUse.session = app.JoinedAsSpectator() ? PanelSession::Watching : PanelSession::Flying;
        return inUse;
    });
}
