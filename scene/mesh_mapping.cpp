#include "scene/mesh_mapping.h"

#include <cmath>

namespace {

constexpr float kEpsilon = 0.00001f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegree = 0.017453292f;

// The frame whose X axis points at first and whose XY plane holds second (on its +Y
// side), by a yaw, a pitch and a roll, with the dead band 1e-5 on every component.
enum class Turn { Yaw, Pitch, Roll };

float TurnAngle(Turn turn, float u, float v) {
    auto zero = [](float x) { return std::fabs(x) <= 1e-5f; };
    bool yaw = turn == Turn::Yaw;
    if (zero(u)) {
        if (zero(v)) return 0.0f;
        float quarter = v > 0.0f ? kHalfPi : -kHalfPi;
        return yaw ? quarter : -quarter;
    }
    if (zero(v)) return u > 0.0f ? 0.0f : kPi;
    double a = std::atan(static_cast<double>(v) / static_cast<double>(u));
    if (u > 0.0f) return static_cast<float>(yaw ? a : -a);
    if (yaw) return static_cast<float>(static_cast<double>(kPi) + a);
    if (v > 0.0f || turn == Turn::Pitch) return static_cast<float>(-static_cast<double>(kPi) - a);
    return static_cast<float>(static_cast<double>(kPi) - a);
}

Matrix FrameMatrix(const Vector3& first, const Vector3& second) {
    Vector3 d1 = first, d2 = second;
    Matrix ry = MatrixRotationY(TurnAngle(Turn::Yaw, d1.x, d1.z));
    d1 = Vec3TransformCoord(d1, ry);
    d2 = Vec3TransformCoord(d2, ry);
    Matrix rz = MatrixRotationZ(TurnAngle(Turn::Pitch, d1.x, d1.y));
    d2 = Vec3TransformCoord(d2, rz);
    Matrix rx = MatrixRotationX(TurnAngle(Turn::Roll, d2.y, d2.z));
    return MatrixMultiply(ry, MatrixMultiply(rz, rx));
}

}  // namespace

const Matrix& MeshAxisConversion() {
    static const Matrix conversion =
        MatrixMultiply(MatrixScaling(1.0f, 1.0f, -1.0f), MatrixRotationX(90.0f * kDegree));
    return conversion;
}

float MappingAngle(float x, float z) {
    if (std::fabs(z) <= kEpsilon) return x < -kEpsilon ? kPi : 0.0f;
    if (std::fabs(x) <= kEpsilon) return z < 0.0f ? 3.0f * kHalfPi : kHalfPi;
    float r = std::atan(z / x);
    if (z >= 0.0f) return x > 0.0f ? r : kPi - std::atan(-z / x);
    return x < 0.0f ? kPi + r : kTwoPi - std::atan(-z / x);
}

void GenerateTextureCoordinates(Object3DMesh& part, const ObjectTexture& m) {
    int32_t type = m.MappingType;
    if (type < 1 || type > 3) return;
    float a = m.Angles[0], b = m.Angles[1], c = m.Angles[2];
    Matrix turnB = MatrixRotationY(-b);
    Vector3 u = Vec3TransformCoord({std::cos(a), std::sin(a), 0.0f}, turnB);
    Vector3 v = Vec3TransformCoord({-std::sin(a), std::cos(a), 0.0f}, turnB);
    Matrix frame = FrameMatrix(u, v);
    Vector3 centre = (part.BoundsMin + part.BoundsMax) * 0.5f;
    const float o77 = m.Offsets[0], o81 = m.Offsets[1], o85 = m.Offsets[2];
    const float s89 = m.Sizes[0], s93 = m.Sizes[1], s97 = m.Sizes[2];
    Matrix t1, t2, s;
    switch (type) {
    case 1:
        t1 = MatrixTranslation(-centre.x, -centre.z, -centre.y);
        t2 = MatrixTranslation(-o85, -o81, -o77);
        s = MatrixScaling(1.0f / s97, 1.0f / s93, 1.0f / s89);
        break;
    case 2:
        t1 = MatrixTranslation(-centre.x, -centre.z, -centre.y);
        t2 = MatrixTranslation(-o81, -o85, -o77);
        s = MatrixScaling(1.0f, 1.0f / s97, 1.0f);
        break;
    default:
        t1 = MatrixTranslation(-centre.x, -centre.z, 0.0f);
        t2 = MatrixTranslation(-o77, -o85, -o81);
        s = MatrixScaling(1.0f, 1.0f / s97, 1.0f);
        break;
    }
    Matrix mapping = t1 * frame * MatrixRotationX(c) * t2 * s;
    for (MeshVertex& vertex : part.Vertices) {
        Vector3 q = Vec3TransformCoord(vertex.position, mapping);
        if (type == 1) {
            vertex.u = q.z * static_cast<float>(m.RepeatU);
            vertex.v = -q.y * static_cast<float>(m.RepeatV);
        } else {
            vertex.u = MappingAngle(q.x, q.z) / kTwoPi;
            vertex.v = -q.y;
        }
    }
}
