#pragma once
// Application-wide state of the application shell itself: settings that only the shell
// reads, and the frame-step flags. Defaults are those of a missing VL.INI.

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
extern WindowPlacementSettings WindowPlacement;  // [MainScreen]

struct ControlDisplayPlacement {
    int32_t x = 0;
    int32_t y = 0;
};
extern ControlDisplayPlacement ControlDisplayPosition;  // [ControlDisplay] PositionX/Y

extern uint8_t MicRecConfDisabled;   // [MicInput] MicRecConfDis
extern uint8_t MicRecALADisabled;    // [MicInput] MicRecALADis
extern uint8_t ShowSplash;           // 1 unless the command line asks otherwise
extern uint8_t QuickStartRequested;  // the command line asked for the quick start

extern std::string ReloadScenePath;  // scene and model loaded at the end of a playback
extern std::string ReloadModelPath;
extern std::string BackgroundTexturePath;

extern uint8_t OfflineMode;  // flying against the in-process server
