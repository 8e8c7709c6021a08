#include "app/chat/chat_window.h"

#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "platform/system/text_encoding.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/ui_place.h"
#include "platform/ui/ui_shell.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

std::string ChatInput;

ChatWindow::ChatWindow(UiShell& ui, Menu& mainMenu, std::function<void(const std::string&)> send)
    : ui_(ui), menu_(mainMenu), send_(std::move(send)) {}

ChatWindow::~ChatWindow() {
    if (drawer_ >= 0) ui_.RemoveWindowDrawer(drawer_);
}

void ChatWindow::Open() {
    if (IsOpen()) return;
    lines_.clear();
    selected_ = -1;
    input_[0] = '\0';
    placed_ = false;
    menu_.SetEnabled(cmd::Chat, false);
    drawer_ = ui_.AddWindowDrawer([this] { Draw(); });
}

void ChatWindow::Close() {
    if (!IsOpen()) return;
    menu_.SetEnabled(cmd::Chat, true);
    ui_.RemoveWindowDrawer(drawer_);
    drawer_ = -1;
    lines_.clear();
    selected_ = -1;
}

void ChatWindow::AddLine(const std::string& line) {
    if (!IsOpen()) return;
    if (lines_.size() >= kChatLineLimit) lines_.erase(lines_.begin());
    lines_.push_back(line);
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

void ChatWindow::Send() {
    const std::string text = Input().substr(0, kChatInputLimit);
    ChatInput = text;
    if (send_) send_(text);
    AddLine(JoiningPlayerName + ":" + text);
    input_[0] = '\0';
}

void ChatWindow::Draw() {
    if (!placed_) {
        // Its top-left corner at the centre of the main window, moved back as far as it
        // must to stay inside it; the user may move it.
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        const float x = std::max(0.0f, std::min(display.x * 0.5f, display.x - kChatWindowWidth));
        const float y = std::max(0.0f, std::min(display.y * 0.5f, display.y - kChatWindowHeight));
        ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
        placed_ = true;
    }
    ImGui::SetNextWindowSize(ImVec2(kChatWindowWidth, kChatWindowHeight), ImGuiCond_Always);
    bool open = true;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
    const bool visible = ImGui::Begin("Chat###ChatWin", &open, flags);
    bool close = !open;
    bool send = false;
    if (visible) {
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(At(origin, 2, 2));
        if (ImGui::BeginChild("##lines", ImVec2(560, 150), true, ImGuiWindowFlags_HorizontalScrollbar)) {
            for (size_t i = 0; i < lines_.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                // The line is drawn as text over an unlabelled row, so that nothing in it
                // ("##" for one) is read as a label's mark.
                const std::string text = Cp1252ToUtf8(lines_[i]);
                const bool chosen = static_cast<int>(i) == selected_;
                const ImVec2 at = ImGui::GetCursorPos();
                const float width = std::max(1.0f, ImGui::CalcTextSize(text.data(), text.data() + text.size()).x);
                if (ImGui::Selectable("##line", chosen, 0, ImVec2(width, 0.0f))) selected_ = static_cast<int>(i);
                if (chosen && scrollToSelection_) ImGui::SetScrollHereY(1.0f);
                ImGui::SetCursorPos(at);
                ImGui::TextUnformatted(text.data(), text.data() + text.size());
                ImGui::PopID();
            }
            scrollToSelection_ = false;
        }
        ImGui::EndChild();
        ImGui::SetCursorScreenPos(At(origin, 2, 156));
        ImGui::SetNextItemWidth(560);
        ImGui::InputText("##input", input_, sizeof input_);
        ImGui::SetCursorScreenPos(At(origin, 572, 12));
        if (ImGui::Button("Send", ImVec2(70, 25))) send = true;
        ImGui::SetCursorScreenPos(At(origin, 572, 47));
        if (ImGui::Button("Close", ImVec2(70, 25))) close = true;
    }
    ImGui::End();
    if (send) Send();
    if (close) Close();
}
