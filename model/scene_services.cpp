/*
 * Holds the one scene pointer, null until something installs a scene.
 */
#include "model/scene_services.h"

ModelScene* CurrentModelScene = nullptr;
