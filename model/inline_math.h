#pragma once
// The few matrix and vector operations of the physics sub-step, as inline functions: the
// same arithmetic as their namesakes in platform/math (Vec3TransformCoord, MatrixMultiply,
// MatrixRotationX/Y/Z, MatrixTranslation, the vector operators +, - and x scalar, and
// Vec3Length), term for term in the same order and precision, so every result is the same
// to the bit. Written out here the compiler sees the constant entries of the matrices (the
// 0 and 1 of a rotation, the w of a point) and drops the calls; it folds only steps that
// are exact (a product by 1, a sum with -0). A NaN result stays a NaN, though it may carry
// the other operand's sign bit.

#include "platform/math/math3d.h"

#include <cmath>

namespace inline_math {

inline Vector3 Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 Subtract(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 Scale(const Vector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// (x, y, z, 1) x M divided by the resulting w (left undivided when w is 0 or 1).
inline Vector3 TransformCoord(const Vector3& v, const Matrix& m) {
    const float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + 1.0f * m.m[3][0];
    const float y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + 1.0f * m.m[3][1];
    const float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + 1.0f * m.m[3][2];
    const float w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + 1.0f * m.m[3][3];
    if (w == 0.0f || w == 1.0f) return {x, y, z};
    const float inv = 1.0f / w;
    return {x * inv, y * inv, z * inv};
}

// a x b: a applies first.
inline Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

inline Matrix Identity() {
    Matrix m;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

inline Matrix Translation(float x, float y, float z) {
    Matrix m = Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

inline Matrix RotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m = Identity();
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
    return m;
}

inline Matrix RotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m = Identity();
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

inline Matrix RotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix m = Identity();
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
    return m;
}

}  // namespace inline_math
