#include "app/globals.h"

uint8_t SkipNextStep = 0;

std::string SourceEditorCommand = "notepad";
uint8_t ShowControlPanelAtStart = 1;
uint8_t ShowHintsAtStart = 1;
WindowPlacementSettings WindowPlacement;
ControlDisplayPlacement ControlDisplayPosition;
uint8_t MicRecConfDisabled = 0;
uint8_t MicRecALADisabled = 0;
uint8_t ShowSplash = 1;
uint8_t QuickStartRequested = 0;

std::string ReloadScenePath;
std::string ReloadModelPath;
std::string BackgroundTexturePath;

uint8_t OfflineMode = 0;
