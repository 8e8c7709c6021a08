#pragma once
// A crowd of trainers in a loaded scene: copies of the flown model standing on the field,
// half of them in front of the pilot (rows farther and farther away, spread across the
// view) and half behind. Used by the drawing benchmark and by the picture tests of view
// culling, so both draw the same crowd.

#include "platform/math/math3d.h"
#include "scene/scene.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Adds count copies of the flown model; the scene's camera (eye and target) must be set.
inline std::vector<const ModelSpawn*> AddTrainerCrowd(Scene& scene, int count) {
    std::vector<const ModelSpawn*> crowd;
    if (!scene.mainModel) return crowd;
    Vector3 forward = scene.target - scene.eye;
    forward.y = 0.0f;
    if (!(Vec3Length(forward) > 1e-3f)) forward = {0.0f, 0.0f, 1.0f};
    forward = Vec3Normalize(forward);
    const Vector3 right = Vec3Cross(Vector3{0.0f, 1.0f, 0.0f}, forward);
    for (int i = 0; i < count; ++i) {
        const bool inFront = i % 2 == 0;
        const int k = i / 2;
        const int row = k / 8, column = k % 8;
        const float distance = 22.0f + static_cast<float>(row) * 6.0f;
        const float across = (static_cast<float>(column) - 3.5f) * distance * 0.07f;
        Vector3 position = scene.eye + forward * (inFront ? distance : -distance) + right * across;
        position.y = 1.5f;
        const Vector3 turn{0.0f, static_cast<float>(i) * 0.7f, 0.0f};
        if (const ModelSpawn* trainer = scene.SpawnModel(scene.mainModel, position, {}, turn, {}, false))
            crowd.push_back(trainer);
    }
    return crowd;
}

// How many of the instances stand with their origin inside the view volume of the given
// view and projection.
inline int InstancesInView(const std::vector<const ModelSpawn*>& instances, const Matrix& view, const Matrix& projection) {
    const Matrix viewProjection = view * projection;
    int inView = 0;
    for (const ModelSpawn* instance : instances) {
        const Vector3& p = instance->position;
        const float x = p.x * viewProjection.m[0][0] + p.y * viewProjection.m[1][0] + p.z * viewProjection.m[2][0] + viewProjection.m[3][0];
        const float y = p.x * viewProjection.m[0][1] + p.y * viewProjection.m[1][1] + p.z * viewProjection.m[2][1] + viewProjection.m[3][1];
        const float z = p.x * viewProjection.m[0][2] + p.y * viewProjection.m[1][2] + p.z * viewProjection.m[2][2] + viewProjection.m[3][2];
        const float w = p.x * viewProjection.m[0][3] + p.y * viewProjection.m[1][3] + p.z * viewProjection.m[2][3] + viewProjection.m[3][3];
        if (w > 0.0f && std::fabs(x) <= w && std::fabs(y) <= w && z >= 0.0f && z <= w) ++inView;
    }
    return inView;
}
