#include "model/frame_matrix.h"

#include <cmath>

namespace {

constexpr float kZeroBand = 1e-5f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

bool IsZero(float value) { return std::fabs(value) <= kZeroBand; }

// T x (Ry x (Rz x Rx)) from the sines and cosines of the three turns and the origin, for
// finite numbers: the same value as the three full products, whose remaining terms are
// products with the exact zeros of the turns. Such a term adds nothing to a sum that is
// not zero, and every sum of a full product ends with a +0 term (a +0 entry times a +0 or
// 1 entry), which turns a zero result into +0: the "+ 0.0f" below. Row 3 and column 3 of
// the turns are (0, 0, 0, 1), and stay so in the products.
Matrix TurnedFrame(const Vector3& origin, float cy, float sy, float cz, float sz, float cx, float sx) {
    // Rz x Rx.
    const float p[3][3] = {{cz + 0.0f, sz * cx + 0.0f, sz * sx + 0.0f},
                           {-sz + 0.0f, cz * cx + 0.0f, cz * sx + 0.0f},
                           {0.0f, -sx + 0.0f, cx + 0.0f}};
    // Ry x that; T x that keeps the 3 x 3 block (each entry plus +0).
    Matrix r;
    for (int j = 0; j < 3; ++j) {
        const float x0 = (cy * p[0][j] + -sy * p[2][j]) + 0.0f;
        const float x1 = p[1][j] + 0.0f;
        const float x2 = (sy * p[0][j] + cy * p[2][j]) + 0.0f;
        r.m[0][j] = x0 + 0.0f;
        r.m[1][j] = x1 + 0.0f;
        r.m[2][j] = x2 + 0.0f;
        r.m[3][j] = -origin.x * x0 + -origin.y * x1 + -origin.z * x2 + 0.0f;
    }
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
    r.m[3][3] = 1.0f;
    return r;
}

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
    // The two points carried by each turn, written with the turns' zeros left out: the
    // values are those of the full transforms, only a zero may differ in sign, and the
    // angles do not see the sign of a zero (it counts as zero, and atan is taken only of
    // numbers beyond the zero band). Numbers that are not finite take the full transforms.
    const float d1x = first.x - origin.x, d1y = first.y - origin.y, d1z = first.z - origin.z;
    const float d2x = second.x - origin.x, d2y = second.y - origin.y, d2z = second.z - origin.z;
    if (std::isfinite(d1x) && std::isfinite(d1y) && std::isfinite(d1z) && std::isfinite(d2x) &&
        std::isfinite(d2y) && std::isfinite(d2z)) {
        const float yaw = FrameTurnAngle(FrameTurn::Yaw, d1x, d1z);
        const float cy = std::cos(yaw), sy = std::sin(yaw);
        const float e1x = d1x * cy + d1z * sy;
        const float e2x = d2x * cy + d2z * sy, e2z = d2x * -sy + d2z * cy;
        const float pitch = FrameTurnAngle(FrameTurn::Pitch, e1x, d1y);
        const float cz = std::cos(pitch), sz = std::sin(pitch);
        const float f2y = e2x * sz + d2y * cz;
        const float roll = FrameTurnAngle(FrameTurn::Roll, f2y, e2z);
        const float cx = std::cos(roll), sx = std::sin(roll);
        if (std::isfinite(e1x) && std::isfinite(e2x) && std::isfinite(e2z) && std::isfinite(f2y) &&
            std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z))
            return TurnedFrame(origin, cy, sy, cz, sz, cx, sx);
    }

    const Matrix t = MatrixTranslation(-origin.x, -origin.y, -origin.z);
    Vector3 d1 = Vec3TransformCoord(first, t);
    Vector3 d2 = Vec3TransformCoord(second, t);

    const Matrix ry = MatrixRotationY(FrameTurnAngle(FrameTurn::Yaw, d1.x, d1.z));
    d1 = Vec3TransformCoord(d1, ry);
    d2 = Vec3TransformCoord(d2, ry);

    const Matrix rz = MatrixRotationZ(FrameTurnAngle(FrameTurn::Pitch, d1.x, d1.y));
    d2 = Vec3TransformCoord(d2, rz);

    const Matrix rx = MatrixRotationX(FrameTurnAngle(FrameTurn::Roll, d2.y, d2.z));

    // Formed from the right: Rz x Rx, then Ry x that, then T x that.
    return MatrixMultiply(t, MatrixMultiply(ry, MatrixMultiply(rz, rx)));
}

Vector3 FrameYAxisOutside(const Matrix& frame) {
    const auto& m = frame.m;
    // A frame without translation (as the airflow frame is) whose 3 x 3 block is nearly a
    // rotation: only the cofactors of the inverse's rows 1 and 3 that are not products with
    // the zeros of row 3 and column 3 are formed, each as the general inverse forms it. The
    // terms left out are zeros, which change no sum that is not zero, so the results are
    // the same; results that are zero (their sign could differ), and every other frame,
    // take the general inverse.
    bool plain = m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][0] == 0.0f && m[3][1] == 0.0f &&
                 m[3][2] == 0.0f && m[3][3] == 1.0f;
    for (int i = 0; i < 3 && plain; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(m[i][j]) <= 2.0f)) plain = false;
    if (plain) {
        const double a00 = m[0][0], a01 = m[0][1], a02 = m[0][2];
        const double a10 = m[1][0], a11 = m[1][1], a12 = m[1][2];
        const double a20 = m[2][0], a21 = m[2][1], a22 = m[2][2];
        const double s0 = a00 * a11 - a10 * a01;
        const double s1 = a00 * a12 - a10 * a02;
        const double s3 = a01 * a12 - a11 * a02;
        const double determinant = (s0 * a22 - s1 * a21) + s3 * a20;
        const float narrowed = static_cast<float>(determinant);
        // Within these bounds every element of the general inverse is finite: it succeeds.
        if (narrowed >= 0.5f && narrowed <= 2.0f) {
            const double inv = 1.0 / determinant;
            const float x = static_cast<float>((-a10 * a22 + a12 * a20) * inv);
            const float y = static_cast<float>((a00 * a22 - a02 * a20) * inv);
            const float z = static_cast<float>(-s1 * inv);
            const float w = static_cast<float>(((a20 * s3 - a21 * s1) + a22 * s0) * inv);
            if (x != 0.0f && y != 0.0f && z != 0.0f && w != 0.0f) {
                if (w == 1.0f) return {x, y, z};
                const float scale = 1.0f / w;
                return {x * scale, y * scale, z * scale};
            }
        }
    }
    Matrix inverse;
    if (!MatrixInverse(frame, inverse)) inverse = MatrixTranspose(frame);
    return Vec3TransformCoord(Vector3{0.0f, 1.0f, 0.0f}, inverse);
}
