#pragma once
// Application-wide flight state that model instances read and write; the scene and the
// application shell set it too. Defaults are those at program start.

#include <cstdint>
#include <string>

// Weight of a mass in N divided by this gives kg; also the gravity of the sub-steps.
constexpr float GravityAcceleration = 9.81f;

extern uint8_t SimulationFrozen;        // set by a crash: local instances keep their pose
extern uint8_t CrashLatched;            // set by a crash, cleared by reset and load
extern uint8_t CollisionsEnabled;       // [Physics] Collisions
extern int32_t PhysicsAccuracy;         // [Physics] Mode: 1 high, 2 medium, 3 low
extern uint8_t LaunchDeferred;          // the flown instance waits for the throttle
extern double LaunchThrottleThreshold;  // the flown model's DeferLaunchUntilThrottleOver
extern uint8_t ShowAux1AsThrottleFlag;  // the flown model's ShowAux1AsThrottle
extern double ZoomActiveDistanceDefault;
extern double PlayerZoomViewDistance;
extern double PlayerZoomActiveDistance;
extern double PhysicsStepLength;        // 1 / the scene's MinimumCalcsPerSecond
extern std::string StatusText;          // the status line; "Status:Normal" after a load
extern std::string ScreenDisplayText;   // the flown model's screen displays, per frame

// The "does not have 4 contacts" message has not been shown yet in this run.
extern uint8_t ContactWarningPending;

// --- sound ------------------------------------------------------------------------------
class AudioDevice;
class Sound;
class SoundRecorder;

constexpr int32_t kSoundTableSize = 32;

// The sound device; null when none could be opened (sounds are then loaded without
// buffers). Set by the application while it holds the device.
extern AudioDevice* SoundDeviceObject;
// Sounds loaded since the current scene was loaded.
extern int32_t SoundCount;
// During playback: the sounds by recorded index (valid below both kSoundTableSize and
// SoundCount).
extern Sound* SoundTable[kSoundTableSize];
// Records each updated sound while RecordingState is 1; null: nothing records sounds.
extern SoundRecorder* CurrentSoundRecorder;
