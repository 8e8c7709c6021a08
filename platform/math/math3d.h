#pragma once
// 3D maths in the conventions of the drawing device: vectors are rows and a point p is
// carried by a matrix M as p x M, so in A x B the transform A applies first; left-handed
// axes with y up; angles in radians; single precision throughout.
//
// Matrix layout: m[row][col], row-major. The translation is the last row (m[3][0..2]).
// Element names _11.._44 are (row, column) from 1, e.g. _41 = m[3][0].

#include <cmath>
#include <cstdint>

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// A rotation as x, y, z (vector part) and w (scalar part). Unit length for rotations.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

struct Matrix {
    float m[4][4] = {};

    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
    // The sixteen values row by row, for code that keeps matrices as float[16].
    const float* Data() const { return &m[0][0]; }
    float* Data() { return &m[0][0]; }
};

bool operator==(const Vector3& a, const Vector3& b);
bool operator==(const Matrix& a, const Matrix& b);

// True when every component is a finite number (neither NaN nor infinite).
bool IsFinite(const Vector3& v);
bool IsFinite(const Quaternion& q);
bool IsFinite(const Matrix& m);

// --- vectors ----------------------------------------------------------------------------

inline Vector3 operator+(const Vector3& a, const Vector3& b);
inline Vector3 operator-(const Vector3& a, const Vector3& b);
inline Vector3 operator-(const Vector3& a);
inline Vector3 operator*(const Vector3& v, float s);
inline Vector3 operator*(float s, const Vector3& v);
inline Vector3& operator+=(Vector3& a, const Vector3& b);
inline Vector3& operator-=(Vector3& a, const Vector3& b);

inline Vector3 Vec3Add(const Vector3& a, const Vector3& b);
inline Vector3 Vec3Subtract(const Vector3& a, const Vector3& b);
inline Vector3 Vec3Scale(const Vector3& v, float s);
inline float Vec3Dot(const Vector3& a, const Vector3& b);
// Cross product a x b. In left-handed axes Cross(x, y) = z as in right-handed ones; the
// difference lies only in how the result looks on screen.
Vector3 Vec3Cross(const Vector3& a, const Vector3& b);
inline float Vec3Length(const Vector3& v);
inline float Vec3LengthSq(const Vector3& v);
// Unit vector of v; a zero vector (or one whose length is not finite) stays (0, 0, 0).
Vector3 Vec3Normalize(const Vector3& v);
Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t);
Vector3 Vec3Minimize(const Vector3& a, const Vector3& b);
Vector3 Vec3Maximize(const Vector3& a, const Vector3& b);
// (x, y, z, 1) x M, all four components.
inline Vector4 Vec3Transform(const Vector3& v, const Matrix& m);
// (x, y, z, 1) x M divided by the resulting w (left undivided when w is 0).
inline Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// (x, y, z, 0) x M: direction vectors, without the translation.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);
inline Vector4 Vec4Transform(const Vector4& v, const Matrix& m);

// --- matrices ---------------------------------------------------------------------------

inline Matrix MatrixIdentity();
bool MatrixIsIdentity(const Matrix& m);
Matrix MatrixScaling(float sx, float sy, float sz);
inline Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixTranslation(const Vector3& v);
// Rotations by the angle, clockwise when looking along the axis towards the origin
// (the left-handed sense): RotationY(+90 degrees) carries +x to -z, RotationX(+90
// degrees) carries +y to +z, RotationZ(+90 degrees) carries +x to +y.
inline Matrix MatrixRotationX(float angle);
inline Matrix MatrixRotationY(float angle);
inline Matrix MatrixRotationZ(float angle);
// Roll about z first, then pitch about x, then yaw about y: Rz x Rx x Ry.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
// Rotation about an axis through the origin (the axis need not be unit length; a zero
// axis gives the identity).
Matrix MatrixRotationAxis(const Vector3& axis, float angle);
Matrix MatrixRotationQuaternion(const Quaternion& q);
// a x b: a applies first.
inline Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
inline Matrix operator*(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
float MatrixDeterminant(const Matrix& m);
// The inverse of m. False for a singular matrix (determinant 0 or not finite, or an
// inverse that is not finite); then out is left unchanged. determinant, when given,
// receives the determinant in every case.
bool MatrixInverse(const Matrix& m, Matrix& out, float* determinant = nullptr);
// View matrix of a camera at eye looking at target with the given up direction.
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& target, const Vector3& up);
// Perspective projection: vertical field of view in radians, aspect = width / height,
// near and far plane distances; depth 0 at the near plane and 1 at the far plane.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
// Orthographic projection of a width x height box centred on the view axis.
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar);
Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear,
                              float zFar);

// --- quaternions ------------------------------------------------------------------------

Quaternion QuaternionIdentity();
float QuaternionDot(const Quaternion& a, const Quaternion& b);
float QuaternionLength(const Quaternion& q);
// Unit quaternion; a zero quaternion stays (0, 0, 0, 0).
Quaternion QuaternionNormalize(const Quaternion& q);
Quaternion QuaternionConjugate(const Quaternion& q);
// The rotation a followed by the rotation b (the order of MatrixMultiply).
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b);
Quaternion QuaternionRotationAxis(const Vector3& axis, float angle);
// The quaternion of the rotation part of m (m's upper 3 x 3 block, assumed orthonormal).
// MatrixRotationQuaternion(QuaternionRotationMatrix(R)) gives R back.
Quaternion QuaternionRotationMatrix(const Matrix& m);
// Spherical interpolation from a (t = 0) to b (t = 1); t outside 0..1 extrapolates along
// the same great arc. The one algorithm used everywhere:
//   1. c = dot(a, b); when c < 0, b and c are negated (take the shorter arc).
//   2. When c > 0.9995 (the two rotations nearly equal) the result is the normalised
//      linear interpolation a + t (b - a).
//   3. Otherwise theta = acos(c) and the result is
//      a sin((1 - t) theta) / sin(theta) + b sin(t theta) / sin(theta).
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);

// --- the operations of the physics step, defined here so that calls inline -------------

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }

inline Vector3 operator*(const Vector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

inline Vector3& operator+=(Vector3& a, const Vector3& b) { return a = a + b; }

inline Vector3& operator-=(Vector3& a, const Vector3& b) { return a = a - b; }

inline Vector3 Vec3Add(const Vector3& a, const Vector3& b) { return a + b; }

inline Vector3 Vec3Subtract(const Vector3& a, const Vector3& b) { return a - b; }

inline Vector3 Vec3Scale(const Vector3& v, float s) { return v * s; }

inline float Vec3Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline float Vec3LengthSq(const Vector3& v) { return Vec3Dot(v, v); }

inline float Vec3Length(const Vector3& v) { return std::sqrt(Vec3LengthSq(v)); }

inline Vector4 Vec4Transform(const Vector4& v, const Matrix& m) {
    Vector4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    return r;
}

inline Vector4 Vec3Transform(const Vector3& v, const Matrix& m) {
    return Vec4Transform({v.x, v.y, v.z, 1.0f}, m);
}

inline Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m) {
    Vector4 r = Vec3Transform(v, m);
    if (r.w == 0.0f || r.w == 1.0f) return {r.x, r.y, r.z};
    float inv = 1.0f / r.w;
    return {r.x * inv, r.y * inv, r.z * inv};
}

inline Matrix MatrixIdentity() {
    Matrix m;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

inline Matrix MatrixTranslation(float x, float y, float z) {
    Matrix m = MatrixIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

inline Matrix MatrixRotationX(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Matrix m = MatrixIdentity();
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
    return m;
}

inline Matrix MatrixRotationY(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Matrix m = MatrixIdentity();
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

inline Matrix MatrixRotationZ(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Matrix m = MatrixIdentity();
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
    return m;
}

inline Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

inline Matrix operator*(const Matrix& a, const Matrix& b) { return MatrixMultiply(a, b); }

