/*
 * Starts the scene's hook pointers at null, so the camera step can run before any is installed.
 */
#include "scene/scene_hooks.h"

Listener3D* SoundListener = nullptr;
FollowedPlayerView* PlayerViews = nullptr;
ListenerRecorder* CurrentListenerRecorder = nullptr;
DrawRecorder* CurrentRecording = nullptr;
