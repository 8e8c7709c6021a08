/*
 * Turns control channel values into marker positions for two sticks and keeps the settings that
 * assign a channel to each axis. Load fills the settings, Update works out the positions from the
 * mode in use and exchanges them with the peers, and Save writes back whatever the settings hold
 * by then. Positions are whole pixels of marker travel, which MarkerCentres shifts into the two
 * boxes.
 */
#include "app/stick_display/stick_display_form.h"

#include "platform/system/ini.h"

#include <cmath>

namespace {

constexpr char kSection[] = "ControlDisplay";
constexpr const char* kAxisNames[kStickAxisCount] = {"LeftX", "LeftY", "RightX", "RightY"};
constexpr int32_t kThrottle = 0;
constexpr int32_t kAux1 = 5;
constexpr int32_t kChannelCount = 12;  // the standard control channels

// Mode 1, axis 0, reversed gives "M1LeftXRev".
std::string Key(int mode, int axis, bool reversed) {
    return "M" + std::to_string(mode) + kAxisNames[axis] + (reversed ? "Rev" : "");
}

}  // namespace

ControlDisplaySettings ReadControlDisplaySettings(const std::string& settingsPath) {
    ControlDisplaySettings settings;
    // The values the struct starts with serve as the defaults, here and for each axis below.
    settings.mode = ReadProfileInt(settingsPath, kSection, "Mode", settings.mode);
    for (int mode : {1, 2}) {
        StickModeSettings& m = settings.Mode(mode);
        for (int axis = 0; axis < kStickAxisCount; ++axis)
            m.channel[axis] = ReadProfileInt(settingsPath, kSection, Key(mode, axis, false), m.channel[axis]);
        for (int axis = 0; axis < kStickAxisCount; ++axis)
            m.reversed[axis] = ReadProfileInt(settingsPath, kSection, Key(mode, axis, true), m.reversed[axis]);
    }
    return settings;
}

bool WriteControlDisplaySettings(const std::string& settingsPath, const ControlDisplaySettings& settings) {
    std::vector<ProfileWrite> writes{{kSection, "Mode", std::to_string(settings.mode)}};
    for (int mode : {1, 2}) {
        const StickModeSettings& m = settings.Mode(mode);
        for (int axis = 0; axis < kStickAxisCount; ++axis)
            writes.push_back({kSection, Key(mode, axis, false), std::to_string(m.channel[axis])});
        for (int axis = 0; axis < kStickAxisCount; ++axis)
            writes.push_back({kSection, Key(mode, axis, true), m.reversed[axis] != 0 ? "1" : "0"});
    }
    // The settings file keeps a password: a new one is private.
    return WriteProfileStrings(settingsPath, writes, 0600);
}

StickPoint StickDisplayPlacement(StickPoint stored, float menuBarHeight, int displayWidth) {
    using namespace stick_geometry;
    // Rounded up, so a bar 19.2 high keeps 20 pixels free. A height out of range or NaN counts as
    // no bar and never reaches the cast.
    const int below = menuBarHeight > 0.0f && menuBarHeight < 4096.0f ? static_cast<int>(std::ceil(menuBarHeight)) : 0;
    StickPoint at{stored.x, stored.y < below ? below : stored.y};
    const int outerWidth = kClientWidth + kStickWindowFrameWidth;
    // The readouts' upper edge needs no test, because at.y is already at least below.
    const bool coversReadouts = at.x < kReadoutsWidth && at.x + outerWidth > 0 && at.y < below + kReadoutsHeight;
    if (!coversReadouts) return at;
    // The window is 214 wide, so the right-hand place needs a display of at least 534; at 1024 it
    // opens at x 810.
    if (displayWidth - outerWidth >= kReadoutsWidth) return {displayWidth - outerWidth, below};
    return {at.x, below + kReadoutsHeight};
}

std::array<StickPoint, 2> MarkerCentres(const StickPositions& p) {
    using namespace stick_geometry;
    // Position 0 puts the left marker's centre at 22 and position 72 at 94, so the marker just
    // touches the box edges.
    return {StickPoint{p[LeftX] + kMarkerRadius + kLeftBox.x, p[LeftY] + kMarkerRadius + kLeftBox.y},
            StickPoint{p[RightX] + kMarkerRadius + kRightBox.x, p[RightY] + kMarkerRadius + kRightBox.y}};
}

int32_t StickPositionOf(double value) {
    // Compared as a double before the cast, since converting a value too large for the integer is
    // undefined. 0.5 gives 36, 0.999 gives 71, and the full 72 needs 1.
    const double scaled = std::trunc(value * stick_geometry::kTravel);
    if (!(scaled > 0.0)) return 0;  // also NaN
    if (scaled >= stick_geometry::kTravel) return stick_geometry::kTravel;
    return static_cast<int32_t>(scaled);
}

void StickDisplayForm::Load(const std::string& settingsPath) {
    settings_ = ReadControlDisplaySettings(settingsPath);
    positions_ = {};
}

const StickPositions& StickDisplayForm::Update(const std::function<double(int)>& channelValue,
                                               bool showAux1AsThrottle, bool playback, StickDisplayPeers* peers) {
    const bool aux1 = showAux1AsThrottle && !playback;
    // The settings themselves are changed for the length of this call, so the loop at the end has
    // to run before anything saves them.
    if (aux1)
        for (int mode : {1, 2})
            for (int32_t& channel : settings_.Mode(mode).channel)
                if (channel == kThrottle) channel = kAux1;

    const StickModeSettings& mode = settings_.Current();
    for (int axis = 0; axis < kStickAxisCount; ++axis) {
        const int32_t channel = mode.channel[axis];
        // A channel outside the range reads as 0 before the reversal, so a reversed axis then
        // shows 72.
        int32_t p = channel >= 0 && channel < kChannelCount ? StickPositionOf(channelValue(channel)) : 0;
        // Mirrors the position within the travel: 10 becomes 62.
        if (mode.reversed[axis] != 0) p = stick_geometry::kTravel - p;
        positions_[axis] = p;
    }
    if (peers) {
        // While following, the own positions are overwritten and not sent. Otherwise they go out
        // as shown, with the reversal applied.
        if (peers->Following()) {
            peers->FollowedSticks(positions_);
            // They come from the network: kept inside the boxes.
            for (int32_t& p : positions_) p = p < 0 ? 0 : (p > stick_geometry::kTravel ? stick_geometry::kTravel : p);
        } else
            peers->SendInputState(positions_);
    }

    if (aux1)
        for (int m : {1, 2})
            for (int32_t& channel : settings_.Mode(m).channel)
                if (channel == kAux1) channel = kThrottle;
    return positions_;
}

void StickDisplayForm::ToggleReversed(int mode, int axis) {
    // Keeps the index inside the array; the mode needs no such test, as Mode takes any number.
    if (axis < 0 || axis >= kStickAxisCount) return;
    int32_t& flag = settings_.Mode(mode).reversed[axis];
    flag = flag != 0 ? 0 : 1;
}
