#pragma once
// The camera of a model's view as the scene keeps it for drawing. A view's expressions may
// give no direction (target on the eye), no up vector, an up vector along the direction,
// or numbers that are not finite; a look-at matrix built from those would not be finite.
// The scene therefore keeps, of each new view camera, only what can be drawn:
// - an eye that is not finite keeps the previous eye;
// - a direction that is zero or not finite keeps the previous direction from the new eye;
// - an up vector that is zero, not finite or parallel to the direction is replaced by the
//   world up (0, 1, 0), or, when the direction is vertical, by the world z axis.

#include "platform/math/math3d.h"

struct SceneViewCamera {
    Vector3 eye;
    Vector3 target{0.0f, 0.0f, 1.0f};
    Vector3 up{0.0f, 1.0f, 0.0f};
};

// The camera to keep after `previous` when a view gives eye, target and up.
SceneViewCamera UsableViewCamera(const SceneViewCamera& previous, const Vector3& eye, const Vector3& target,
                                 const Vector3& up);

// How far a camera with these view and projection matrices must rise for the whole of its
// near plane (depth 0 of the projection) to lie at least `clearance` above the ground
// (y = 0); 0 when it does already, or when the matrices cannot be inverted. Every ray of the
// picture that points down then meets the ground beyond the near plane, where it is drawn:
// a camera whose near plane reaches into the ground clips away the ground just ahead of it
// and shows the background there instead.
float RiseToClearTheGround(const Matrix& view, const Matrix& projection, float clearance);
