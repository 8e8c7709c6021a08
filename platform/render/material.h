#pragma once
// Materials as the 3D objects make them.

#include "platform/render/device_types.h"

// Every member 0, then diffuse and ambient (r, g, b, a); specular, emissive and power
// stay 0.
void MakeMaterial(Material& material, float r, float g, float b, float a);
