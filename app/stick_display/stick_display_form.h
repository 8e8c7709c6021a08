#pragma once
// The control stick display's logic without any drawing: the settings of section
// "ControlDisplay" of VL.INI (two stick modes, each with its own channel for each of the four
// stick axes and its own reverse flags), the stick positions computed from the control
// channels once a frame, and where the two markers go. The window (stick_display_window.h)
// draws what this computes.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The four stick axes, in the order of the settings and of the positions.
enum StickAxis : int { LeftX = 0, LeftY = 1, RightX = 2, RightY = 3 };
constexpr int kStickAxisCount = 4;

// One stick mode: the index into ControlChannels shown on each axis, and whether the axis is
// reversed (non-zero as read; written as 1 or 0).
struct StickModeSettings {
    std::array<int32_t, kStickAxisCount> channel{};
    std::array<int32_t, kStickAxisCount> reversed{};
};

// The default reverse flags make the markers move as a transmitter's sticks do with the
// shipped interface configuration, where every channel runs from 0 to 1 as its stick goes
// right or up (throttle: 1 is full; elevator: 1 is pulled back): full throttle shows at the
// top, right roll to the right, a pulled elevator at the bottom.
struct ControlDisplaySettings {
    int32_t mode = 2;  // 1 is mode 1, any other value mode 2
    StickModeSettings mode1{{3, 2, 1, 0}, {0, 0, 0, 1}};
    StickModeSettings mode2{{3, 0, 1, 2}, {0, 1, 0, 0}};

    // The settings of mode m (1, else 2).
    StickModeSettings& Mode(int m) { return m == 1 ? mode1 : mode2; }
    const StickModeSettings& Mode(int m) const { return m == 1 ? mode1 : mode2; }
    // The mode in use.
    const StickModeSettings& Current() const { return Mode(mode); }
};

// The seventeen mode keys of "ControlDisplay" in the settings file, defaults for missing ones.
ControlDisplaySettings ReadControlDisplaySettings(const std::string& settingsPath);
// Writes the seventeen mode keys as "%i", in their order. False when the file cannot be written.
bool WriteControlDisplaySettings(const std::string& settingsPath, const ControlDisplaySettings& settings);

// Stick positions 0..72 on each axis (LeftX, LeftY, RightX, RightY).
using StickPositions = std::array<int32_t, kStickAxisCount>;

// A point in the window's client area, pixels.
struct StickPoint {
    int x = 0;
    int y = 0;
    bool operator==(const StickPoint&) const = default;
};

// Geometry of the display, pixels of the client area.
namespace stick_geometry {
constexpr int kMarkerRadius = 8;
constexpr int kTravel = 72;
constexpr StickPoint kLeftBox{14, 14};
constexpr StickPoint kRightBox{118, 14};
constexpr int kBoxSize = kTravel + 2 * kMarkerRadius;  // 88
constexpr int kClientWidth = 210;
constexpr int kClientHeight = 180;
}  // namespace stick_geometry

// The screen readouts (speed, height) at the top left of the picture, just below the menu
// bar: the stick display keeps off them.
constexpr int kReadoutsWidth = 320;
constexpr int kReadoutsHeight = 40;
// Room the window takes besides its client area (its frame and title), at most.
constexpr int kStickWindowFrameWidth = 4;
constexpr int kStickWindowFrameHeight = 30;

// Where the window opens: at its stored position, but never over the menu bar (a window
// stored above the bar's lower edge opens just below it) nor over the readouts below it.
// A window that would cover the readouts opens at the top right of the main window
// (displayWidth wide) instead, or below the readouts when the main window is too narrow.
StickPoint StickDisplayPlacement(StickPoint stored, float menuBarHeight, int displayWidth);

// The centres of the left and right markers for the positions.
std::array<StickPoint, 2> MarkerCentres(const StickPositions& positions);

// A value 0..1 as a position: value x 72 truncated towards zero, kept in 0..72 (NaN: 0).
int32_t StickPositionOf(double value);

// What an update reads and tells beyond the channels: the other player whose sticks are
// shown instead of the own, and the multiplayer client the own sticks go to.
class StickDisplayPeers {
public:
    virtual ~StickDisplayPeers() = default;
    // True while the view follows another player.
    virtual bool Following() const = 0;
    // Replaces the positions by the followed player's.
    virtual void FollowedSticks(StickPositions& positions) = 0;
    // Hands the own positions to the client (which decides whether to send them).
    virtual void SendInputState(const StickPositions& positions) = 0;
};

class StickDisplayForm {
public:
    // Reads the settings (at each opening); the markers start at position 0.
    void Load(const std::string& settingsPath);
    // Writes the mode keys (at closing).
    bool Save(const std::string& settingsPath) const { return WriteControlDisplaySettings(settingsPath, settings_); }

    // The per-frame update. channelValue reads a control channel by index (0..11; any other
    // index reads 0). With showAux1AsThrottle set (and no playback running), the axes assigned
    // to "_Throttle" (0) show "_Aux1" (5) for this update, and afterwards every assignment of 5
    // becomes 0. Returns the positions shown.
    const StickPositions& Update(const std::function<double(int)>& channelValue, bool showAux1AsThrottle,
                                 bool playback, StickDisplayPeers* peers);

    // The radio buttons.
    void SetMode(int mode) { settings_.mode = mode; }
    int ShownMode() const { return settings_.mode == 1 ? 1 : 2; }
    // A check box of a mode page: toggles that mode's reverse flag of the axis at once.
    void ToggleReversed(int mode, int axis);

    const ControlDisplaySettings& Settings() const { return settings_; }
    ControlDisplaySettings& Settings() { return settings_; }
    const StickPositions& Positions() const { return positions_; }
    std::array<StickPoint, 2> Markers() const { return MarkerCentres(positions_); }

private:
    ControlDisplaySettings settings_;
    StickPositions positions_{};
};
