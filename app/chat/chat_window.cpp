#include "app/chat/chat_window.h"

#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "net/peer_text.h"
#include "platform/system/text_encoding.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/ui_place.h"
#include "platform/ui/ui_shell.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

std::string ChatInput;

ChatWindow::ChatWindow(UiShell& ui, Menu& mainMenu, std::function<bool(const std::string&)> send, int number)
    : ui_(ui),
      menu_(mainMenu),
      send_(std::move(send)),
      number_(number),
      windowName_(number == 0 ? std::string("Chat###ChatWin") : "Chat###ChatWin" + std::to_string(number)) {}

ChatWindow::~ChatWindow() {
    if (drawer_ >= 0) ui_.RemoveWindowDrawer(drawer_);
}

void ChatWindow::Open() {
    if (IsOpen()) return;
    lines_.clear();
    selected_ = -1;
    input_[0] = '\0';
    placed_ = false;
    drawer_ = ui_.AddWindowDrawer([this] { Draw(); });
}

void ChatWindow::Close() {
    if (!IsOpen()) return;
    ui_.RemoveWindowDrawer(drawer_);
    drawer_ = -1;
    lines_.clear();
    selected_ = -1;
}

void ChatWindow::AddLine(const std::string& line) {
    if (!IsOpen()) return;
    while (lines_.size() >= kChatLineLimit) lines_.pop_front();
    // Each line is one line of the list: a line end in it would make a line that seems
    // another pilot's.
    std::string text = BlankControlCharacters(line);
    std::string shown = Cp1252ToUtf8(text);
    lines_.push_back(Line {std::move(text), std::move(shown), 0.0f});
    selected_ = static_cast<int>(lines_.size()) - 1;
    scrollToSelection_ = true;
}

void ChatWindow::SetInput(const std::string& text) {
    // The field holds what fits, as typing into it would.
    const std::string typed = Cp1252ToUtf8(text.substr(0, kChatInputLimit));
    const size_t length = std::min(typed.size(), kChatInputLimit);
    std::memcpy(input_, typed.data(), length);
    input_[length] = '\0';
}

std::string ChatWindow::Input() const { return Utf8ToCp1252(input_); }

std::vector<std::string> ChatWindow::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(lines_.size());
    for (const Line& line : lines_) lines.push_back(line.text);
    return lines;
}

void ChatWindow::Send() {
    // An empty field is sent and echoed like any other (the echo is the name and ":").
    const std::string text = Input().substr(0, kChatInputLimit);
    if (send_ && !send_(text)) {
        // Not shown as sent: the pilot may send it again once admitted.
        AddLine(kChatNotSent + text);
        return;
    }
    ChatInput = text;
    AddLine(JoiningPlayerName + ":" + text);
    input_[0] = '\0';
}

void ChatWindow::Draw() {
    // Narrower than the main window when it must be: the list gives up the width, the
    // buttons stay at the window's right edge.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float width = std::max(200.0f, std::min(static_cast<float>(kChatWindowWidth), display.x));
    const float height = static_cast<float>(kChatWindowHeight);
    if (!placed_) {
        // Its top-left corner at the centre of the main window, moved back as far as it
        // must to stay inside it; the user may move it.
        const float x = std::max(0.0f, std::min(display.x * 0.5f, display.x - width));
        const float y = std::max(0.0f, std::min(display.y * 0.5f, display.y - height));
        ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
        placed_ = true;
    }
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    bool open = true;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
    const bool visible = ImGui::Begin(windowName_.c_str(), &open, flags);
    bool close = !open;
    bool send = false;
    if (visible) {
        // At the full width: list 560, buttons 70 wide at 572 (the content starts at the
        // window's padding).
        const float buttonX = width - static_cast<float>(kChatWindowWidth) + 572.0f;
        const float listWidth = std::max(40.0f, buttonX - 12.0f);
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(At(origin, 2, 2));
        if (ImGui::BeginChild("##lines", ImVec2(listWidth, 150), true, ImGuiWindowFlags_HorizontalScrollbar)) {
            // Only the rows in view are drawn; the row to scroll to is drawn as well.
            const int count = static_cast<int>(lines_.size());
            ImGuiListClipper clipper;
            clipper.Begin(count);
            if (scrollToSelection_ && selected_ >= 0 && selected_ < count)
                clipper.ForceDisplayRangeByIndices(selected_, selected_ + 1);
            while (clipper.Step()) {
                for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                    Line& line = lines_[static_cast<size_t>(i)];
                    ImGui::PushID(i);
                    // The line is drawn as text over an unlabelled row, so that nothing in it
                    // ("##" for one) is read as a label's mark.
                    const std::string& text = line.shown;
                    if (line.width <= 0.0f)
                        line.width = std::max(1.0f, ImGui::CalcTextSize(text.data(), text.data() + text.size()).x);
                    const bool chosen = i == selected_;
                    const ImVec2 at = ImGui::GetCursorPos();
                    if (ImGui::Selectable("##line", chosen, 0, ImVec2(line.width, 0.0f))) selected_ = i;
                    if (chosen && scrollToSelection_) ImGui::SetScrollHereY(1.0f);
                    ImGui::SetCursorPos(at);
                    ImGui::TextUnformatted(text.data(), text.data() + text.size());
                    ImGui::PopID();
                }
            }
            scrollToSelection_ = false;
        }
        ImGui::EndChild();
        ImGui::SetCursorScreenPos(At(origin, 2, 156));
        ImGui::SetNextItemWidth(listWidth);
        // Enter sends the line and leaves the field ready for the next one.
        if (ImGui::InputText("##input", input_, sizeof input_, ImGuiInputTextFlags_EnterReturnsTrue)) {
            send = true;
            ImGui::SetKeyboardFocusHere(-1);
        }
        ImGui::SetCursorScreenPos(ImVec2(origin.x + buttonX, origin.y + 12.0f));
        if (ImGui::Button("Send", ImVec2(70, 25))) send = true;
        ImGui::SetCursorScreenPos(ImVec2(origin.x + buttonX, origin.y + 47.0f));
        if (ImGui::Button("Close", ImVec2(70, 25))) close = true;
    }
    ImGui::End();
    if (send) Send();
    if (close) Close();
}
