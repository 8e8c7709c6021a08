#pragma once
// One deferred draw of a blended grid object (billboard, background, foreground): queued
// while the instances are drawn, sorted by distance and drawn farthest first after both
// passes. An entry owns nothing; its object belongs to a model of the scene.

#include "platform/math/math3d.h"
#include "platform/render/device.h"

#include <cstdint>

class Object3D;

struct RenderEntry {
    RenderEntry() = default;
    RenderEntry(Object3D* target, double distance, const Matrix& instanceMatrix, uint8_t fogOff)
        : Distance(distance), InstanceMatrix(instanceMatrix), FogOff(fogOff), Target(target) {}

    // Places the target again (its keys evaluated now) and draws it.
    void Render(Device& device) const;
    // The order of the render list: farther entries first.
    bool SortsBefore(const RenderEntry& other) const { return Distance > other.Distance; }

    double Distance = 0.0;   // of the object's anchor from the scene's eye when queued
    Matrix InstanceMatrix;   // world matrix of the instance that queued the object
    uint8_t FogOff = 0;      // fog is off while the entry is drawn
    Object3D* Target = nullptr;
};
