#include "app/hints/hints_window.h"

#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/menu_auto_list.h"
#include "expr/globals.h"
#include "platform/system/files.h"
#include "platform/system/text_encoding.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/ui_place.h"
#include "platform/ui/ui_shell.h"
#include "platform/ui/ui_text.h"

#include <imgui.h>

#include <algorithm>
#include <fstream>

namespace {

constexpr size_t kLineLimit = 1998;
constexpr size_t kShownCharacters = 60;
constexpr int kTextLeft = 30;
constexpr int kTextTop = 50;
constexpr int kLineStep = 15;
// Room kept between the check box's label and the window's right edge.
constexpr int kHintsLabelMargin = 12;
// Lines starting below this are outside the window.
constexpr size_t kVisibleLines = (kHintsWindowHeight - kTextTop) / kLineStep + 1;

bool IsLineEndControl(char c) { return static_cast<unsigned char>(c) <= 15; }

}  // namespace

std::vector<HintLine> ReadHintLines(const std::string& path, size_t maxLines) {
    std::vector<HintLine> lines;
    if (!FileOpens(path)) return lines;
    std::ifstream in(path, std::ios::binary);
    if (!in) return lines;
    std::string line;
    char c = 0;
    auto finish = [&] {
        // The line ends at a NUL, as a C string would.
        if (size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
        // A trailing CR belongs to the line end.
        if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') line.pop_back();
        if (!line.empty() && IsLineEndControl(line.back())) line.pop_back();
        const int index = static_cast<int>(lines.size());
        lines.push_back({kTextLeft, kTextTop + kLineStep * index, line.substr(0, kShownCharacters)});
        line.clear();
    };
    while (lines.size() < maxLines && in.get(c)) {
        line += c;
        if (c == '\n' || line.size() >= kLineLimit) finish();
    }
    if (!line.empty() && lines.size() < maxLines) finish();
    return lines;
}

std::string HintFilePath(const std::string& programFolder, const std::string& hintPath) {
    const std::string path = ToInternalPath(hintPath);
    if (IsAbsoluteName(hintPath)) return path;
    return programFolder + "/" + path;
}

HintsWindow::HintsWindow(UiShell& ui, Menu& mainMenu) : ui_(ui), menu_(mainMenu) {}

HintsWindow::~HintsWindow() {
    if (drawer_ >= 0) ui_.RemoveWindowDrawer(drawer_);
}

void HintsWindow::Open() {
    if (IsOpen()) return;
    skin_ = bmap();
    skin_.Load(ProgramFolder + "/hskin.bmp");
    skinned_ = false;
    if (!skin_.Empty() && ui_.IsAttached()) {
        Image picture = skin_.ToImage();
        skinTexture_.Upload(skin_.Width(), skin_.Height(), picture.bgra.data());
        skinOpaque_ = true;
        for (size_t i = 3; i < picture.bgra.size() && skinOpaque_; i += 4) skinOpaque_ = picture.bgra[i] == 255;
        skinned_ = skinTexture_.Ready();
        // The texture holds the skin from here on.
        if (skinned_) skin_ = bmap();
    }
    menu_.SetEnabled(cmd::Hints, false);
    MenuEntryInfo info;
    if (InterfacesList && InterfacesList->GetEntryInfo(0, info)) hintPath_ = info.hintFilePath;
    hintFile_ = hintPath_.empty() ? std::string() : HintFilePath(ProgramFolder, hintPath_);
    lines_ = hintFile_.empty() ? std::vector<HintLine>() : ReadHintLines(hintFile_, kVisibleLines);
    checked_ = ShowHintsAtStart != 0;
    placed_ = false;
    drawer_ = ui_.AddWindowDrawer([this] { Draw(); });
}

void HintsWindow::Close() {
    if (!IsOpen()) return;
    menu_.SetEnabled(cmd::Hints, true);
    ui_.RemoveWindowDrawer(drawer_);
    drawer_ = -1;
    // The texture may still be drawn in this frame: it is replaced at the next opening.
    skin_ = bmap();
    skinned_ = false;
}

void HintsWindow::ToggleShowOnStart() {
    ShowHintsAtStart = ShowHintsAtStart != 0 ? 0 : 1;
    checked_ = ShowHintsAtStart != 0;
}

// The window's background and border as the window itself draws them, the background only
// in strips along the border (what the skin leaves of it): the same pixels without blending
// the whole window's background under the skin each frame.
void HintsWindow::DrawBackgroundAroundSkin(ImDrawList* list, ImVec2 top) {
    constexpr int kStrip = 4;
    const ImVec2 window = ImGui::GetWindowPos();
    const ImVec2 end = At(window, kHintsWindowWidth, kHintsWindowHeight);
    const ImVec2 strips[4][2] = {{top, ImVec2(end.x, top.y + kStrip)},
                                 {ImVec2(top.x, end.y - kStrip), end},
                                 {top, ImVec2(top.x + kStrip, end.y)},
                                 {ImVec2(end.x - kStrip, top.y), end}};
    const float rounding = ImGui::GetStyle().WindowRounding;
    for (const auto& [from, to] : strips) {
        list->PushClipRect(from, to, false);
        list->AddRectFilled(top, end, ImGui::GetColorU32(ImGuiCol_WindowBg), rounding, ImDrawFlags_RoundCornersBottom);
        list->PopClipRect();
    }
    const float border = ImGui::GetStyle().WindowBorderSize;
    list->PushClipRect(window, end, false);
    if (border > 0.0f) list->AddRect(window, end, ImGui::GetColorU32(ImGuiCol_Border), rounding, 0, border);
    list->PopClipRect();
}

void HintsWindow::Draw() {
    CentreNextWindowOnce(placed_);
    ImGui::SetNextWindowSize(ImVec2(kHintsWindowWidth, kHintsWindowHeight), ImGuiCond_Always);
    bool open = true;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
    // An opaque skin as large as the window covers its background but at the border: the
    // window draws its background there itself (see DrawBackgroundAroundSkin).
    const bool coveringSkin = skinned_ && skinOpaque_ && skinTexture_.Ready() &&
                              skinTexture_.Width() >= kHintsWindowWidth && skinTexture_.Height() >= kHintsWindowHeight;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const bool visible =
        ImGui::Begin("Hints###HintsWin", &open, coveringSkin ? flags | ImGuiWindowFlags_NoBackground : flags);
    ImGui::PopStyleVar();
    bool close = !open;
    if (visible) {
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        ImDrawList* list = ImGui::GetWindowDrawList();
        const bool skinned = skinned_ && skinTexture_.Ready();
        const ImVec2 skinEnd = At(origin, skinTexture_.Width(), skinTexture_.Height());
        // A skin without transparent parts (as every 24-bit one) is drawn without blending,
        // the same pixels for less work.
        if (coveringSkin) DrawBackgroundAroundSkin(list, origin);
        if (skinned && skinOpaque_)
            skinTexture_.AddOpaque(*list, origin, skinEnd);
        else if (skinned)
            list->AddImage(skinTexture_.Id(), origin, skinEnd);
        const ImU32 ink = skinned ? IM_COL32(0, 0, 0, 255) : ImGui::GetColorU32(ImGuiCol_Text);
        for (const HintLine& line : lines_) {
            const std::string text = Cp1252ToUtf8(line.text);
            list->AddText(At(origin, line.x, line.y), ink, text.data(), text.data() + text.size());
        }
        ImGui::SetCursorScreenPos(At(origin, 40, 350));
        if (ImGui::Button("Close", ImVec2(70, 25))) close = true;
        // The label ends inside the frame whatever the font: the box and label move left
        // as far as it needs.
        constexpr const char* kShowOnStartLabel = "Show Hints on Startup";
        const int labelWidth = static_cast<int>(ImGui::CalcTextSize(kShowOnStartLabel).x + 0.5f);
        const int labelX = std::min(188, kHintsWindowWidth - kHintsLabelMargin - labelWidth);
        ImGui::SetCursorScreenPos(At(origin, labelX - 18, 356));
        bool checked = checked_;
        if (ImGui::Checkbox("##ShowHintsOnStart", &checked)) ToggleShowOnStart();
        list->AddText(At(origin, labelX, 358), ink, kShowOnStartLabel);
    }
    ImGui::End();
    if (close) Close();
}
