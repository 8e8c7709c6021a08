/*
 * Turns the eye, target and up of a view into a camera that has a usable direction, and works out
 * how far a camera must rise to keep its near plane off the ground. Nothing is stored here. The
 * previous camera is passed in and supplies whatever the new values lack.
 */
#include "scene/view_camera.h"

#include <cmath>
#include <initializer_list>

namespace {


// Directions shorter than this, or up vectors within this sine of the direction, count as none.
constexpr float kSmallest = 1e-6f;

bool Usable(const Vector3& v) { return IsFinite(v) && Vec3LengthSq(v) > kSmallest * kSmallest; }

}  // namespace

SceneViewCamera UsableViewCamera(const SceneViewCamera& previous, const Vector3& eye, const Vector3& target,
                                 const Vector3& up) {
    SceneViewCamera camera;
    camera.eye = IsFinite(eye) ? eye : previous.eye;

    Vector3 direction = target - camera.eye;
    if (!IsFinite(target) || !Usable(direction)) {
        direction = previous.target - previous.eye;
        if (!Usable(direction)) direction = {0.0f, 0.0f, 1.0f};
    }
    // At eye z = 1e9 floats are 64 apart, so adding a direction of length 1 gives the eye back and
    // the difference is zero.
    camera.target = camera.eye + direction;
    if (!IsFinite(camera.target) || !Usable(camera.target - camera.eye)) {
        // An eye so far out that one more step along the direction is lost in rounding.
        camera.eye = previous.eye;
        camera.target = previous.target;
        direction = camera.target - camera.eye;
    }

    const Vector3 unitDirection = Vec3Normalize(direction);
    // The cross product of two unit vectors is as long as the sine of their angle, so the
    // candidate's own length does not matter.
    auto acrossDirection = [&](const Vector3& candidate) {
        return Usable(candidate) && Vec3Length(Vec3Cross(Vec3Normalize(candidate), unitDirection)) > kSmallest;
    };
    if (acrossDirection(up))
        camera.up = up;
    else if (acrossDirection({0.0f, 1.0f, 0.0f}))
        camera.up = {0.0f, 1.0f, 0.0f};
    else
        camera.up = {0.0f, 0.0f, 1.0f};
    return camera;
}

float RiseToClearTheGround(const Matrix& view, const Matrix& projection, float clearance) {
    Matrix toWorld;
    if (!MatrixInverse(view * projection, toWorld)) return 0.0f;
    float lowest = INFINITY;
    // The near plane's picture is a flat rectangle, so its lowest point is a corner. With
    // clearance 2, a lowest corner at 0.5 gives 1.5, and one at 3 gives 0.
    for (const float x : {-1.0f, 1.0f})
        for (const float y : {-1.0f, 1.0f}) lowest = std::fmin(lowest, Vec3TransformCoord({x, y, 0.0f}, toWorld).y);
    const float rise = clearance - lowest;
    return std::isfinite(rise) && rise > 0.0f ? rise : 0.0f;
}
