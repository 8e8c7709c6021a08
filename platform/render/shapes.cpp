/*
 * Computes the vertices of simple solids from their dimensions, feeds them to a ShapeBuilder and
 * returns what its Build makes of them. Each function first turns down sizes and counts it cannot
 * use, then adds vertices in a fixed order, ring by ring or face by face, so that the faces can be
 * named by index arithmetic alone. The order of corners within a face does not matter here, since
 * the builder turns each face by its normals. Vertices are shared between faces only where the
 * surface is smooth; hard edges get separate copies with their own normals.
 */
#include "platform/render/shapes.h"

#include "platform/render/shape_builder.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The counts are worked out in 64 bits and compared with this before any vertex is added, so a
// huge request is refused without using memory.
constexpr uint64_t kMaxShapeVertices = 65535;

// NaN and infinity fail the finite test. Zero passes, so a flat box or a cylinder that ends in a
// point can be made.
bool Usable(float value) { return std::isfinite(value) && value >= 0.0f; }

}  // namespace

MeshPtr CreateBox(Device& device, float width, float height, float depth) {
    if (!Usable(width) || !Usable(height) || !Usable(depth)) return nullptr;
    Vector3 h{width / 2, height / 2, depth / 2};
    ShapeBuilder b;
    // Each face: its normal and two axes spanning it.
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : normals) {
        // The first axis must not be parallel to the normal, or the cross product below would be
        // zero; faces along y therefore take x, the others y. For n = (1,0,0), u is (0,1,0) and v
        // is (0,0,1), so corner(-1,-1) is (1,-1,-1) times the half sizes.
        Vector3 u = std::fabs(n.y) > 0 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        Vector3 v = Vec3Cross(n, u);
        // Corners are (n + su u + sv v) scaled by the half sizes, axis by axis.
        auto corner = [&](float su, float sv) {
            Vector3 unit = n + u * su + v * sv;
            return Vector3{unit.x * h.x, unit.y * h.y, unit.z * h.z};
        };
        uint32_t a = b.Add(corner(-1, -1), n), c1 = b.Add(corner(1, -1), n), c2 = b.Add(corner(1, 1), n),
                 d = b.Add(corner(-1, 1), n);
        b.Quad(a, c1, c2, d);
    }
    return b.Build(device);
}

MeshPtr CreateCylinder(Device& device, float radius1, float radius2, float length, uint32_t slices, uint32_t stacks) {
    if (!Usable(radius1) || !Usable(radius2) || !Usable(length) || slices < 2 || stacks < 1) return nullptr;
    // The side has slices + 1 columns because the seam column is stored twice, and each cap has a
    // centre and a ring. With 8 slices and 1 stack that is 9 * 2 + 2 * 9 = 36.
    uint64_t vertices = static_cast<uint64_t>(slices + 1) * (stacks + 1) + 2 * (static_cast<uint64_t>(slices) + 1);
    if (vertices > kMaxShapeVertices) return nullptr;
    ShapeBuilder b;
    // Tilts the side normals towards the narrower end. Radii 2 and 1 over length 1 give a slope of
    // -1, so the normal is (c, s, 1) before it is normalised. A zero length would divide by zero
    // and takes no tilt.
    float slope = length > 0.0f ? (radius2 - radius1) / length : 0.0f;
    for (uint32_t j = 0; j <= stacks; ++j) {
        float t = static_cast<float>(j) / static_cast<float>(stacks);
        float z = -length / 2 + t * length, r = radius1 + t * (radius2 - radius1);
        for (uint32_t i = 0; i <= slices; ++i) {
            // The modulo gives the last column the angle 0 rather than a rounded full turn, so
            // both seam columns lie at exactly the same place.
            float angle = 2 * kPi * static_cast<float>(i % slices) / static_cast<float>(slices);
            float c = std::cos(angle), s = std::sin(angle);
            b.Add({r * c, r * s, z}, Vec3Normalize({c, s, -slope}));
        }
    }
    uint32_t row = slices + 1;
    for (uint32_t j = 0; j < stacks; ++j)
        for (uint32_t i = 0; i < slices; ++i)
            b.Quad(j * row + i, j * row + i + 1, (j + 1) * row + i + 1, (j + 1) * row + i);
    // End caps: a centre and a ring each.
    for (int end = 0; end < 2; ++end) {
        float z = end == 0 ? -length / 2 : length / 2, r = end == 0 ? radius1 : radius2;
        // An end of radius zero is a point and needs no cap; the vertex count above still allows
        // for one.
        if (r <= 0.0f) continue;
        Vector3 n{0, 0, end == 0 ? -1.0f : 1.0f};
        uint32_t centre = b.Add({0, 0, z}, n);
        uint32_t first = b.VertexCount();
        for (uint32_t i = 0; i < slices; ++i) {
            float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
            b.Add({r * std::cos(angle), r * std::sin(angle), z}, n);
        }
        // A cap ring has no doubled seam vertex, so the last triangle wraps round to the first
        // ring vertex.
        for (uint32_t i = 0; i < slices; ++i) b.Triangle(centre, first + i, first + (i + 1) % slices);
    }
    return b.Build(device);
}

MeshPtr CreatePolygon(Device& device, float length, uint32_t sides) {
    // The centre is one more vertex, so at most 65534 sides fit.
    if (!Usable(length) || sides < 3 || sides >= kMaxShapeVertices) return nullptr;
    // Turns the side length into the distance from centre to corner: a square of side 1 gives 1 /
    // (2 * sin 45°), about 0.707.
    float radius = length / (2 * std::sin(kPi / static_cast<float>(sides)));
    ShapeBuilder b;
    Vector3 n{0, 0, 1};
    uint32_t centre = b.Add({0, 0, 0}, n);
    for (uint32_t i = 0; i < sides; ++i) {
        float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
        b.Add({radius * std::cos(angle), radius * std::sin(angle), 0}, n);
    }
    for (uint32_t i = 0; i < sides; ++i) b.Triangle(centre, 1 + i, 1 + (i + 1) % sides);
    return b.Build(device);
}

MeshPtr CreateSphere(Device& device, float radius, uint32_t slices, uint32_t stacks) {
    if (!Usable(radius) || slices < 2 || stacks < 2) return nullptr;
    // The two poles are single vertices and only the stacks - 1 rings between them have slices
    // vertices: 8 slices and 4 stacks make 2 + 8 * 3 = 26.
    uint64_t vertices = 2 + static_cast<uint64_t>(slices) * (stacks - 1);
    if (vertices > kMaxShapeVertices) return nullptr;
    ShapeBuilder b;
    uint32_t top = b.Add({0, 0, radius}, {0, 0, 1});
    for (uint32_t j = 1; j < stacks; ++j) {
        float phi = kPi * static_cast<float>(j) / static_cast<float>(stacks);
        for (uint32_t i = 0; i < slices; ++i) {
            float theta = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
            Vector3 n{std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)};
            b.Add(n * radius, n);
        }
    }
    uint32_t bottom = b.Add({0, 0, -radius}, {0, 0, -1});
    // Rings count from 1 because index 0 is the top pole. With 8 slices, at(2, 8) wraps to the
    // start of ring 2, which is index 9.
    auto at = [&](uint32_t ring, uint32_t i) { return 1 + (ring - 1) * slices + i % slices; };
    for (uint32_t i = 0; i < slices; ++i) b.Triangle(top, at(1, i), at(1, i + 1));
    // With two stacks there is one ring and this loop does not run; both pole fans then share that
    // ring.
    for (uint32_t j = 1; j + 1 < stacks; ++j)
        for (uint32_t i = 0; i < slices; ++i) b.Quad(at(j, i), at(j, i + 1), at(j + 1, i + 1), at(j + 1, i));
    for (uint32_t i = 0; i < slices; ++i) b.Triangle(bottom, at(stacks - 1, i), at(stacks - 1, i + 1));
    return b.Build(device);
}

MeshPtr CreateTorus(Device& device, float innerRadius, float outerRadius, uint32_t sides, uint32_t rings) {
    if (!Usable(innerRadius) || !Usable(outerRadius) || sides < 3 || rings < 3) return nullptr;
    if (static_cast<uint64_t>(sides) * rings > kMaxShapeVertices) return nullptr;
    ShapeBuilder b;
    for (uint32_t i = 0; i < rings; ++i) {
        float theta = 2 * kPi * static_cast<float>(i) / static_cast<float>(rings);
        float ct = std::cos(theta), st = std::sin(theta);
        for (uint32_t j = 0; j < sides; ++j) {
            float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(sides);
            float cp = std::cos(phi), sp = std::sin(phi);
            Vector3 n{cp * ct, cp * st, sp};
            b.Add({(outerRadius + innerRadius * cp) * ct, (outerRadius + innerRadius * cp) * st, innerRadius * sp}, n);
        }
    }
    // Both directions wrap, so the last ring joins the first and no seam vertex is stored twice.
    auto at = [&](uint32_t ring, uint32_t side) { return (ring % rings) * sides + side % sides; };
    for (uint32_t i = 0; i < rings; ++i)
        for (uint32_t j = 0; j < sides; ++j) b.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return b.Build(device);
}
