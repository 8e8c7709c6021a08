/*
 * Lets the user, or a scripted answer, pick the display, window or full screen, mode and sample
 * count. The constructor copies the table's current choices into an old and a new set, and Draw
 * and Answer change only the new one. Confirm compares the two and writes to the table only on a
 * difference, so cancelling leaves the table as it was. Draw handles one frame and returns
 * DialogOpen until a button or Escape ends the dialog.
 */
#include "app/framework/select_device_dialog.h"

#include "platform/system/text.h"
#include "platform/ui/ui_text.h"

#include <imgui.h>

#include <algorithm>

// A 1024 x 768 mode in either 32-bit format gives "1024 x 768 x 32", so a label need not be
// unique.
std::string ModeLabel(const DeviceMode& mode) {
    return std::to_string(mode.width) + " x " + std::to_string(mode.height) + " x " +
           std::to_string(FormatBits(mode.format));
}

// A limit of 4 gives 0, 2, 3, 4; a limit of 0 or 1 gives 0 alone. As 0 is always present, it can
// serve as the fallback.
std::vector<int> MultisampleChoices(int maxSamples) {
    std::vector<int> choices {0};
    for (int samples = 2; samples <= std::min(maxSamples, 16); ++samples) choices.push_back(samples);
    return choices;
}

namespace {

std::string SamplesLabel(int samples) { return samples == 0 ? "none" : std::to_string(samples) + " samples"; }

}  // namespace

SelectDeviceDialog::SelectDeviceDialog(AdapterTable& table, int maxSamples)
    : table_(table), samples_(MultisampleChoices(maxSamples)) {
    // The table must hold at least one adapter, and current must index it.
    oldAdapter_ = newAdapter_ = table_.current;
    const Adapter& adapter = table_.adapters[table_.current];
    oldMode_ = newMode_ = adapter.currentMode;
    oldWindowed_ = newWindowed_ = adapter.windowed;
    oldSamples_ = newSamples_ = adapter.multisampleType;
}

void SelectDeviceDialog::SelectAdapter(size_t adapter) {
    if (adapter >= table_.adapters.size()) return;
    newAdapter_ = adapter;
    // A mode index belongs to one adapter's list, so it is taken anew with the adapter. The sample
    // count carries over.
    newMode_ = table_.adapters[adapter].currentMode;
    newWindowed_ = table_.adapters[adapter].windowed;
}

int SelectDeviceDialog::Confirm() {
    // Done before the comparison, so an unlisted count is compared as 0. With an old count of 8
    // and a limit of 4, this is a change to 0 and gives DialogOk.
    if (std::find(samples_.begin(), samples_.end(), newSamples_) == samples_.end()) newSamples_ = 0;
    if (newAdapter_ == oldAdapter_ && newMode_ == oldMode_ && newWindowed_ == oldWindowed_ && newSamples_ == oldSamples_)
        return DialogCancel;
    table_.current = newAdapter_;
    Adapter& adapter = table_.adapters[newAdapter_];
    adapter.currentMode = newMode_;
    adapter.windowed = newWindowed_;
    adapter.multisampleType = newSamples_;
    return DialogOk;
}

int SelectDeviceDialog::Draw() {
    float width = ImGui::GetFontSize() * 16.0f;
    const Adapter& adapter = table_.adapters[newAdapter_];

    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("Display", UiLabel(adapter.description).c_str())) {
        for (size_t i = 0; i < table_.adapters.size(); ++i) {
            // The index keeps widget ids apart when two displays have the same label.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(UiLabel(table_.adapters[i].description).c_str(), i == newAdapter_)) SelectAdapter(i);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }

    ImGui::BeginDisabled(!adapter.canRenderWindowed);
    if (ImGui::RadioButton("Use desktop window", newWindowed_)) newWindowed_ = true;
    ImGui::EndDisabled();
    if (ImGui::RadioButton("Fullscreen mode:", !newWindowed_)) newWindowed_ = false;

    ImGui::BeginDisabled(newWindowed_);
    ImGui::SetNextItemWidth(width);
    // Looked up again, since the display list above may have just changed newAdapter_ and
    // newMode_.
    const Adapter& shown = table_.adapters[newAdapter_];
    std::string current = newMode_ < shown.modes.size() ? ModeLabel(shown.modes[newMode_]) : "";
    if (ImGui::BeginCombo("Mode", current.c_str())) {
        for (size_t i = 0; i < shown.modes.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(ModeLabel(shown.modes[i]).c_str(), i == newMode_)) newMode_ = i;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();

    // The starting count comes from the adapter and may not be in the list, so it is corrected
    // before its label is drawn.
    if (std::find(samples_.begin(), samples_.end(), newSamples_) == samples_.end()) newSamples_ = 0;
    ImGui::BeginDisabled(samples_.size() <= 1);
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("Multisample", SamplesLabel(newSamples_).c_str())) {
        for (int samples : samples_) {
            ImGui::PushID(samples);
            if (ImGui::Selectable(SamplesLabel(samples).c_str(), samples == newSamples_)) newSamples_ = samples;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();

    ImGui::Spacing();
    float button = ImGui::GetFontSize() * 6.0f;
    // Confirm still returns DialogCancel here when nothing was changed.
    if (ImGui::Button("OK", ImVec2(button, 0))) return Confirm();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(button, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
        return DialogCancel;
    return DialogOpen;
}

int SelectDeviceDialog::Answer(const ScriptedAnswer& answer) {
    if (answer.result != DialogOk) return DialogCancel;
    // The display comes first because SelectAdapter overwrites the window and mode choices, which
    // the later fields then refine. An absent field keeps the value so far.
    if (const std::string* display = answer.Field("display")) {
        int index = ParseInt(*display);
        if (index < 0 || static_cast<size_t>(index) >= table_.adapters.size()) return DialogCancel;
        SelectAdapter(static_cast<size_t>(index));
    }
    if (const std::string* windowed = answer.Field("windowed")) {
        newWindowed_ = ParseInt(*windowed) != 0;
        if (newWindowed_ && !table_.adapters[newAdapter_].canRenderWindowed) return DialogCancel;
    }
    if (const std::string* mode = answer.Field("mode")) {
        const std::vector<DeviceMode>& modes = table_.adapters[newAdapter_].modes;
        // The text must match the label exactly, as in "640 x 480 x 32"; of equal labels the first
        // mode wins.
        auto found = std::find_if(modes.begin(), modes.end(), [&](const DeviceMode& m) { return ModeLabel(m) == *mode; });
        if (found == modes.end()) return DialogCancel;
        newMode_ = static_cast<size_t>(found - modes.begin());
    }
    if (const std::string* samples = answer.Field("multisample")) {
        newSamples_ = ParseInt(*samples);
        // An unlisted count cancels here, before Confirm could turn it into 0.
        if (std::find(samples_.begin(), samples_.end(), newSamples_) == samples_.end()) return DialogCancel;
    }
    return Confirm();
}
