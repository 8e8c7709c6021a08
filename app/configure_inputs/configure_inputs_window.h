#pragma once
// The "Configure Inputs" tool window drawn with the user interface. Its buttons that need a
// modal dialog (calibration box, channel dialog, "SaveAs") are run outside the UI frame:
// the window posts the Configure Inputs command, and the command runs the pending action
// while the window is open.

#include "app/configure_inputs/configure_inputs.h"

#include <functional>

class Menu;

// The window's size and the places of its controls in its client area (below the title
// bar), in pixels.
constexpr int kConfigureInputsWidth = 426;
constexpr int kConfigureInputsHeight = 410;
constexpr int kConfigureInputsButtonY = 332;
enum class ConfigureInputsButton { Calibrate, Ok, Cancel, SaveAs, Test };
constexpr int ConfigureInputsButtonX(ConfigureInputsButton button) { return 13 + 80 * static_cast<int>(button); }
constexpr int ConfigureInputsRowY(int row) { return 75 + 20 * row; }

class ConfigureInputsWindow {
public:
    ConfigureInputsWindow(UiShell& ui, Menu& menu, std::function<void()> activateMainWindow);
    ~ConfigureInputsWindow();
    ConfigureInputsWindow(const ConfigureInputsWindow&) = delete;
    ConfigureInputsWindow& operator=(const ConfigureInputsWindow&) = delete;

    bool IsOpen() const { return drawer_ >= 0; }
    // Opens the window (the command greyed while it is open).
    void Open();
    // The action a button asked for, outside the UI frame.
    void RunPending();
    // Another interface configuration was chosen: the open window shows its description.
    void ConfigurationChanged();
    void Close();

private:
    enum class Action { None, Calibrate, Edit, SaveAs, Ok, Cancel };
    void Draw();

    UiShell& ui_;
    Menu& menu_;
    std::function<void()> activateMainWindow_;
    ConfigureInputsForm form_;
    int drawer_ = -1;
    double lastTick_ = 0.0;
    Action pending_ = Action::None;
    int pendingRow_ = 0;
};
