#pragma once
// A rectangle of the back buffer and its depth range, as the drawing device takes it.

#include <cstdint>

struct Viewport {
    uint32_t X = 0;
    uint32_t Y = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    float MinZ = 0.0f;
    float MaxZ = 1.0f;
};
