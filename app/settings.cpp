#include "app/settings.h"

#include "expr/globals.h"
#include "input/serial_transmitter.h"
#include "model/globals.h"
#include "expr/error_report.h"
#include "platform/system/files.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "scene/globals.h"

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kPlacementLimit = 16384;

uint8_t ReadSwitch(const char* section, const char* key, int32_t defaultValue) {
    return ReadProfileInt(SettingsFilePath, section, key, defaultValue) != 0 ? 1 : 0;
}

int32_t ReadNumber(const char* section, const char* key, int32_t defaultValue) {
    return ReadProfileInt(SettingsFilePath, section, key, defaultValue);
}

// True when the settings file is missing or can be read whole; otherwise why not.
bool SettingsFileReadable(std::string& reason) {
    struct stat info {};
    if (::stat(SettingsFilePath.c_str(), &info) != 0) return true;  // a new file is made
    if (!S_ISREG(info.st_mode)) {
        reason = "it is not a regular file";
        return false;
    }
    const int fd = ::open(SettingsFilePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (SystemErrorText(error, reason) <= 1) reason = "it cannot be opened";
        return false;
    }
    ::close(fd);
    std::string text;
    if (!ReadWholeFile(SettingsFilePath, text)) {
        reason = "it is too large or cannot be read whole";
        return false;
    }
    return true;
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
    // A settings file that exists but cannot be read is never replaced: whatever it holds
    // would be lost.
    std::string reason;
    if (!SettingsFileReadable(reason)) {
        ShowMessageBox("The settings file \"" + SettingsFilePath + "\" cannot be read (" + reason +
                           "), so it is left as it is: the settings of this session are not saved.",
                       "Settings");
        return false;
    }
    std::vector<ProfileWrite> writes;
    writes.reserve(std::size(keys));
    for (const Key& key : keys) writes.push_back({key.section, key.key, key.value});
    errno = 0;
    if (WriteProfileStrings(SettingsFilePath, writes, kSettingsFileMode)) return true;
    const int error = errno;
    std::string why;
    if (error == 0 || SystemErrorText(error, why) <= 1) why = "it cannot be replaced";
    ShowMessageBox("The settings cannot be written to \"" + SettingsFilePath + "\": " + why +
                       ".\nThe file is left as it was.",
                   "Settings");
    return false;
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
