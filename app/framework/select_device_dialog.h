#pragma once
// "Select Device": the display, windowed or full-screen presentation, the full-screen mode
// and the multisample count. OK with nothing changed counts as Cancel; OK with a change
// stores the choice into the adapter table.
//
// Scripted answers may set the fields "display" (index), "windowed" (0 or 1), "mode" (as
// listed, "800 x 600 x 32") and "multisample" (0 for none, else the count).

#include "app/framework/device_table.h"
#include "platform/ui/dialog.h"

#include <string>
#include <vector>

// "%ld x %ld x %ld": width, height and bits of a mode.
std::string ModeLabel(const DeviceMode& mode);
// The multisample counts offered: 0 and 2 up to the largest count the context has (at most 16).
std::vector<int> MultisampleChoices(int maxSamples);

class SelectDeviceDialog final : public Dialog {
public:
    SelectDeviceDialog(AdapterTable& table, int maxSamples);

    std::string Title() const override { return "Select Device"; }
    int Draw() override;
    int Answer(const ScriptedAnswer& answer) override;

private:
    void SelectAdapter(size_t adapter);
    int Confirm();

    AdapterTable& table_;
    std::vector<int> samples_;
    size_t oldAdapter_ = 0, newAdapter_ = 0;
    size_t oldMode_ = 0, newMode_ = 0;
    bool oldWindowed_ = true, newWindowed_ = true;
    int oldSamples_ = 0, newSamples_ = 0;
};
