#pragma once
// Application-wide state that the scene's frame step and drawing read. The application
// shell writes it (settings, window size, connection state); tests set it directly.

#include "platform/math/math3d.h"
#include "platform/render/resources.h"
#include "platform/render/viewport.h"
#include "scene/mesh_tables.h"
#include "scene/object3d_registry.h"

#include <cstdint>
#include <string>

class Scene;
class CD3DGlyphFont;

extern Scene* CurrentScene;  // the one loaded scene, or none

// [Graphics] switches: any non-zero setting reads as 1.
extern uint8_t HighLights;
extern uint8_t Reflections;
extern uint8_t Transparency;
extern uint8_t LowDetail;
extern uint8_t Shadows;
extern int32_t RenderMode;  // 1 dots, 2 wireframe, 3 flat, anything else smooth
extern int32_t ViewMode;    // 1 auto zoom, 2 zoom window

// [Effects]: automatic orbit of the ground viewer, crash examination.
extern uint8_t AutoOrbitEnabled;
extern uint8_t CrashExamination;

extern Viewport MainViewport;  // the whole back buffer
extern Viewport ZoomViewport;  // the top-right third
extern int32_t TextAreaHeight; // height within which the status line is placed
extern double ZoomWindowPass;   // 0.0 while the main view is drawn, 1.0 while the zoom window is

// Written by the scene's drawing for each view it draws: the view matrix (also read by the
// mesh drawing for reflections and by playback) and the camera position that billboards
// turn towards.
extern Matrix ViewMatrix;
extern Vector3 CameraPosition;

// The clock of the running recording in seconds; the scene's drawing advances it by
// FrameDeltaSeconds per drawn frame while RecordingState is 1.
extern double RecordingClock;

// The on-screen font that the scene's drawing prints with; null: no text is printed. The
// application owns it and drives its device lifecycle.
extern CD3DGlyphFont* ScreenFont;

extern int32_t ConnectionStatus;  // 0 searching, 1 no server found, 2 connected, 3 joined
// Why the last server refused the connection ("wrong password", ...), empty when none did
// since the last admission: the connection's text on the status line says it too.
extern std::string ConnectionRefusal;
// The seconds from a refusal to the next search when they are fewer than the round the
// connection's text names (a refusal that passes by itself: a full server, a crowded
// address); 0 otherwise. The status line says it after the refusal while no server is found.
extern int32_t ConnectionRetrySeconds;

// The camera of the frame step: 0 armed, 1 crash zoom-in, 2 slow orbit after the zoom,
// 3 manual (a camera key was used).
extern int32_t CameraState;
extern uint8_t AutoOrbitPending;       // slow orbit around the model at rest
// A menu camera command holds its key for ViewKeyPulseFrames + 1 frame steps.
extern uint8_t ViewKeyPulseActive;
extern int32_t ViewKeyPulseFrames;

// The maps folder's BGROUND.BMP, which reflective mesh parts reflect; none when it could not
// be loaded. Loaded and released with the application's device resources.
extern TexturePtr BackgroundTexture;

// The mesh importer's tables: the parts of the last mesh file, and the material and map
// records of every mesh file read since the scene was made.
extern MeshPartTableType MeshPartTable;
extern MaterialTableType MaterialTable;
extern MapTableType MapTable;

// The 3D objects numbered since the last scene load (recording numbers).
extern Object3DRegistryType Object3DRegistry;

// The rest of the camera of the frame step.
extern double OrbitThrottleBaseline;   // throttle when the orbit began; below -1000: not taken
extern Vector3 ListenerLastEye;        // the eye of the previous frame step
extern uint8_t ListenerLastEyeSet;     // ListenerLastEye holds an eye (after the first step)
extern uint8_t FollowParticipant;      // the camera looks at another player (PlayerViews)
extern double SoundRolloffFactor;      // the scene's SoundRolloffFactor, for the listener
