/*
 * Gives the shell's shared variables their one definition and starting value. The strings may be
 * constructed during start-up, in an order not fixed across source files, so initialisers
 * elsewhere must not read them.
 */
#include "app/globals.h"

uint8_t SkipNextStep = 0;

std::string SourceEditorCommand = "notepad";
uint8_t ShowControlPanelAtStart = 1;
uint8_t ShowHintsAtStart = 1;
WindowPlacementSettings WindowPlacement;
WindowPlacementSettings PreviousWindowPlacement;
int32_t WindowActive = 0;
ControlDisplayPlacement ControlDisplayPosition;
uint8_t MicRecConfDisabled = 0;
uint8_t MicRecALADisabled = 0;
uint8_t ShowSplash = 1;
uint8_t QuickStartRequested = 0;
std::string StartupCommandLine;

std::string ReloadScenePath;
std::string ReloadModelPath;
std::string BackgroundTexturePath;

std::string JoiningPlayerName;
std::string JoiningPlayerPassword;
uint8_t JoiningLanGame = 0;
std::string JoiningServerAddress;
uint8_t JoinCancelled = 0;

int32_t OfflineMode = 1;
