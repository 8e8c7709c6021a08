/*
 * Passes the folder to SetProgramFolder and then builds the paths from the global ProgramFolder
 * rather than from the argument.
 */
#include "servercfg/server_config_paths.h"

#include "expr/globals.h"

ServerConfigPaths UseProgramFolder(const std::string& folder) {
    SetProgramFolder(folder);
    ServerConfigPaths paths;
    paths.programFolder = ProgramFolder;
    paths.settingsPath = ProgramFolder + "/VLMP.INI";
    paths.listPath = ProgramFolder + "/server.ctl";
    return paths;
}
