#include "app/clear_scene.h"
#include "app/scene_port.h"

// The scene the program runs with. Until the scene is built this is the stand-in that only
// clears to a background colour; the real scene's subsystem is returned here instead.
std::unique_ptr<SceneSubsystem> MakeSceneSubsystem() { return std::make_unique<ClearSceneSubsystem>(); }
