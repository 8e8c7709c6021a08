/*
 * Draws the channel window in each UI frame and carries out what its buttons ask for. Draw updates
 * the form at its tick, shows its values and notes a requested action in pending_, then posts the
 * Calibrate command; RunPending later takes that action and runs it, together with its modal box.
 * The drawer number held in drawer_ doubles as the open state, so Open and Close must keep it, the
 * menu item and the form in step.
 */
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

// The shortest time between two ticks. Draw ticks at most once per frame and doesn't catch up:
// with frames 16 ms apart it ticks at every second frame, 32 ms apart.
constexpr double kTickSeconds = 0.020;
// The order matters: the combo box stores the position in this table as typeIndex, so "Keyboard"
// is 2.
constexpr const char* kDeviceNames[] = {"Transmitter", "Joystick", "Keyboard", "Microphone"};

// A text field over a std::string with a fixed room.
bool EditText(const char* label, std::string& text, size_t room, float width, ImGuiInputTextFlags flags = 0,
              ImGuiInputTextCallback callback = nullptr) {
    // ImGui counts the closing zero in the buffer size, so a room of 2 needs 3 bytes. Text beyond
    // the room is cut in this copy.
    std::vector<char> buffer(room + 1, '\0');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), room));
    ImGui::SetNextItemWidth(width);
    // The string is replaced only when ImGui reports an edit, so drawing the field alone doesn't
    // shorten a text longer than its room.
    if (!ImGui::InputText(label, buffer.data(), buffer.size(), flags, callback)) return false;
    text = buffer.data();
    return true;
}

// Lets only the digits 0 to 9 into a field (ImGui's decimal filter also lets "+-.*/" in).
int DigitsOnly(ImGuiInputTextCallbackData* data) {
    // ImGui drops the character when the callback returns nonzero: '7' gives 0 and stays, '-'
    // gives 1 and is dropped.
    return data->EventChar >= '0' && data->EventChar <= '9' ? 0 : 1;
}

}  // namespace

int InputConfigDialog::Draw() {
    const float unit = ImGui::GetFontSize();
    ImGui::SetNextItemWidth(unit * 8);
    // The 4 is the length of kDeviceNames and must change with it.
    ImGui::Combo("##device", &typeIndex, kDeviceNames, 4);
    // The filter looks at single characters, not at the number, so "99" can be typed although it
    // is above kLastDialogChannel.
    EditText("Channel", channelText, 2, unit * 3, ImGuiInputTextFlags_CallbackCharFilter, DigitsOnly);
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
    // The drawer's function holds this object's address, so it has to go before the object does.
    if (drawer_ >= 0) ui_.RemoveWindowDrawer(drawer_);
}

void ConfigureInputsWindow::Open() {
    // A second opening would add another drawer, lose the number of the first and reset the form.
    if (IsOpen()) return;
    // A new form reads the description afresh and clears the bars and the calibrating state left
    // by an earlier opening.
    form_ = ConfigureInputsForm();
    pending_ = Action::None;
    // Counting from now puts the first tick 20 ms after the opening instead of in whatever frame
    // comes first.
    lastTick_ = ProgramClockSeconds();
    menu_.SetEnabled(cmd::Calibrate, false);
    drawer_ = ui_.AddWindowDrawer([this] { Draw(); });
}

void ConfigureInputsWindow::Close() {
    if (!IsOpen()) return;
    ui_.RemoveWindowDrawer(drawer_);
    drawer_ = -1;
    // Only the end of "Calibrate" marks the channels calibrated.
    form_.StopSampling();
    menu_.SetEnabled(cmd::Calibrate, true);
}

void ConfigureInputsWindow::ConfigurationChanged() {
    // A closed window needs no update, as Open builds a new form that reads the description
    // itself.
    if (IsOpen()) form_.ReadDescription();
}

void ConfigureInputsWindow::Draw() {
    const double now = ProgramClockSeconds();
    if (now - lastTick_ >= kTickSeconds) {
        lastTick_ = now;
        form_.Tick();
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The position is set on appearing, so the user can move the window afterwards; the pivot of
    // 0.5 puts its centre, not its corner, at the middle of the display.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kConfigureInputsWidth, kConfigureInputsHeight), ImGuiCond_Always);
    bool open = true;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoSavedSettings;
    // ImGui wants End even when Begin returns false, and the title bar's close button must still
    // be answered then.
    if (!ImGui::Begin("Configure Inputs", &open, flags)) {
        ImGui::End();
        if (!open && pending_ == Action::None) pending_ = Action::Cancel;
        // This posts again in each frame until RunPending clears pending_; a surplus command finds
        // Action::None and does nothing.
        if (pending_ != Action::None) ui_.Commands().Post(cmd::Calibrate);
        return;
    }
    // The controls at their places in the client area, below the title bar.
    const float top = ImGui::GetFrameHeight();
    auto place = [top](int x, int y) { ImGui::SetCursorPos(ImVec2(static_cast<float>(x), top + static_cast<float>(y))); };
    place(22, 12);
    TextProgram("File: " + InterfaceConfigPath);
    place(12, 33);
    TextProgram("Desc:");
    // A little right of its place, as the label is wider than the platform's own.
    place(50, 30);
    EditText("##desc", form_.description, 255, 332);
    place(297, 57);
    TextProgram("rev");
    place(335, 57);
    TextProgram("Conf.");
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(1, 1));
    for (int row = 0; row < kStandardChannelCount; ++row) {
        ObjCalcInputVar* channel = ConfigureInputsForm::Channel(row);
        // A missing channel leaves a gap, as each place comes from the row number: row 3 is at 75
        // + 60 = 135 with or without its neighbours.
        if (!channel) continue;
        const int y = ConfigureInputsRowY(row);
        // The rows share the labels "##rev" and "##conf"; the row number keeps their ImGui
        // identities apart.
        ImGui::PushID(row);
        place(34, y);
        TextProgram(channel->Name());
        place(104, y);
        // A position of 50 becomes the fraction 0.5. The empty text replaces the percentage ImGui
        // would write on the bar.
        ImGui::ProgressBar(static_cast<float>(form_.BarPosition(row)) / 100.0f, ImVec2(115, 14), "");
        place(229, y);
        TextProgram(channel->GetLabel());
        place(299, y);
        bool reversed = form_.Reversed(row);
        if (ImGui::Checkbox("##rev", &reversed)) form_.SetReversed(row, reversed);
        place(327, y);
        // The first request stands: a click is ignored while another action waits, so pendingRow_
        // can't change under it.
        if (ImGui::Button("##conf", ImVec2(50, 15)) && pending_ == Action::None) {
            pending_ = Action::Edit;
            pendingRow_ = row;
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    struct ButtonLine {
        ConfigureInputsButton button;
        const char* label;
        Action action;
    };
    // "Test" is not in this table because it opens no box and is handled within Draw.
    const std::array<ButtonLine, 4> buttons = {{{ConfigureInputsButton::Calibrate, "Calibrate", Action::Calibrate},
                                                {ConfigureInputsButton::Ok, "OK", Action::Ok},
                                                {ConfigureInputsButton::Cancel, "Cancel", Action::Cancel},
                                                {ConfigureInputsButton::SaveAs, "SaveAs", Action::SaveAs}}};
    for (const ButtonLine& line : buttons) {
        place(ConfigureInputsButtonX(line.button), kConfigureInputsButtonY);
        if (ImGui::Button(line.label, ImVec2(70, 25)) && pending_ == Action::None) pending_ = line.action;
    }
    place(ConfigureInputsButtonX(ConfigureInputsButton::Test), kConfigureInputsButtonY);
    const bool test = ImGui::Button("Test", ImVec2(70, 25));
    ImGui::End();
    // "Test": the main window takes the keyboard again; this window stays open.
    if (test) {
        // Without a callback, passing nullptr takes the focus from all ImGui windows.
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
    // Cleared before the action runs: the window is still drawn while a modal box is open, and
    // Draw would otherwise post the same action again.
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
            // The pointer is looked up anew from the row, as the frame that noted the click has
            // ended.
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
