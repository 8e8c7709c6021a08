/*
 * Works out texture coordinates by moving each vertex into the mapping's own frame with one matrix
 * per part. Type 1 reads them flat from that frame; types 2 and 3 take u from the angle around its
 * y axis. The vertices must already be in program axes, the bounds still in the file's.
 */
#include "scene/mesh_mapping.h"

#include "model/frame_matrix.h"

#include <cmath>

namespace {

constexpr float kEpsilon = 0.00001f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegree = 0.017453292f;

}  // namespace

// Exchanges y and z. That is a mirror, so whoever converts vertices must also reverse the winding
// of the faces.
const Matrix& MeshAxisConversion() {
    static const Matrix conversion =
        MatrixMultiply(MatrixScaling(1.0f, 1.0f, -1.0f), MatrixRotationX(90.0f * kDegree));
    return conversion;
}

// The angle of (x, z) from 0 up to a full turn, pieced together by quadrant. Points near an axis
// are settled first, so x is never near 0 in the divisions. (-1, 1) gives pi - pi/4, about 2.356.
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
    Matrix frame = BuildFrameMatrix({0.0f, 0.0f, 0.0f}, u, v);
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
    // Applied left to right: centre, turn, offset, then size.
    Matrix mapping = t1 * frame * MatrixRotationX(c) * t2 * s;
    for (MeshVertex& vertex : part.Vertices) {
        Vector3 q = Vec3TransformCoord(vertex.position, mapping);
        if (type == 1) {
            vertex.u = q.z * static_cast<float>(m.RepeatU);
            vertex.v = -q.y * static_cast<float>(m.RepeatV);
        } else {
            // A full turn spans u from 0 to 1: the angle 2.356 gives 0.375.
            vertex.u = MappingAngle(q.x, q.z) / kTwoPi;
            vertex.v = -q.y;
        }
    }
}
