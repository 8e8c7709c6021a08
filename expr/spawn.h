#pragma once
// What "spawn" needs of the scene: the scene implements SpawnTarget and sets
// CurrentSpawnTarget while it is the current scene (null when there is none).
//
// spawn(m, px,py,pz, qx,qy,qz, ax,ay,az, wx,wy,wz) takes slot m of the scene's model slot
// table and asks the scene for a new instance of that model, placed from the current model
// instance: position P' = P through the instance's world matrix, speed Q' = Q through the
// world matrix minus P', rotation A x R and rotation speed W x R (R the instance's rotation;
// radians, passed on as they are). It returns 1.0 whatever happens. It creates nothing
// while IfBranchSuppressed is set, when m (truncated toward zero) lies outside 0..1023 or
// names an empty slot, or when there is no current instance or no scene.

#include <cstdint>

constexpr int kSpawnArgumentCount = 13;
constexpr int32_t kModelSlotCount = 1024;

struct SpawnVector {
    float x = 0, y = 0, z = 0;
};

class SpawnTarget {
public:
    virtual ~SpawnTarget() = default;
    virtual bool HasModelInSlot(int32_t slot) const = 0;
    // False once the target refuses every further spawn and has said so: a spawn then does
    // nothing, and its placement is not worked out.
    virtual bool SpawnsMore() const { return true; }
    // A new instance, not the flown one, of the model in the slot.
    virtual void SpawnModel(int32_t slot, const SpawnVector& position, const SpawnVector& speed,
                            const SpawnVector& rotation, const SpawnVector& rotationSpeed) = 0;
};

extern SpawnTarget* CurrentSpawnTarget;

// The work of "spawn" once its arguments are read; returns 1.0.
double SpawnFromExpression(const double (&arguments)[kSpawnArgumentCount]);
