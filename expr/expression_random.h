#pragma once
// The generator behind "rnd": uniformly distributed integers 0..32767 from a linear
// congruential sequence of our own, so a run is reproducible from its seed on every
// platform. Seeded once per run by the application; main thread only.

#include <cstdint>

void SeedExpressionRandom(uint32_t seed);
int32_t NextExpressionRandom();
