/*
 * Resets a material, then gives diffuse and ambient one colour.
 */
#include "platform/render/material.h"

void MakeMaterial(Material& material, float r, float g, float b, float a) {
    material = Material{};
    material.Diffuse = {r, g, b, a};
    material.Ambient = {r, g, b, a};
}
