/*
 * Decides whether drawing an object can be skipped because its box lies wholly beyond one clip
 * plane. OutsideView takes the view and projection from the device and passes their product to
 * BoxOutsideView, which places the eight corners in the world and tests them in clip space.
 * Doubtful input, such as a corner that is not finite, gives false, so the object is drawn.
 */
#include "scene/view_culling.h"

#include <array>
#include <cmath>

bool ViewCullingEnabled = true;

// The first point sets both corners, so their earlier values never widen the box.
void LocalBox::Add(const Vector3& point) {
    if (!valid) {
        min = max = point;
        valid = true;
        return;
    }
    min = Vec3Minimize(min, point);
    max = Vec3Maximize(max, point);
}

namespace {

struct ClipPoint {
    float x, y, z, w;
};

// Left undivided by w, so a point behind the eye, with negative w, is not mirrored into view.
ClipPoint ToClip(const Vector3& p, const Matrix& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2],
            p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3]};
}

bool Finite(const Vector3& p) { return IsFinite(p); }

// True when all eight points lie on the outer side of one of the six clip planes
// (-w <= x <= w, -w <= y <= w, 0 <= z <= w: depth 0 at the near plane).
bool AllOutsideOnePlane(const std::array<Vector3, 8>& corners, const Matrix& viewProjection) {
    // A bit survives only while every corner so far is beyond its plane. Masks 1 and 9 leave 1, so
    // both are beyond the left plane; masks 1 and 2 leave 0, and the box may cross the view.
    uint32_t common = 0x3Fu;
    for (const Vector3& corner : corners) {
        const ClipPoint c = ToClip(corner, viewProjection);
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w)) return false;
        uint32_t outside = 0;
        if (c.x < -c.w) outside |= 1u;
        if (c.x > c.w) outside |= 2u;
        if (c.y < -c.w) outside |= 4u;
        if (c.y > c.w) outside |= 8u;
        if (c.z < 0.0f) outside |= 16u;
        if (c.z > c.w) outside |= 32u;
        common &= outside;
        if (common == 0) return false;
    }
    return true;
}

}  // namespace

bool BoxOutsideView(const LocalBox& box, const Matrix& world, bool flatShadow, const Matrix& viewProjection) {
    // Only boxes placed without a projective part stay boxes with their corners' hull.
    if (!box.valid || world.m[0][3] != 0.0f || world.m[1][3] != 0.0f || world.m[2][3] != 0.0f || world.m[3][3] != 1.0f)
        return false;
    std::array<Vector3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the side per axis: i = 5 takes max x, min y, max z.
        const Vector3 local{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                            (i & 4) ? box.max.z : box.min.z};
        corners[static_cast<size_t>(i)] = Vec3TransformCoord(local, world);
        if (!Finite(corners[static_cast<size_t>(i)])) return false;
    }
    if (!AllOutsideOnePlane(corners, viewProjection)) return false;
    if (!flatShadow) return true;
    // The shadow gets its own test, since it may be visible when the body is not.
    for (Vector3& corner : corners) corner.y = 0.0f;
    return AllOutsideOnePlane(corners, viewProjection);
}

bool OutsideView(const Device& device, const LocalBox& box, const Matrix& world, bool flatShadow) {
    if (!ViewCullingEnabled || !box.valid) return false;
    const Matrix viewProjection =
        device.GetTransform(TransformState::View) * device.GetTransform(TransformState::Projection);
    return BoxOutsideView(box, world, flatShadow, viewProjection);
}
