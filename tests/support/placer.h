#pragma once
// Numbers for placing things at random in a test, from a seed of the test's own: each case
// places the same things on every run and every platform.

#include <cstdint>

class Placer {
public:
    explicit Placer(uint64_t seed) : state_(seed) {}
    // A number from low up to high.
    float Next(float low, float high) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return low + (high - low) * static_cast<float>(state_ >> 40) / static_cast<float>(1 << 24);
    }

private:
    uint64_t state_;
};
