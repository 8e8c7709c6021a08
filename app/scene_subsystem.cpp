#include "app/scene_adapter.h"
#include "app/scene_port.h"

// The scene the program runs with: the real scene behind the adapter.
std::unique_ptr<SceneSubsystem> MakeSceneSubsystem() { return std::make_unique<RealSceneSubsystem>(); }
