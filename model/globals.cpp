/*
 * Gives the shared flight state its one definition and its start values: collisions on, accuracy
 * mode 2, 120 physics steps per second, and no sound device, sounds or recorder until something
 * sets them.
 */
#include "model/globals.h"

uint8_t SimulationFrozen = 0;
uint8_t CrashLatched = 0;
uint8_t CollisionsEnabled = 1;
int32_t PhysicsAccuracy = 2;
uint8_t LaunchDeferred = 0;
double LaunchThrottleThreshold = 0.0;
uint8_t ShowAux1AsThrottleFlag = 0;
double ZoomActiveDistanceDefault = 15.0;
double PlayerZoomViewDistance = 1.5;
double PlayerZoomActiveDistance = 15.0;
double PhysicsStepLength = 1.0 / 120.0;
std::string StatusText = "Status:Normal";
std::string ScreenDisplayText;
uint8_t ContactWarningPending = 1;
AudioDevice* SoundDeviceObject = nullptr;
int32_t SoundCount = 0;
Sound* SoundTable[kSoundTableSize] = {};
SoundRecorder* CurrentSoundRecorder = nullptr;
