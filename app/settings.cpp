#include "app/settings.h"

#include "expr/globals.h"
#include "input/serial_transmitter.h"
#include "model/globals.h"
#include "platform/system/ini.h"
#include "scene/globals.h"

#include <string>

namespace {

constexpr int32_t kPlacementLimit = 16384;

uint8_t ReadSwitch(const char* section, const char* key, int32_t defaultValue) {
    return ReadProfileInt(SettingsFilePath, section, key, defaultValue) != 0 ? 1 : 0;
}

int32_t ReadNumber(const char* section, const char* key, int32_t defaultValue) {
    return ReadProfileInt(SettingsFilePath, section, key, defaultValue);
}

}  // namespace

bool ApplyPlacementRule(WindowPlacementSettings& placement) {
    bool outside = placement.PositionX > 640 || placement.PositionY > 480 || placement.Width < 640 ||
                   placement.Height < 480;
    bool unreasonable = placement.Width > kPlacementLimit || placement.Height > kPlacementLimit ||
                        placement.PositionX < -kPlacementLimit || placement.PositionY < -kPlacementLimit;
    if (!outside && !unreasonable) return false;
    placement.PositionX = 0;
    placement.PositionY = 0;
    placement.Width = 640;
    placement.Height = 480;
    return true;
}

void ReadSettings() {
    SourceEditorCommand = ReadProfileString(SettingsFilePath, "Main", "SourceEditor", "notepad");
    ShowControlPanelAtStart = ReadSwitch("Main", "ShowControlPanelOnStart", 1);
    ShowHintsAtStart = ReadSwitch("Main", "ShowHintsOnStart", 1);

    WindowPlacement.PositionX = ReadNumber("MainScreen", "PositionX", 0);
    WindowPlacement.PositionY = ReadNumber("MainScreen", "PositionY", 0);
    WindowPlacement.Width = ReadNumber("MainScreen", "Width", 640);
    WindowPlacement.Height = ReadNumber("MainScreen", "Height", 480);
    WindowPlacement.IsMaximized = ReadSwitch("MainScreen", "IsMaximized", 0);
    ApplyPlacementRule(WindowPlacement);

    ControlDisplayPosition.x = ReadNumber("ControlDisplay", "PositionX", 0);
    ControlDisplayPosition.y = ReadNumber("ControlDisplay", "PositionY", 0);

    HighLights = ReadSwitch("Graphics", "HighLights", 1);
    Reflections = ReadSwitch("Graphics", "Reflections", 1);
    Transparency = ReadSwitch("Graphics", "Transparency", 1);
    LowDetail = ReadSwitch("Graphics", "LowDetail", 0);
    Shadows = ReadSwitch("Graphics", "Shadows", 1);
    RenderMode = ReadNumber("Graphics", "SurfaceRenderingMode", 4);
    PhysicsAccuracy = ReadNumber("Physics", "Mode", 2);
    ViewMode = ReadNumber("View", "Mode", 1);
    CollisionsEnabled = ReadSwitch("Physics", "Collisions", 1);
    AutoOrbitEnabled = ReadSwitch("Effects", "Volantis", 1);
    CrashExamination = ReadSwitch("Effects", "Crash", 1);
    MicRecConfDisabled = ReadSwitch("MicInput", "MicRecConfDis", 0);
    MicRecALADisabled = ReadSwitch("MicInput", "MicRecALADis", 0);
}

bool WriteSettings() {
    struct Key {
        const char* section;
        const char* key;
        std::string value;
    };
    auto number = [](int32_t value) { return std::to_string(value); };
    auto flag = [](int32_t value) { return std::string(value != 0 ? "1" : "0"); };
    const Key keys[] = {
        {"Main", "SourceEditor", SourceEditorCommand},
        {"Main", "ShowControlPanelOnStart", flag(ShowControlPanelAtStart)},
        {"Main", "ShowHintsOnStart", flag(ShowHintsAtStart)},
        {"Main", "InterfaceComm", InterfacePortName},
        {"MainScreen", "PositionX", number(WindowPlacement.PositionX)},
        {"MainScreen", "PositionY", number(WindowPlacement.PositionY)},
        {"MainScreen", "Width", number(WindowPlacement.Width)},
        {"MainScreen", "Height", number(WindowPlacement.Height)},
        {"MainScreen", "IsMaximized", flag(WindowPlacement.IsMaximized)},
        {"ControlDisplay", "PositionX", number(ControlDisplayPosition.x)},
        {"ControlDisplay", "PositionY", number(ControlDisplayPosition.y)},
        {"Graphics", "HighLights", flag(HighLights)},
        {"Graphics", "Reflections", flag(Reflections)},
        {"Graphics", "Transparency", flag(Transparency)},
        {"Graphics", "LowDetail", flag(LowDetail)},
        {"Graphics", "Shadows", flag(Shadows)},
        {"Graphics", "SurfaceRenderingMode", number(RenderMode)},
        {"Physics", "Mode", number(PhysicsAccuracy)},
        {"View", "Mode", number(ViewMode)},
        {"Physics", "Collisions", flag(CollisionsEnabled)},
        {"Effects", "Volantis", flag(AutoOrbitEnabled)},
        {"Effects", "Crash", flag(CrashExamination)},
        {"MicInput", "MicRecConfDis", flag(MicRecConfDisabled)},
        {"MicInput", "MicRecALADis", flag(MicRecALADisabled)},
    };
    bool all = true;
    for (const Key& key : keys)
        all = WriteProfileString(SettingsFilePath, key.section, key.key, key.value, kSettingsFileMode) && all;
    return all;
}

void ApplyCommandLine(std::string_view commandLine) {
    // The first token: leading separators are skipped, the token ends at the next one.
    size_t start = commandLine.find_first_not_of('/');
    if (start == std::string_view::npos) return;
    char first = commandLine[start];
    if (first == 'l' || first == 'L') {
        ShowSplash = 0;
        QuickStartRequested = 1;
    }
}
