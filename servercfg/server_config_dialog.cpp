/*
 * Draws the server configuration dialog with ImGui and carries out what its buttons ask for. Draw
 * edits the form's fields and returns a result code; RunServerConfigDialog acts on that code,
 * opening a file dialog or saving, and starts the modal run again until it ends with Save or
 * Cancel. Answer drives the same form from a script. The form lives outside the dialog, so typed
 * text survives each restart, and a draw counter lets the picture keeper tell the dialog's frames
 * from others.
 */
#include "servercfg/server_config_dialog.h"

#include "expr/globals.h"
#include "platform/system/files.h"
#include "platform/ui/ui_shell.h"
#include "platform/ui/ui_text.h"
#include "platform/window/screenshot.h"
#include "servercfg/server_config_form.h"

#include <imgui.h>

#include <charconv>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The edit fields take text of any sensible length; Save cuts what it keeps.
constexpr size_t kFieldCharacters = 4096;

// The false turns off key repeat, so a held Enter or Escape counts once.
bool KeyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

// The dialog is laid out in dialog units of its 8-point font, scaled to the UI font (which
// runs wider).
struct DialogUnits {
    ImVec2 origin;        // window position of unit (0, 0)
    ImVec2 screenOrigin;  // the same on the screen
    float x, y;           // pixels per unit

    // Controls placed with SetCursorPos need window positions, while the draw list needs screen
    // positions, hence the two origins.
    ImVec2 At(float left, float top) const { return ImVec2(origin.x + left * x, origin.y + top * y); }
    ImVec2 ScreenAt(float left, float top) const { return ImVec2(screenOrigin.x + left * x, screenOrigin.y + top * y); }
    ImVec2 Size(float width, float height) const { return ImVec2(width * x, height * y); }
};

// A static text, wrapped at its width (0: not wrapped).
void Label(const DialogUnits& units, float left, float top, float width, const char* text) {
    ImGui::SetCursorPos(units.At(left, top));
    // The wrap position is measured inside the window, and a negative one turns wrapping off; zero
    // would wrap at the window's edge.
    ImGui::PushTextWrapPos(width > 0 ? units.At(left + width, top).x : -1.0f);
    TextProgram(text);
    ImGui::PopTextWrapPos();
}

void Field(const DialogUnits& units, float left, float top, float width, const char* id, std::string& value) {
    ImGui::SetCursorPos(units.At(left, top - 1.0f));
    ImGui::SetNextItemWidth(width * units.x);
    InputProgramText(id, value, kFieldCharacters);
}

bool Button(const DialogUnits& units, float left, float top, float width, float height, const char* label) {
    ImGui::SetCursorPos(units.At(left, top));
    return ImGui::Button(label, units.Size(width, height));
}

// The frame's top edge is lowered by half a line, so that it runs through the middle of the
// caption. The draw order matters: the frame, then a filled patch that interrupts it, then the
// caption on top. Nothing here moves the ImGui cursor.
void GroupBox(const DialogUnits& units, float left, float top, float width, float height, const char* label) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float half = ImGui::GetFontSize() * 0.5f;
    ImVec2 min = units.ScreenAt(left, top);
    min.y += half;
    ImVec2 max = units.ScreenAt(left + width, top + height);
    draw->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border));
    std::string text = UiLabel(label);
    ImVec2 textSize = ImGui::CalcTextSize(text.c_str());
    ImVec2 textAt(min.x + units.x * 4.0f, min.y - half);
    draw->AddRectFilled(ImVec2(textAt.x - 2.0f, textAt.y), ImVec2(textAt.x + textSize.x + 2.0f, textAt.y + textSize.y),
                        ImGui::GetColorU32(ImGuiCol_PopupBg));
    draw->AddText(textAt, ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
}

void AircraftList(const DialogUnits& units, ServerConfigForm& form) {
    ImGui::SetCursorPos(units.At(24, 44));
    bool lineClicked = false;
    if (ImGui::BeginListBox("##aircraft", units.Size(164, 70))) {
        const std::vector<std::string>& lines = form.Aircraft();
        // The clipper submits just the lines in view, which keeps a list of thousands quick to
        // draw.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(lines.size()));
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                // The same name may be listed twice, so the line number makes each item's id
                // distinct.
                ImGui::PushID(i);
                std::string label = UiLabel(lines[static_cast<size_t>(i)]);
                // A blank replaces an empty label, since ImGui forms the item's id from the label.
                if (ImGui::Selectable(label.empty() ? " " : label.c_str(), form.ShownSelection() == i)) {
                    form.ClickLine(i);
                    lineClicked = true;
                }
                ImGui::PopID();
            }
        ImGui::EndListBox();
    }
    // A click into the list elsewhere than on a line still notifies the dialog.
    if (!lineClicked && ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) form.NotifyList();
}

// Accepts a whole text of digits with an optional minus: "3" gives 3, while "3x", "+3", "" and a
// number too large for int give nothing.
std::optional<int> LineNumber(const std::string& text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

FileDialogOptions SceneryFileOptions() {
    FileDialogOptions options;
    options.filters = {{"Scene Files", "*.sce"}};
    options.initialFolder = ResolvePathCase(ScenesFolder);
    options.pathMustExist = true;
    options.fileMustExist = true;
    return options;
}

FileDialogOptions AircraftFileOptions() {
    FileDialogOptions options;
    options.filters = {{"Model Files", "*.3dm"}};
    options.initialFolder = ResolvePathCase(ModelsFolder);
    options.pathMustExist = true;
    options.fileMustExist = true;
    return options;
}

ServerConfigDialog::ServerConfigDialog(ServerConfigForm& form, UiShell& ui) : form_(form), ui_(ui) {}

void ServerConfigDialog::Browse() {
    if (std::optional<std::string> chosen = ShowFileDialog(ui_, SceneryFileOptions())) form_.TakeScenery(*chosen);
}

void ServerConfigDialog::Add() {
    if (std::optional<std::string> chosen = ShowFileDialog(ui_, AircraftFileOptions())) form_.AddAircraft(*chosen);
}

int ServerConfigDialog::Draw() {
    ++drawCount_;
    const float font = ImGui::GetFontSize();
    // One font height equals eight vertical units: a 16-pixel font gives 2.24 by 2 pixels per
    // unit, so the full 258 by 218 units take about 578 by 436 pixels.
    DialogUnits units {ImGui::GetCursorPos(), ImGui::GetCursorScreenPos(), font * 0.14f, font * 0.125f};
    int result = DialogOpen;

    Label(units, 19, 15, 0, "Scenery");
    Field(units, 51, 13, 136, "##scenery", form_.scenery);
    if (Button(units, 202, 12, 40, 14, "Browse")) result = kBrowseRequested;

    GroupBox(units, 7, 31, 244, 93, "Aircraft");
    AircraftList(units, form_);
    if (Button(units, 202, 49, 40, 14, "Add")) result = kAddRequested;
    // Delete needs no other dialog and acts at once; the list, already drawn, shows the change in
    // the next frame.
    if (Button(units, 202, 78, 40, 14, "Delete")) form_.DeleteSelected();

    Label(units, 8, 134, 112, "Update Frequency (milliseconds)");
    Field(units, 122, 132, 40, "##frequency", form_.updateFrequency);
    Label(units, 181, 134, 0, "Players");
    Field(units, 211, 132, 40, "##players", form_.players);

    GroupBox(units, 7, 151, 244, 31, "Passwords");
    Label(units, 29, 163, 0, "Flyer");
    Field(units, 54, 161, 64, "##flyer", form_.flyerPassword);
    Label(units, 138, 163, 0, "Spectator");
    Field(units, 176, 161, 64, "##spectator", form_.spectatorPassword);

    // The button stands first in the condition because it must be drawn in every frame; with the
    // key test first, a key press would skip it. Cancel is tested after Save and wins when both
    // come in one frame.
    if (Button(units, 97, 197, 50, 14, "Save") || KeyPressed(ImGuiKey_Enter)) result = DialogOk;
    if (Button(units, 168, 197, 50, 14, "Cancel") || KeyPressed(ImGuiKey_Escape)) result = DialogCancel;
    // The dialog's full size, also below its last control.
    ImGui::SetCursorPos(units.At(258, 218));
    // An item of no size makes this corner count towards the window's content.
    ImGui::Dummy(ImVec2(0, 0));
    // What Save will change of the fields as typed, said before Save is pressed.
    const std::string notes = form_.SaveNotes();
    if (!notes.empty()) Label(units, 8, 214, 244, notes.c_str());
    return result;
}

// Unknown names are passed over, and the values of browse, add and delete are not looked at.
int ServerConfigDialog::Answer(const ScriptedAnswer& answer) {
    for (const auto& [name, value] : answer.fields) {
        if (name == "scenery") {
            form_.scenery = value;
        } else if (name == "frequency") {
            form_.updateFrequency = value;
        } else if (name == "players") {
            form_.players = value;
        } else if (name == "flyer") {
            form_.flyerPassword = value;
        } else if (name == "spectator") {
            form_.spectatorPassword = value;
        } else if (name == "browse") {
            Browse();
        } else if (name == "add") {
            Add();
        } else if (name == "select") {
            // A text that is no line number becomes -1, which clears both selections, so a delete
            // right after it removes nothing.
            form_.ClickLine(LineNumber(value).value_or(-1));
        } else if (name == "delete") {
            form_.DeleteSelected();
        }
    }
    return answer.result == DialogOk ? DialogOk : DialogCancel;
}

namespace {

// Keeps the pictures of the frames that drew the dialog, for as long as the dialog runs.
class DialogPictures {
public:
    DialogPictures(UiShell& ui, const ServerConfigDialog& dialog, RgbaImage* picture)
        : ui_(ui), dialog_(dialog), picture_(picture), alive_(std::make_shared<bool>(true)) {
        if (picture_) Arm();
    }
    ~DialogPictures() { *alive_ = false; }

private:
    // Each capture serves one frame, so the callback arms the next one itself. It may still be
    // pending when this object is gone, so it checks alive before touching a member.
    void Arm() {
        std::weak_ptr<bool> alive = alive_;
        ui_.CaptureNextFrame([this, alive](const RgbaImage& image) {
            if (alive.expired() || !*alive.lock()) return;
            // An unchanged count means the frame came without a new drawing of the dialog: after
            // draw 5 is kept, further frames at count 5 leave the picture alone.
            if (dialog_.DrawCount() != seenDraws_) *picture_ = image;
            seenDraws_ = dialog_.DrawCount();
            Arm();
        });
    }

    UiShell& ui_;
    const ServerConfigDialog& dialog_;
    RgbaImage* picture_;
    long seenDraws_ = 0;
    std::shared_ptr<bool> alive_;
};

// A close request of the window while a file dialog was open ends the tool as Cancel does.
bool CloseRequested(UiShell& ui) {
    if (!ui.IsAttached()) return false;
    std::vector<WindowEvent> events;
    ui.PumpEvents(events, false);
    for (const WindowEvent& event : events)
        if (event.kind == WindowEvent::Kind::CloseRequested || event.kind == WindowEvent::Kind::Destroyed) return true;
    return false;
}

}  // namespace

int RunServerConfigDialog(UiShell& ui, ServerConfigForm& form, RgbaImage* lastPicture) {
    ServerConfigDialog dialog(form, ui);
    // Declared after the dialog and therefore destroyed before it, since its callback reads the
    // dialog's draw count.
    DialogPictures pictures(ui, dialog, lastPicture);
    for (;;) {
        // A break below leaves only the switch, so the loop runs the dialog again with the same
        // form.
        switch (ui.RunModal(dialog)) {
            case kBrowseRequested:
                dialog.Browse();
                if (CloseRequested(ui)) return DialogCancel;
                break;
            case kAddRequested:
                dialog.Add();
                if (CloseRequested(ui)) return DialogCancel;
                break;
            case DialogOk: {
                const SaveOutcome outcome = form.Save();
                if (outcome == SaveOutcome::Saved) return DialogOk;
                SaveMessage message = MessageFor(outcome);
                ui.ShowMessage(message.text, message.title, MessageBoxButtons::Ok, MessageBoxIcon::Error);
                // The dialog stays open with what was typed, to be mended or cancelled.
                if (CloseRequested(ui)) return DialogCancel;
                break;
            }
            default:
                return DialogCancel;
        }
    }
}
