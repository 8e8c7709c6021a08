#pragma once
// The settings file VL.INI as a whole: read once at start with a default for every key,
// written back in one go when the main window goes. Integers are written as "%i",
// switches as 0 or 1 (any non-zero value read counts as 1), texts as they stand. A new
// VL.INI is created readable by its owner only (it also holds the join password).
//
// [Main] InterfaceComm is read by the one-time set-up, [Multiplayer] by the join dialog;
// both are written here at shutdown only as far as the shutdown table names them.

#include "app/globals.h"

#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

constexpr mode_t kSettingsFileMode = 0600;

// A key of the settings table, which both ReadSettings and WriteSettings go through.
struct SettingsKeyName {
    std::string section;
    std::string key;
    bool readAtStart = true;  // false: another part reads it, WriteSettings writes it
};
// The keys of the settings table in its order (the order they are written in).
std::vector<SettingsKeyName> SettingsKeyNames();

// Reads every start-up setting from SettingsFilePath in the order of the settings table,
// then applies the placement rule.
void ReadSettings();

// A placement whose corner lies right of 640 or below 480, or that is smaller than 640 x
// 480, becomes 0, 0, 640 x 480 (IsMaximized stays). So does one that no screen can hold
// (larger than 16384 or further left or up than -16384). True when it was replaced.
bool ApplyPlacementRule(WindowPlacementSettings& placement);

// Writes the 24 keys of the shutdown table, in its order, to SettingsFilePath, all in one
// atomic replacement of the file. False when they could not be written: one message names
// the file and the reason, and the file is left as it was. An existing file that cannot be
// read is never replaced.
bool WriteSettings();

// The command line rule: only the first "/"-separated token counts; when it begins with
// "l" or "L", no splash screen is shown and the quick start is requested.
void ApplyCommandLine(std::string_view commandLine);
