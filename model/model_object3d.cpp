/*
 * Defines the shared maker pointer, null until one is installed.
 */
#include "model/model_object3d.h"

Object3DMaker MakeObject3D = nullptr;
