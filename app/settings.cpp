/*
 * Moves the program's settings between the INI file and global variables. Reading and writing walk
 * one table whose entries point at those globals, so no values are held here in between.
 * ReadSettings fills the globals and then corrects the window placement as a whole; WriteSettings
 * first makes sure an existing file can be read, then hands over all values in one batch and tells
 * the user when saving fails. ApplyCommandLine is separate and only sets start-up flags.
 */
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
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Bounds the window's width and height from above and its position from below, as a negative
// value.
constexpr int32_t kPlacementLimit = 16384;

// One table of VL.INI's keys, in file order: every key marked read is read at start
// (with its default) and every key is written back at exit, so a key cannot be read and
// then dropped. A switch reads any non-zero value as 1 and is written as 0 or 1.
struct SettingsKey {
    const char* section;
    const char* key;
    // Exactly one of text, flag and number is set, and it decides the key's type. KeyValue relies
    // on this: with the first two null it dereferences number unchecked.
    std::string* text = nullptr;
    uint8_t* flag = nullptr;
    int32_t* number = nullptr;
    const char* textDefault = "";
    int32_t numberDefault = 0;
    bool readAtStart = true;
};

SettingsKey Text(const char* section, const char* key, std::string& value, const char* defaultValue) {
    return {section, key, &value, nullptr, nullptr, defaultValue};
}
SettingsKey Switch(const char* section, const char* key, uint8_t& value, int32_t defaultValue) {
    // The empty string only fills the textDefault place, so that the default lands in
    // numberDefault.
    return {section, key, nullptr, &value, nullptr, "", defaultValue};
}
SettingsKey Number(const char* section, const char* key, int32_t& value, int32_t defaultValue) {
    return {section, key, nullptr, nullptr, &value, "", defaultValue};
}
// A key that another part reads (the one-time set-up) but that is written here at exit.
SettingsKey WrittenOnly(SettingsKey key) {
    // The parameter is a copy, so the changed entry has to be returned to take effect.
    key.readAtStart = false;
    return key;
}

const std::vector<SettingsKey>& SettingsTable() {
    // Built on the first call and kept, so the returned reference stays valid. It stores
    // addresses, not values: a later write sees whatever the globals hold at that moment.
    static const std::vector<SettingsKey> table = {
        Text("Main", "SourceEditor", SourceEditorCommand, "notepad"),
        Switch("Main", "ShowControlPanelOnStart", ShowControlPanelAtStart, 1),
        Switch("Main", "ShowHintsOnStart", ShowHintsAtStart, 1),
        WrittenOnly(Text("Main", "InterfaceComm", InterfacePortName, "")),
        Number("MainScreen", "PositionX", WindowPlacement.PositionX, 0),
        Number("MainScreen", "PositionY", WindowPlacement.PositionY, 0),
        Number("MainScreen", "Width", WindowPlacement.Width, 640),
        Number("MainScreen", "Height", WindowPlacement.Height, 480),
        Switch("MainScreen", "IsMaximized", WindowPlacement.IsMaximized, 0),
        Number("ControlDisplay", "PositionX", ControlDisplayPosition.x, 0),
        Number("ControlDisplay", "PositionY", ControlDisplayPosition.y, 0),
        Switch("Graphics", "HighLights", HighLights, 1),
        Switch("Graphics", "Reflections", Reflections, 1),
        Switch("Graphics", "Transparency", Transparency, 1),
        Switch("Graphics", "LowDetail", LowDetail, 0),
        Switch("Graphics", "Shadows", Shadows, 1),
        Number("Graphics", "SurfaceRenderingMode", RenderMode, 4),
        Number("Physics", "Mode", PhysicsAccuracy, 2),
        Number("View", "Mode", ViewMode, 1),
        Switch("Physics", "Collisions", CollisionsEnabled, 1),
        Switch("Effects", "Volantis", AutoOrbitEnabled, 1),
        Switch("Effects", "Crash", CrashExamination, 1),
        Switch("MicInput", "MicRecConfDis", MicRecConfDisabled, 0),
        Switch("MicInput", "MicRecALADis", MicRecALADisabled, 0),
    };
    return table;
}

void ReadKey(const SettingsKey& key) {
    if (key.text) *key.text = ReadProfileString(SettingsFilePath, key.section, key.key, key.textDefault);
    // A stored 5 becomes 1 here and is therefore written back as 1.
    if (key.flag) *key.flag = ReadProfileInt(SettingsFilePath, key.section, key.key, key.numberDefault) != 0 ? 1 : 0;
    if (key.number) *key.number = ReadProfileInt(SettingsFilePath, key.section, key.key, key.numberDefault);
}

std::string KeyValue(const SettingsKey& key) {
    if (key.text) return *key.text;
    if (key.flag) return *key.flag != 0 ? "1" : "0";
    return std::to_string(*key.number);
}

// True when the settings file is missing or can be read whole; otherwise why not.
bool SettingsFileReadable(std::string& reason) {
    struct stat info {};
    if (::stat(SettingsFilePath.c_str(), &info) != 0) return true;  // a new file is made
    // Tested before opening, because opening something like a named pipe for reading could block.
    if (!S_ISREG(info.st_mode)) {
        reason = "it is not a regular file";
        return false;
    }
    const int fd = ::open(SettingsFilePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since later calls may change errno.
        const int error = errno;
        // A result of 1 or less is taken as no usable text, and a fixed phrase replaces it.
        if (SystemErrorText(error, reason) <= 1) reason = "it cannot be opened";
        return false;
    }
    ::close(fd);
    std::string text;
    // Opening alone does not show that the contents can be read, so the file is read once in full
    // and the text discarded.
    if (!ReadWholeFile(SettingsFilePath, text)) {
        reason = "it is too large or cannot be read whole";
        return false;
    }
    return true;
}

}  // namespace

// Returns true when the placement was replaced. One bad value resets all four, so no mixture of
// old and default numbers remains; IsMaximized is not touched. A PositionX of 640 passes and 641
// resets; a Width of 639 resets; a PositionY of -16384 passes and -16385 resets.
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

std::vector<SettingsKeyName> SettingsKeyNames() {
    std::vector<SettingsKeyName> names;
    for (const SettingsKey& key : SettingsTable()) names.push_back({key.section, key.key, key.readAtStart});
    return names;
}

void ReadSettings() {
    for (const SettingsKey& key : SettingsTable())
        if (key.readAtStart) ReadKey(key);
    // Runs after the loop because the rule judges position and size together.
    ApplyPlacementRule(WindowPlacement);
}

bool WriteSettings() {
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
    writes.reserve(SettingsTable().size());
    // Keys not read at start are included, so the global behind InterfaceComm must already hold
    // its value by now, or the stored one is overwritten.
    for (const SettingsKey& key : SettingsTable()) writes.push_back({key.section, key.key, KeyValue(key)});
    // Cleared so that a failure which sets no errno is not explained by an older error; zero then
    // selects the general phrase below.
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
    // Only the token's first letter counts: "/l", "//L" and "launch" all start quickly without the
    // splash, while "/x/l" does not, because x comes first.
    if (first == 'l' || first == 'L') {
        ShowSplash = 0;
        QuickStartRequested = 1;
    }
}
