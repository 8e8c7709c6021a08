#pragma once
// Application-wide state of the application shell itself: settings that only the shell
// reads, the join dialog's choices, the window's placement and the frame-step flags.
// Defaults are those of a missing VL.INI.

#include <cstdint>
#include <string>

extern uint8_t SkipNextStep;  // the next frame step is skipped (after start-up, load, reset)

extern std::string SourceEditorCommand;  // [Main] SourceEditor
extern uint8_t ShowControlPanelAtStart;  // [Main] ShowControlPanelOnStart
extern uint8_t ShowHintsAtStart;         // [Main] ShowHintsOnStart

struct WindowPlacementSettings {
    int32_t PositionX = 0;
    int32_t PositionY = 0;
    int32_t Width = 640;
    int32_t Height = 480;
    uint8_t IsMaximized = 0;
};
extern WindowPlacementSettings WindowPlacement;          // [MainScreen]
extern WindowPlacementSettings PreviousWindowPlacement;  // before the last recorded move
extern int32_t WindowActive;  // the main window has had an activation message

struct ControlDisplayPlacement {
    int32_t x = 0;
    int32_t y = 0;
};
extern ControlDisplayPlacement ControlDisplayPosition;  // [ControlDisplay] PositionX/Y

extern uint8_t MicRecConfDisabled;   // [MicInput] MicRecConfDis
extern uint8_t MicRecALADisabled;    // [MicInput] MicRecALADis
extern uint8_t ShowSplash;           // 1 unless the command line asks otherwise
extern uint8_t QuickStartRequested;  // the command line asked for the quick start
extern std::string StartupCommandLine;  // the command line the program was started with

extern std::string ReloadScenePath;  // scene and model loaded at the end of a playback
extern std::string ReloadModelPath;
extern std::string BackgroundTexturePath;

// The join dialog's choices ([Multiplayer] of VL.INI).
extern std::string JoiningPlayerName;      // at most 8 characters after Join
extern std::string JoiningPlayerPassword;  // at most 8 characters after Join
extern uint8_t JoiningLanGame;             // search the local network, not the address
extern std::string JoiningServerAddress;   // at most 15 characters after Join
extern uint8_t JoinCancelled;              // the program ends before any 3D set-up

extern int32_t OfflineMode;  // 1 while flying against the in-process server
