#include "model/frame_matrix.h"

#include "model/inline_math.h"

#include <cmath>

namespace {

constexpr float kZeroBand = 1e-5f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

bool IsZero(float value) { return std::fabs(value) <= kZeroBand; }

}  // namespace

// The yaw is the angle of (u, v) measured from +u towards +v; pitch and roll are its
// negative, written with a different full turn in the last quadrant. a is atan(v / u) in
// double precision; pi and pi/2 are the single-precision constants.
float FrameTurnAngle(FrameTurn turn, float u, float v) {
    const bool yaw = turn == FrameTurn::Yaw;
    if (IsZero(u)) {
        if (IsZero(v)) return 0.0f;
        const float quarter = v > 0.0f ? kHalfPi : -kHalfPi;
        return yaw ? quarter : -quarter;
    }
    if (IsZero(v)) return u > 0.0f ? 0.0f : kPi;
    const double a = std::atan(static_cast<double>(v) / static_cast<double>(u));
    if (u > 0.0f) return static_cast<float>(yaw ? a : -a);
    if (yaw) return static_cast<float>(static_cast<double>(kPi) + a);
    if (v > 0.0f || turn == FrameTurn::Pitch) return static_cast<float>(-static_cast<double>(kPi) - a);
    return static_cast<float>(static_cast<double>(kPi) - a);
}

Matrix BuildFrameMatrix(const Vector3& origin, const Vector3& first, const Vector3& second) {
    using namespace inline_math;
    const Matrix t = Translation(-origin.x, -origin.y, -origin.z);
    Vector3 d1 = TransformCoord(first, t);
    Vector3 d2 = TransformCoord(second, t);

    const Matrix ry = RotationY(FrameTurnAngle(FrameTurn::Yaw, d1.x, d1.z));
    d1 = TransformCoord(d1, ry);
    d2 = TransformCoord(d2, ry);

    const Matrix rz = RotationZ(FrameTurnAngle(FrameTurn::Pitch, d1.x, d1.y));
    d2 = TransformCoord(d2, rz);

    const Matrix rx = RotationX(FrameTurnAngle(FrameTurn::Roll, d2.y, d2.z));

    // Formed from the right: Rz x Rx, then Ry x that, then T x that.
    return Multiply(t, Multiply(ry, Multiply(rz, rx)));
}
