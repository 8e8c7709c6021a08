#pragma once
// Interface configuration files (*.int): INI files with a section "Main" (key "ShortTitle",
// the file's one-line description) and one section per control channel, named like the
// channel ("_Throttle"), with the keys "Type", "ID", "Reversed", "Rate", "Default",
// "KeyUp", "KeyDown", "KeyCenter", "KeyAutoCenter", "CLow" and "CHi"
// (ObjCalcInputVar::Reload and Save).

#include <string>
#include <string_view>

// Path of the current interface configuration file. Main thread only.
extern std::string InterfaceConfigPath;

// The interface configuration that the program folder holds when no other is chosen.
constexpr std::string_view kDefaultInterfaceConfigName = "default.int";

// "ShortTitle" of "Main", "*NoTitle*" when absent.
std::string ReadInterfaceShortTitle(std::string_view path);
// Writes "ShortTitle" of "Main" (at most 255 characters); false when the file cannot be
// written.
bool WriteInterfaceShortTitle(std::string_view path, std::string_view title);
