// The teapot: a lid and body turned about the y axis from a profile of cubic curves,
// and a handle and a spout swept as tubes along curves in the xy plane.

#include "platform/render/shape_builder.h"
#include "platform/render/shapes.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct Point2 {
    float x, y;
};

// A cubic Bezier curve: it starts at p0, ends at p3 and is only drawn towards p1 and p2. At weighs
// the points with the Bernstein polynomials, and Tangent is the derivative of that sum, not
// normalised.
struct Cubic {
    Point2 p0, p1, p2, p3;

    Point2 At(float t) const {
        float u = 1 - t;
        float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
    }
    Point2 Tangent(float t) const {
        float u = 1 - t;
        Point2 d{3 * u * u * (p1.x - p0.x) + 6 * u * t * (p2.x - p1.x) + 3 * t * t * (p3.x - p2.x),
                 3 * u * u * (p1.y - p0.y) + 6 * u * t * (p2.y - p1.y) + 3 * t * t * (p3.y - p2.y)};
        // The derivative vanishes at an end whose control point coincides with it. The chord from
        // p0 to p3 then stands in, so that callers can divide by the length as long as the two
        // ends differ.
        if (std::fabs(d.x) + std::fabs(d.y) < 1e-6f) d = {p3.x - p0.x, p3.y - p0.y};
        return d;
    }
};

// Profile (radius, height) from the knob on the lid down to the middle of the base.
const Cubic kProfile[] = {
    {{0.0f, 3.15f}, {0.8f, 3.15f}, {0.0f, 2.85f}, {0.2f, 2.7f}},      // knob
    {{0.2f, 2.7f}, {0.4f, 2.55f}, {1.3f, 2.55f}, {1.3f, 2.4f}},       // lid
    {{1.3f, 2.4f}, {1.33f, 2.4f}, {1.37f, 2.4f}, {1.4f, 2.4f}},       // rim
    {{1.4f, 2.4f}, {1.75f, 1.875f}, {2.0f, 1.35f}, {2.0f, 0.9f}},     // upper body
    {{2.0f, 0.9f}, {2.0f, 0.45f}, {1.5f, 0.225f}, {1.5f, 0.15f}},     // lower body
    {{1.5f, 0.15f}, {1.5f, 0.0f}, {0.75f, 0.0f}, {0.0f, 0.0f}},       // base
};

// A round tube swept along a curve in the xy plane; the radius goes linearly from radiusStart at t
// = 0 to radiusEnd at t = 1.
struct Tube {
    Cubic centre;
    float radiusStart;
    float radiusEnd;
};

// The two pieces meet at (-2.6, 1.2) with the same radius, 0.12, and the same direction, (0.2,
// -0.4), so the joint shows no step or crease. Keep these equal when changing either piece. The
// outer ends lie inside the body, which hides their open rings.
const Tube kHandle[] = {
    {{{-1.6f, 2.0f}, {-2.5f, 2.1f}, {-2.8f, 1.6f}, {-2.6f, 1.2f}}, 0.13f, 0.12f},
    {{{-2.6f, 1.2f}, {-2.4f, 0.8f}, {-2.0f, 0.7f}, {-1.8f, 0.75f}}, 0.12f, 0.13f},
};
// Starts inside the body, whose radius is near 2 at height 1, so only the far end can be seen and
// needs a cap.
const Tube kSpout = {{{1.6f, 1.0f}, {2.5f, 1.0f}, {2.4f, 2.0f}, {3.1f, 2.35f}}, 0.38f, 0.12f};

// These four settle the vertex count: 37 rows of 25 for the body, 11 rings of 13 for each of three
// tubes and 13 for the spout's cap, 1367 in all. Build is called without wide indices, so the
// total must stay within 65535.
constexpr uint32_t kAround = 24;
constexpr uint32_t kStepsPerCurve = 6;
constexpr uint32_t kTubeSides = 12;
constexpr uint32_t kTubeSteps = 10;

void AddBody(ShapeBuilder& b) {
    std::vector<Point2> points, normals;
    for (const Cubic& c : kProfile) {
        // Each curve starts where the one before ended, so only the first contributes its point at
        // t = 0: 6 * 6 + 1 = 37 points. A shared point keeps the normal of the earlier curve.
        for (uint32_t s = points.empty() ? 0 : 1; s <= kStepsPerCurve; ++s) {
            float t = static_cast<float>(s) / kStepsPerCurve;
            Point2 p = c.At(t), d = c.Tangent(t);
            float length = std::hypot(d.x, d.y);
            points.push_back(p);
            normals.push_back({-d.y / length, d.x / length});  // outward for a profile walked downwards
        }
    }
    uint32_t rows = static_cast<uint32_t>(points.size());
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t i = 0; i <= kAround; ++i) {
            float angle = 2 * kPi * static_cast<float>(i % kAround) / kAround;
            float c = std::cos(angle), s = std::sin(angle);
            b.Add({points[r].x * c, points[r].y, points[r].x * s}, Vec3Normalize({normals[r].x * c, normals[r].y, normals[r].x * s}));
        }
    }
    uint32_t row = kAround + 1;
    for (uint32_t r = 0; r + 1 < rows; ++r)
        for (uint32_t i = 0; i < kAround; ++i) {
            uint32_t a = r * row + i, c = (r + 1) * row + i;
            // The first and last profile points lie on the axis, where a whole row collapses to
            // one point. There one half of each quad has no area, so only the other is added: a
            // and a + 1 coincide at the top, c and c + 1 at the bottom.
            bool degenerateTop = points[r].x < 1e-6f, degenerateBottom = points[r + 1].x < 1e-6f;
            if (!degenerateTop) b.Triangle(a, a + 1, c + 1);
            if (!degenerateBottom) b.Triangle(a, c + 1, c);
        }
}

void AddTube(ShapeBuilder& b, const Tube& tube, bool capEnd) {
    // The builder already holds other parts, so the indices below count from here.
    uint32_t first = b.VertexCount();
    Point2 last{};
    Vector3 lastSide{};
    for (uint32_t s = 0; s <= kTubeSteps; ++s) {
        float t = static_cast<float>(s) / kTubeSteps;
        Point2 p = tube.centre.At(t), d = tube.centre.Tangent(t);
        float length = std::hypot(d.x, d.y);
        Vector3 side{-d.y / length, d.x / length, 0};  // in the plane, across the tube
        float radius = tube.radiusStart + t * (tube.radiusEnd - tube.radiusStart);
        // Runs one past the last side to repeat the first column, which is why a row is kTubeSides
        // + 1 long.
        for (uint32_t j = 0; j <= kTubeSides; ++j) {
            float phi = 2 * kPi * static_cast<float>(j % kTubeSides) / kTubeSides;
            Vector3 n = side * std::cos(phi) + Vector3{0, 0, 1} * std::sin(phi);
            b.Add(Vector3{p.x, p.y, 0} + n * radius, n);
        }
        last = p;
        lastSide = side;
    }
    uint32_t row = kTubeSides + 1;
    for (uint32_t s = 0; s < kTubeSteps; ++s)
        for (uint32_t j = 0; j < kTubeSides; ++j) {
            uint32_t a = first + s * row + j, c = first + (s + 1) * row + j;
            b.Quad(a, a + 1, c + 1, c);
        }
    // The cap repeats the last ring with normals along the curve, because the tube's own vertices
    // there point sideways and would shade the flat end as if it were round.
    if (capEnd) {
        Point2 d = tube.centre.Tangent(1.0f);
        float length = std::hypot(d.x, d.y);
        Vector3 n{d.x / length, d.y / length, 0};
        uint32_t centre = b.Add({last.x, last.y, 0}, n);
        uint32_t ring = b.VertexCount();
        for (uint32_t j = 0; j < kTubeSides; ++j) {
            float phi = 2 * kPi * static_cast<float>(j) / kTubeSides;
            Vector3 offset = lastSide * std::cos(phi) + Vector3{0, 0, 1} * std::sin(phi);
            b.Add(Vector3{last.x, last.y, 0} + offset * tube.radiusEnd, n);
        }
        for (uint32_t j = 0; j < kTubeSides; ++j) b.Triangle(centre, ring + j, ring + (j + 1) % kTubeSides);
    }
}

}  // namespace

// The parts are modelled at double size with the base at height 0 and the knob at 3.15. Halving
// makes the height 1.575, and moving down by half of that, 0.7875, centres it; the scaling has to
// come first in the product.
MeshPtr CreateTeapot(Device& device) {
    ShapeBuilder b;
    AddBody(b);
    for (const Tube& part : kHandle) AddTube(b, part, false);
    AddTube(b, kSpout, true);
    // Half size, centred on the origin.
    b.Transform(MatrixScaling(0.5f, 0.5f, 0.5f) * MatrixTranslation(0.0f, -0.7875f, 0.0f));
    return b.Build(device);
}
