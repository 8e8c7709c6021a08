#pragma once
// Application-wide state that the expression language and everything above it read.
// The application shell sets it (folders at start-up, keys from window events, the frame
// delta per frame); the defaults here hold until then and in tests.

#include <cstdint>
#include <string>
#include <string_view>

// Program folder and data folders, without a trailing "/". Set once at start-up.
extern std::string ProgramFolder;
extern std::string SettingsFilePath;  // ProgramFolder + "/VL.INI"
extern std::string MapsFolder;
extern std::string ModelsFolder;
extern std::string SoundsFolder;
extern std::string MeshesFolder;
extern std::string ScenesFolder;

// Sets the program folder and everything derived from it, including the folder in which
// bare INI file names live.
void SetProgramFolder(std::string_view folder);

// Seconds since the previous frame step, at most 0.125; not divided by the time factor.
extern double FrameDeltaSeconds;

// Keyboard state by virtual-key code: 0 up, 1 just pressed, 2 held.
extern int KeyStates[256];

// Flight recording: 0 idle, 1 recording, 2 playback (control channels then return the
// recorded values).
extern int32_t RecordingState;

// Set while applied quick-edit values are to be written back into their files.
extern uint8_t QuickParametersChanged;
