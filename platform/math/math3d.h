#pragma once
// 3D maths in the conventions of the drawing device: vectors are rows and a point p is
// carried by a matrix M as p x M, so in A x B the transform A applies first; left-handed
// axes with y up; angles in radians; single precision throughout.
//
// Matrix layout: m[row][col], row-major. The translation is the last row (m[3][0..2]).
// Element names _11.._44 are (row, column) from 1, e.g. _41 = m[3][0].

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

Vector3 operator+(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& a);
Vector3 operator*(const Vector3& v, float s);
Vector3 operator*(float s, const Vector3& v);
Vector3& operator+=(Vector3& a, const Vector3& b);
Vector3& operator-=(Vector3& a, const Vector3& b);

Vector3 Vec3Add(const Vector3& a, const Vector3& b);
Vector3 Vec3Subtract(const Vector3& a, const Vector3& b);
Vector3 Vec3Scale(const Vector3& v, float s);
float Vec3Dot(const Vector3& a, const Vector3& b);
// Cross product a x b. In left-handed axes Cross(x, y) = z as in right-handed ones; the
// difference lies only in how the result looks on screen.
Vector3 Vec3Cross(const Vector3& a, const Vector3& b);
float Vec3Length(const Vector3& v);
float Vec3LengthSq(const Vector3& v);
// Unit vector of v; a zero vector (or one whose length is not finite) stays (0, 0, 0).
Vector3 Vec3Normalize(const Vector3& v);
Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t);
Vector3 Vec3Minimize(const Vector3& a, const Vector3& b);
Vector3 Vec3Maximize(const Vector3& a, const Vector3& b);
// (x, y, z, 1) x M, all four components.
Vector4 Vec3Transform(const Vector3& v, const Matrix& m);
// (x, y, z, 1) x M divided by the resulting w (left undivided when w is 0).
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// (x, y, z, 0) x M: direction vectors, without the translation.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);
Vector4 Vec4Transform(const Vector4& v, const Matrix& m);

// --- matrices ---------------------------------------------------------------------------

Matrix MatrixIdentity();
bool MatrixIsIdentity(const Matrix& m);
Matrix MatrixScaling(float sx, float sy, float sz);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixTranslation(const Vector3& v);
// Rotations by the angle, clockwise when looking along the axis towards the origin
// (the left-handed sense): RotationY(+90 degrees) carries +x to -z, RotationX(+90
// degrees) carries +y to +z, RotationZ(+90 degrees) carries +x to +y.
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// Roll about z first, then pitch about x, then yaw about y: Rz x Rx x Ry.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
// Rotation about an axis through the origin (the axis need not be unit length; a zero
// axis gives the identity).
Matrix MatrixRotationAxis(const Vector3& axis, float angle);
Matrix MatrixRotationQuaternion(const Quaternion& q);
// a x b: a applies first.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix operator*(const Matrix& a, const Matrix& b);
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
