#pragma once
// View culling of 3D objects: an object whose box, placed in the world, lies wholly on the
// outer side of one plane of the view volume (left, right, top, bottom, behind the near
// plane or beyond the far plane) cannot show and is not drawn. The test is conservative:
// a box that may touch the volume is drawn, and so is an object whose flat shadow (its box
// pressed onto the ground plane y = 0) may touch it. The volume is the device's current
// view and projection, so the zoom window tests against its own camera.
//
// Only the drawing is skipped: an object's keys are evaluated, its parts reported and its
// placement recorded before the test.

#include "platform/math/math3d.h"
#include "platform/render/device.h"

// On by default; off draws every object (for comparing pictures).
extern bool ViewCullingEnabled;

// A box in an object's own axes.
struct LocalBox {
    Vector3 min;
    Vector3 max;
    bool valid = false;  // false: unknown, never culled

    // Grows the box to hold the point.
    void Add(const Vector3& point);
};

// True when the box placed by world (and, with flatShadow, its shadow on y = 0) lies wholly
// outside the device's current view volume. An invalid box or non-finite values are never
// outside.
bool OutsideView(const Device& device, const LocalBox& box, const Matrix& world, bool flatShadow);

// The same test against a given view x projection matrix.
bool BoxOutsideView(const LocalBox& box, const Matrix& world, bool flatShadow, const Matrix& viewProjection);
