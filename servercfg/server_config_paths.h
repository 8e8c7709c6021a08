#pragma once
// Where the configuration tool keeps its files: its program folder (the folder of the
// program file, or the one given on the command line) with "VLMP.INI" and "server.ctl" in
// it, and beneath it the data folders in which chosen files are looked up.

#include <string>

struct ServerConfigPaths {
    std::string programFolder;  // without a trailing "/"
    std::string settingsPath;   // programFolder + "/VLMP.INI"
    std::string listPath;       // programFolder + "/server.ctl"
};

// Makes folder the program folder of the data-file locator (its data folders SCENES, MAPS,
// MODELS, SOUNDS and MESHES beneath it) and returns the tool's paths in it.
ServerConfigPaths UseProgramFolder(const std::string& folder);
