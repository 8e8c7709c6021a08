/*
 * Keeps one shared 32-bit state and returns bits 16 to 30 per draw.
 */
#include "expr/expression_random.h"

namespace {
uint32_t state = 1;
}

void SeedExpressionRandom(uint32_t seed) { state = seed; }

int32_t NextExpressionRandom() {
    state = state * 1103515245u + 12345u;
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}
