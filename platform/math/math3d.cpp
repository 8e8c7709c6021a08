/*
 * Vector, matrix and quaternion arithmetic for 3D transforms, without shared state. Vectors are
 * rows multiplied from the left, so translation sits in row 3 and the left factor of a matrix
 * product acts first; quaternion products keep the same order. View and projection matrices are
 * left-handed and map depth to 0 at the near plane and 1 at the far plane. Rotations built from an
 * axis pass through quaternions before they become matrices.
 */
#include "platform/math/math3d.h"

#include <cmath>

bool operator==(const Vector3& a, const Vector3& b) {
    // The comparison is exact, with no tolerance: 0 equals -0, and a vector holding NaN is unequal
    // even to itself.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool operator==(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c]) return false;
    return true;
}

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool IsFinite(const Matrix& m) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.Data()[i])) return false;
    return true;
}

// --- vectors ----------------------------------------------------------------------------

Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 Vec3Normalize(const Vector3& v) {
    // In double precision, so that very small and very large vectors normalise too.
    double x = v.x, y = v.y, z = v.z;
    double length = std::sqrt(x * x + y * y + z * z);
    // Written as a negated test so that NaN fails it too. Zero-length and non-finite vectors give
    // Vector3{}, which MatrixRotationAxis checks for.
    if (!(length > 0.0) || !std::isfinite(length)) return {};
    return {static_cast<float>(x / length), static_cast<float>(y / length),
            static_cast<float>(z / length)};
}

// t is not clamped, so values outside 0 to 1 extrapolate beyond a or b.
Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

Vector3 Vec3Minimize(const Vector3& a, const Vector3& b) {
    // fmin and fmax return the other operand when one is NaN, so a NaN component in a single input
    // does not spread.
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}

Vector3 Vec3Maximize(const Vector3& a, const Vector3& b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}

Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m) {
    // A w of 0 keeps the translation row out of the result. The result is not renormalised, so any
    // scale in m remains in it.
    Vector4 r = Vec4Transform({v.x, v.y, v.z, 0.0f}, m);
    return {r.x, r.y, r.z};
}

// --- matrices ---------------------------------------------------------------------------

bool MatrixIsIdentity(const Matrix& m) { return m == MatrixIdentity(); }

Matrix MatrixScaling(float sx, float sy, float sz) {
    // Only the diagonal is written here; the projection builders below likewise rely on a default
    // Matrix being all zeros.
    Matrix m;
    m.m[0][0] = sx;
    m.m[1][1] = sy;
    m.m[2][2] = sz;
    m.m[3][3] = 1.0f;
    return m;
}

Matrix MatrixTranslation(const Vector3& v) { return MatrixTranslation(v.x, v.y, v.z); }

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
    // Roll about Z acts first, then pitch about X, then yaw about Y; changing the order of the
    // factors changes the orientation.
    return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

Matrix MatrixRotationAxis(const Vector3& axis, float angle) {
    Vector3 n = Vec3Normalize(axis);
    if (n == Vector3{}) return MatrixIdentity();
    return MatrixRotationQuaternion(QuaternionRotationAxis(n, angle));
}

// Expects a unit quaternion, since nothing here normalises it. A 90 degree turn about Z has z = w
// = 0.7071, so zz and wz are 0.5; row 0 becomes (0, 1, 0) and the X axis turns onto Y.
Matrix MatrixRotationQuaternion(const Quaternion& q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix m = MatrixIdentity();
    m.m[0][0] = 1.0f - 2.0f * (yy + zz);
    m.m[0][1] = 2.0f * (xy + wz);
    m.m[0][2] = 2.0f * (xz - wy);
    m.m[1][0] = 2.0f * (xy - wz);
    m.m[1][1] = 1.0f - 2.0f * (xx + zz);
    m.m[1][2] = 2.0f * (yz + wx);
    m.m[2][0] = 2.0f * (xz + wy);
    m.m[2][1] = 2.0f * (yz - wx);
    m.m[2][2] = 1.0f - 2.0f * (xx + yy);
    return m;
}

Matrix MatrixTranspose(const Matrix& m) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
    return r;
}

namespace {

// Cofactors of the 4 x 4 matrix in double precision: the adjugate's transpose, row by
// row, so that inverse = adjugate / determinant.
struct Cofactors {
    double c[4][4];
    double determinant;
};

Cofactors ComputeCofactors(const Matrix& a) {
    double m[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = a.m[i][j];
    // 2 x 2 minors of the lower two rows and of the upper two rows.
    double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    Cofactors r;
    // Expansion along the upper two rows: each upper minor is paired with the lower minor of the
    // other two columns, such as s0 from columns 0 and 1 with c5 from columns 2 and 3.
    r.determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Entry [i][j] belongs to element [j][i] of the input, so it already stands where the inverse
    // needs it and MatrixInverse only has to scale it.
    r.c[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
    r.c[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
    r.c[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
    r.c[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;
    r.c[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
    r.c[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
    r.c[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
    r.c[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;
    r.c[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
    r.c[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
    r.c[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
    r.c[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;
    r.c[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
    r.c[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
    r.c[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
    r.c[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
    return r;
}

}  // namespace

float MatrixDeterminant(const Matrix& m) {
    return static_cast<float>(ComputeCofactors(m).determinant);
}

bool MatrixInverse(const Matrix& m, Matrix& out, float* determinant) {
    Cofactors cof = ComputeCofactors(m);
    float det = static_cast<float>(cof.determinant);
    // Reported before the checks, so the caller receives the determinant of a singular matrix too.
    if (determinant) *determinant = det;
    // The test uses the float value, while the division below uses the double. A uniform scale of
    // 1e-16 has determinant 1e-48, which becomes 0 as a float and counts as singular.
    if (det == 0.0f || !std::isfinite(det)) return false;
    double inv = 1.0 / cof.determinant;
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float v = static_cast<float>(cof.c[i][j] * inv);
            if (!std::isfinite(v)) return false;
            r.m[i][j] = v;
        }
    // Assigned only after every element has proved finite, so out keeps its old contents on
    // failure.
    out = r;
    return true;
}

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& target, const Vector3& up) {
    Vector3 zAxis = Vec3Normalize(target - eye);
    // up must not be parallel to the viewing direction, or the cross product is zero and the X and
    // Y axes vanish with it.
    Vector3 xAxis = Vec3Normalize(Vec3Cross(up, zAxis));
    // Needs no normalising, because zAxis and xAxis are perpendicular unit vectors.
    Vector3 yAxis = Vec3Cross(zAxis, xAxis);
    Matrix m = MatrixIdentity();
    // The axes go into columns, which is the transpose, and so the inverse, of the camera's
    // rotation. The last row then moves eye to the origin.
    m.m[0][0] = xAxis.x;
    m.m[1][0] = xAxis.y;
    m.m[2][0] = xAxis.z;
    m.m[0][1] = yAxis.x;
    m.m[1][1] = yAxis.y;
    m.m[2][1] = yAxis.z;
    m.m[0][2] = zAxis.x;
    m.m[1][2] = zAxis.y;
    m.m[2][2] = zAxis.z;
    m.m[3][0] = -Vec3Dot(xAxis, eye);
    m.m[3][1] = -Vec3Dot(yAxis, eye);
    m.m[3][2] = -Vec3Dot(zAxis, eye);
    return m;
}

Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    // fovY is the full vertical angle in radians; 90 degrees gives a yScale of 1.
    float yScale = 1.0f / std::tan(fovY * 0.5f);
    float xScale = yScale / aspect;
    Matrix m;
    m.m[0][0] = xScale;
    m.m[1][1] = yScale;
    m.m[2][2] = zFar / (zFar - zNear);
    // Copies view-space z into w, so the later divide by w produces the perspective. With planes
    // at 1 and 101, rows 2 and 3 hold 1.01 and -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 =
    // 1.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zNear * zFar / (zFar - zNear);
    return m;
}

Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar) {
    Matrix m;
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = 2.0f / height;
    m.m[2][2] = 1.0f / (zFar - zNear);
    // Shifts the near plane to 0: with planes at 1 and 101, depth is 0.01 * z - 0.01.
    m.m[3][2] = zNear / (zNear - zFar);
    m.m[3][3] = 1.0f;
    return m;
}

Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear,
                              float zFar) {
    Matrix m;
    m.m[0][0] = 2.0f / (right - left);
    m.m[1][1] = 2.0f / (top - bottom);
    m.m[2][2] = 1.0f / (zFar - zNear);
    // Moves the centre of the range to 0. For left 0 and right 800 the scale is 0.0025 and the
    // offset -1, so x = 0 gives -1 and x = 800 gives 1. A bottom greater than top flips Y.
    m.m[3][0] = (left + right) / (left - right);
    m.m[3][1] = (top + bottom) / (bottom - top);
    m.m[3][2] = zNear / (zNear - zFar);
    m.m[3][3] = 1.0f;
    return m;
}

// --- quaternions ------------------------------------------------------------------------

Quaternion QuaternionIdentity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

float QuaternionDot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float QuaternionLength(const Quaternion& q) { return std::sqrt(QuaternionDot(q, q)); }

Quaternion QuaternionNormalize(const Quaternion& q) {
    float length = QuaternionLength(q);
    // Zero and non-finite lengths give the zero quaternion, not the identity, so a caller can tell
    // that there was no rotation to normalise.
    if (!(length > 0.0f) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f, 0.0f};
    float inv = 1.0f / length;
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

// For a unit quaternion this is the opposite rotation.
Quaternion QuaternionConjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b) {
    // Rotation a then b is the Hamilton product b * a.
    Quaternion r;
    r.w = b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z;
    r.x = b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y;
    r.y = b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x;
    r.z = b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w;
    return r;
}

Quaternion QuaternionRotationAxis(const Vector3& axis, float angle) {
    Vector3 n = Vec3Normalize(axis);
    // Quaternions carry half the angle, because the rotation applies them twice, once on each side
    // of the vector.
    float s = std::sin(angle * 0.5f);
    return {n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)};
}

// Expects a pure rotation in the upper 3 x 3 part; scale there would distort the result. Each
// branch divides by four times a component that is large enough to divide by. A half turn about X
// has diagonal 1, -1, -1 and trace -1, so the X branch runs with s = 4 and gives x = 1 and w = 0.
Quaternion QuaternionRotationMatrix(const Matrix& a) {
    const auto& m = a.m;
    float trace = m[0][0] + m[1][1] + m[2][2];
    Quaternion q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
        q.w = 0.25f * s;
        // The difference of the mirrored elements is 4wx, so dividing by 4w leaves x; y and z
        // follow in the same way.
        q.x = (m[1][2] - m[2][1]) / s;
        q.y = (m[2][0] - m[0][2]) / s;
        q.z = (m[0][1] - m[1][0]) / s;
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        float s = std::sqrt(std::fmax(0.0f, 1.0f + m[0][0] - m[1][1] - m[2][2])) * 2.0f;  // 4x
        if (s == 0.0f) return QuaternionIdentity();
        q.x = 0.25f * s;
        q.y = (m[0][1] + m[1][0]) / s;
        q.z = (m[2][0] + m[0][2]) / s;
        q.w = (m[1][2] - m[2][1]) / s;
    } else if (m[1][1] >= m[2][2]) {
        float s = std::sqrt(std::fmax(0.0f, 1.0f + m[1][1] - m[0][0] - m[2][2])) * 2.0f;  // 4y
        // A NaN on the diagonal fails the trace test and reaches this branch or the last one,
        // where fmax turns it into 0 and the identity is returned.
        if (s == 0.0f) return QuaternionIdentity();
        q.x = (m[0][1] + m[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (m[1][2] + m[2][1]) / s;
        q.w = (m[2][0] - m[0][2]) / s;
    } else {
        float s = std::sqrt(std::fmax(0.0f, 1.0f + m[2][2] - m[0][0] - m[1][1])) * 2.0f;  // 4z
        if (s == 0.0f) return QuaternionIdentity();
        q.x = (m[2][0] + m[0][2]) / s;
        q.y = (m[1][2] + m[2][1]) / s;
        q.z = 0.25f * s;
        q.w = (m[0][1] - m[1][0]) / s;
    }
    return q;
}

Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& bIn, float t) {
    Quaternion b = bIn;
    float c = QuaternionDot(a, b);
    // q and -q are the same rotation; flipping b when the dot product is negative takes the
    // shorter way round.
    if (c < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        c = -c;
    }
    // Nearly equal rotations are blended linearly, because sinTheta would approach 0 in the
    // divisions below. This also keeps a dot product rounded slightly above 1 away from acos,
    // which would return NaN.
    if (c > 0.9995f) {
        Quaternion r{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z),
                     a.w + t * (b.w - a.w)};
        return QuaternionNormalize(r);
    }
    float theta = std::acos(c);
    float sinTheta = std::sin(theta);
    // The weights keep unit inputs at unit length, so no normalising follows. At t = 0 they are 1
    // and 0; at t = 0.5 with theta at 60 degrees both are 0.5 / 0.866 = 0.577.
    float wa = std::sin((1.0f - t) * theta) / sinTheta;
    float wb = std::sin(t * theta) / sinTheta;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}
