#include "app/configure_inputs/configure_inputs_window.h"

#include "app/framework/command_ids.h"
#include "input/interface_config.h"
#include "platform/system/clock.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/ui_shell.h"
#include "platform/ui/ui_text.h"

#include <imgui.h>

#include <array>
#include <cstring>

namespace {

constexpr double kTickSeconds = 0.020;
constexpr const char* kDeviceNames[] = {"Transmitter", "Joystick", "Keyboard", "Microphone"};

// A text field over a std::string with a fixed room.
bool EditText(const char* label, std::string& text, size_t room, float width, ImGuiInputTextFlags flags = 0) {
    std::vector<char> buffer(room + 1, '\0');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), room));
    ImGui::SetNextItemWidth(width);
    if (!ImGui::InputText(label, buffer.data(), buffer.size(), flags)) return false;
    text = buffer.data();
    return true;
}

}  // namespace

int InputConfigDialog::Draw() {
    const float unit = ImGui::GetFontSize();
    ImGui::SetNextItemWidth(unit * 8);
    ImGui::Combo("##device", &typeIndex, kDeviceNames, 4);
    EditText("Channel", channelText, 2, unit * 3, ImGuiInputTextFlags_CharsDecimal);
    EditText("Def.", defaultText, 11, unit * 6);
    EditText("Transit Time", rateText, 11, unit * 6);
    ImGui::Separator();
    TextProgram("Keyboard");
    EditText("Up", upText, 1, unit * 2);
    ImGui::SameLine();
    EditText("Center", centerText, 1, unit * 2);
    ImGui::SameLine();
    EditText("Down", downText, 1, unit * 2);
    ImGui::Checkbox("Auto-Center", &autoCenter);
    if (ImGui::Button("OK", ImVec2(unit * 5, 0))) {
        Apply();
        return DialogOk;
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(unit * 5, 0))) return DialogCancel;
    return DialogOpen;
}

ConfigureInputsWindow::ConfigureInputsWindow(UiShell& ui, Menu& menu, std::function<void()> activateMainWindow)
    : ui_(ui), menu_(menu), activateMainWindow_(std::move(activateMainWindow)) {}

ConfigureInputsWindow::~ConfigureInputsWindow() {
    if (drawer_ >= 0) ui_.RemoveWindowDrawer(drawer_);
}

void ConfigureInputsWindow::Open() {
    if (IsOpen()) return;
    form_ = ConfigureInputsForm();
    pending_ = Action::None;
    lastTick_ = ProgramClockSeconds();
    menu_.SetEnabled(cmd::Calibrate, false);
    drawer_ = ui_.AddWindowDrawer([this] { Draw(); });
}

void ConfigureInputsWindow::Close() {
    if (!IsOpen()) return;
    ui_.RemoveWindowDrawer(drawer_);
    drawer_ = -1;
    form_.EndCalibration();
    menu_.SetEnabled(cmd::Calibrate, true);
}

void ConfigureInputsWindow::Draw() {
    const double now = ProgramClockSeconds();
    if (now - lastTick_ >= kTickSeconds) {
        lastTick_ = now;
        form_.Tick();
    }
    ImGui::SetNextWindowSize(ImVec2(426, 410), ImGuiCond_Appearing);
    bool open = true;
    if (!ImGui::Begin("Configure Inputs", &open, ImGuiWindowFlags_NoCollapse)) {
        ImGui::End();
        return;
    }
    TextProgram("File: " + InterfaceConfigPath);
    EditText("Desc:", form_.description, 255, 340);
    for (int row = 0; row < kStandardChannelCount; ++row) {
        ObjCalcInputVar* channel = ConfigureInputsForm::Channel(row);
        if (!channel) continue;
        ImGui::PushID(row);
        TextProgram(channel->Name());
        ImGui::SameLine(90);
        ImGui::ProgressBar(static_cast<float>(form_.BarPosition(row)) / 100.0f, ImVec2(115, 14), "");
        ImGui::SameLine();
        TextProgram(channel->GetLabel());
        ImGui::SameLine(290);
        bool reversed = form_.Reversed(row);
        if (ImGui::Checkbox("rev", &reversed)) form_.SetReversed(row, reversed);
        ImGui::SameLine();
        if (ImGui::Button("Conf.", ImVec2(50, 0)) && pending_ == Action::None) {
            pending_ = Action::Edit;
            pendingRow_ = row;
        }
        ImGui::PopID();
    }
    const std::array<std::pair<const char*, Action>, 4> buttons = {
        {{"Calibrate", Action::Calibrate}, {"OK", Action::Ok}, {"Cancel", Action::Cancel}, {"SaveAs", Action::SaveAs}}};
    for (const auto& [label, action] : buttons) {
        if (ImGui::Button(label, ImVec2(70, 25)) && pending_ == Action::None) pending_ = action;
        ImGui::SameLine();
    }
    const bool test = ImGui::Button("Test", ImVec2(70, 25));
    ImGui::End();
    // "Test": the main window takes the keyboard again; this window stays open.
    if (test) {
        if (activateMainWindow_)
            activateMainWindow_();
        else
            ImGui::SetWindowFocus(nullptr);
    }
    if (!open && pending_ == Action::None) pending_ = Action::Cancel;
    if (pending_ != Action::None) ui_.Commands().Post(cmd::Calibrate);
}

void ConfigureInputsWindow::RunPending() {
    const Action action = pending_;
    pending_ = Action::None;
    switch (action) {
        case Action::None:
            break;
        case Action::Calibrate:
            form_.BeginCalibration();
            // The window keeps drawing (and sampling) while the box is open.
            ui_.ShowMessage(kCalibrationText, kCalibrationTitle);
            form_.EndCalibration();
            break;
        case Action::Edit:
            if (ObjCalcInputVar* channel = ConfigureInputsForm::Channel(pendingRow_)) {
                InputConfigDialog dialog(*channel);
                ui_.RunModal(dialog);
            }
            break;
        case Action::SaveAs:
            ChooseInterfaceConfigSavePath(ui_);
            break;
        case Action::Ok:
            form_.Save();
            Close();
            break;
        case Action::Cancel:
            Close();
            break;
    }
}
