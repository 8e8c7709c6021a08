/*
 * Defines the storage and start values of the state that the scene and the application shell
 * share. The values hold until some other code assigns them.
 */
#include "scene/globals.h"

Scene* CurrentScene = nullptr;

uint8_t HighLights = 1;
uint8_t Reflections = 1;
uint8_t Transparency = 1;
uint8_t LowDetail = 0;
uint8_t Shadows = 1;
// 4 matches no numbered case in SetFillMode, so drawing starts solid with Gouraud shading.
int32_t RenderMode = 4;
int32_t ViewMode = 1;
uint8_t AutoOrbitEnabled = 1;
uint8_t CrashExamination = 1;

Viewport MainViewport;
Viewport ZoomViewport;
int32_t TextAreaHeight = 0;
double ZoomWindowPass = 0.0;
Matrix ViewMatrix = MatrixIdentity();
Vector3 CameraPosition;
double RecordingClock = 0.0;
CD3DGlyphFont* ScreenFont = nullptr;

int32_t ConnectionStatus = 0;
std::string ConnectionRefusal;
int32_t ConnectionRetrySeconds = 0;

int32_t CameraState = 0;
uint8_t AutoOrbitPending = 0;
uint8_t ViewKeyPulseActive = 0;
int32_t ViewKeyPulseFrames = 0;

TexturePtr BackgroundTexture;
MeshPartTableType MeshPartTable;
MaterialTableType MaterialTable;
MapTableType MapTable;
Object3DRegistryType Object3DRegistry;

// Lies below the -1000 limit, so no baseline counts as taken at the start.
double OrbitThrottleBaseline = -1001.0;
Vector3 ListenerLastEye;
uint8_t ListenerLastEyeSet = 0;
uint8_t FollowParticipant = 0;
double SoundRolloffFactor = 1.0;
