/*
 * Holds the shared state with its start values and rebuilds each data path when the program folder
 * changes. The paths are separate strings, so assigning ProgramFolder alone would leave them on
 * the old folder.
 */
#include "expr/globals.h"

#include "platform/system/files.h"
#include "platform/system/ini.h"

std::string ProgramFolder = ".";
std::string SettingsFilePath = "./VL.INI";
std::string MapsFolder = "./MAPS";
std::string ModelsFolder = "./MODELS";
std::string SoundsFolder = "./SOUNDS";
std::string MeshesFolder = "./MESHES";
std::string ScenesFolder = "./SCENES";

double FrameDeltaSeconds = 0.0;
int KeyStates[256] = {};
uint8_t QuickParametersChanged = 0;
int32_t RecordingState = 0;

void SetProgramFolder(std::string_view folder) {
    ProgramFolder = ToInternalPath(folder);
    while (ProgramFolder.size() > 1 && ProgramFolder.back() == '/') ProgramFolder.pop_back();
    // An empty folder would turn the joins below into paths from the root, such as "/MAPS".
    if (ProgramFolder.empty()) ProgramFolder.assign(1, '.');
    SettingsFilePath = ProgramFolder + "/VL.INI";
    MapsFolder = ProgramFolder + "/MAPS";
    ModelsFolder = ProgramFolder + "/MODELS";
    SoundsFolder = ProgramFolder + "/SOUNDS";
    MeshesFolder = ProgramFolder + "/MESHES";
    ScenesFolder = ProgramFolder + "/SCENES";
    SetProfileFolder(ProgramFolder);
}
