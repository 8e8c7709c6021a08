/*
 * Turns the evaluated arguments of a spawn call into a world-space placement and hands it to the
 * current scene. The cheap refusals come first, so matrices are built only for a spawn that will
 * be requested. Points go through the full world matrix, rotations through the rotation part
 * alone. Each path returns 1.0, so the calling expression can't tell whether anything was created.
 */
#include "expr/spawn.h"

#include "expr/builtins.h"
#include "expr/current_instance.h"

#include <cmath>

SpawnTarget* CurrentSpawnTarget = nullptr;

namespace {

// Truncation toward zero, saturating; NaN gives 0.
int32_t SaturatingTruncate(double value) {
    if (std::isnan(value)) return 0;
    // Converting an out-of-range double to an integer is undefined in C++, so the limits are
    // tested first. 1e12 becomes INT32_MAX, which the slot check then rejects; -0.5 becomes 0, a
    // valid slot.
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Reads a[first] to a[first + 2], so first may be at most 10.
SpawnVector Triple(const double (&a)[kSpawnArgumentCount], int first) {
    return {static_cast<float>(a[first]), static_cast<float>(a[first + 1]), static_cast<float>(a[first + 2])};
}

// v x M for the 4x4 world matrix m, w taken as 1 (and divided out as a coordinate transform does).
SpawnVector TransformCoord(const SpawnVector& v, const float (&m)[4][4]) {
    float x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0];
    float y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1];
    float z = v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2];
    float w = v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + m[3][3];
    // A w of 0 is left alone to avoid dividing by zero. Matrices from WorldMatrix give w = 1 for
    // finite points, so the division is skipped for them.
    if (w != 0.0f && w != 1.0f) {
        x /= w;
        y /= w;
        z /= w;
    }
    return {x, y, z};
}

// Has no translation row: the result depends on the instance's rotation, not on where it stands.
SpawnVector TransformNormal(const SpawnVector& v, const float (&r)[3][3]) {
    return {v.x * r[0][0] + v.y * r[1][0] + v.z * r[2][0], v.x * r[0][1] + v.y * r[1][1] + v.z * r[2][1],
            v.x * r[0][2] + v.y * r[1][2] + v.z * r[2][2]};
}

// Translation(-pivot) x rotation x Translation(position).
void WorldMatrix(const InstancePlacement& p, float (&m)[4][4]) {
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) m[row][col] = p.rotation[row][col];
        m[row][3] = 0.0f;
    }
    for (int col = 0; col < 3; ++col) {
        // Row 3 becomes position - pivot x rotation, which puts the pivot exactly at position.
        // With no rotation, pivot (1,0,0) and position (10,0,0), the row is (9,0,0) and the point
        // (1,0,0) lands on (10,0,0).
        float moved = 0.0f;
        for (int k = 0; k < 3; ++k) moved += -p.pivot[k] * p.rotation[k][col];
        m[3][col] = moved + p.position[col];
    }
    m[3][3] = 1.0f;
}

}  // namespace

double SpawnFromExpression(const double (&a)[kSpawnArgumentCount]) {
    const int32_t slot = SaturatingTruncate(a[0]);
    const SpawnVector point = Triple(a, 1), towards = Triple(a, 4), rotation = Triple(a, 7), spin = Triple(a, 10);
    if (IfBranchSuppressed) return 1.0;
    if (slot < 0 || slot >= kModelSlotCount) return 1.0;
    // The null tests must precede the slot query, and the range test above means the target is
    // asked only about slots 0 to 1023.
    if (!CurrentModelInstance || !CurrentSpawnTarget || !CurrentSpawnTarget->HasModelInSlot(slot)) return 1.0;
    if (!CurrentSpawnTarget->SpawnsMore()) return 1.0;

    const InstancePlacement placement = CurrentModelInstance->Placement();
    float world[4][4];
    WorldMatrix(placement, world);
    const SpawnVector position = TransformCoord(point, world);
    const SpawnVector far = TransformCoord(towards, world);
    // Subtracting the two transformed points cancels the translation, leaving (Q - P) turned by
    // the rotation. Equal points therefore give zero speed.
    const SpawnVector speed{far.x - position.x, far.y - position.y, far.z - position.z};
    CurrentSpawnTarget->SpawnModel(slot, position, speed, TransformNormal(rotation, placement.rotation),
                                   TransformNormal(spin, placement.rotation));
    return 1.0;
}
