#include "tools/makedata/samples.h"

#include "platform/render/image.h"
#include "platform/system/text.h"
#include "tools/meshwriters/bmp_writer.h"
#include "tools/meshwriters/mesh3df_writer.h"
#include "tools/meshwriters/x_writer.h"
#include "tools/makedata/wave_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void Save(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A fixed number in 0..1 from a seed (no random generator: the same files every time).
float Hash01(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) / 16777215.0f;
}

// A mesh in program axes (x right, y up, z forward) with faces clockwise seen from the
// side their normals point to, as the drawing device wants them.
struct ProgramMesh {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<std::array<uint16_t, 3>> faces;

    uint16_t Add(const Vector3& p, const Vector3& n) {
        positions.push_back(p);
        normals.push_back(n);
        return static_cast<uint16_t>(positions.size() - 1);
    }
    void Triangle(uint16_t a, uint16_t b, uint16_t c) {
        Vector3 facing = Vec3Cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (Vec3Dot(facing, normals[a] + normals[b] + normals[c]) < 0.0f) std::swap(b, c);
        faces.push_back({a, b, c});
    }
    // A flat four-cornered face with its own normal, pointing away from inside.
    void Face(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& inside) {
        Vector3 n = Vec3Normalize(Vec3Cross(b - a, c - a));
        Vector3 centre = (a + b + c + d) * 0.25f;
        if (Vec3Dot(n, centre - inside) < 0.0f) n = -n;
        uint16_t ia = Add(a, n), ib = Add(b, n), ic = Add(c, n), id = Add(d, n);
        Triangle(ia, ib, ic);
        Triangle(ia, ic, id);
    }
    // A six-sided solid from its rear face (corners 0-3) and front face (4-7), each listed
    // left-bottom, right-bottom, right-top, left-top.
    void Solid(const std::array<Vector3, 8>& c) {
        Vector3 inside{};
        for (const Vector3& p : c) inside += p * 0.125f;
        Face(c[0], c[1], c[2], c[3], inside);  // rear
        Face(c[4], c[5], c[6], c[7], inside);  // front
        Face(c[0], c[1], c[5], c[4], inside);  // bottom
        Face(c[3], c[2], c[6], c[7], inside);  // top
        Face(c[0], c[3], c[7], c[4], inside);  // left
        Face(c[1], c[2], c[6], c[5], inside);  // right
    }
    // A box between two corners.
    void Box(const Vector3& lo, const Vector3& hi) {
        Solid({Vector3{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
               Vector3{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}});
    }
    // A three-sided solid along z between z0 and z1, its section the triangle a, b, c given
    // as (x, y) points.
    void Prism(std::array<float, 2> a, std::array<float, 2> b, std::array<float, 2> c, float z0, float z1) {
        const Vector3 inside{(a[0] + b[0] + c[0]) / 3.0f, (a[1] + b[1] + c[1]) / 3.0f, (z0 + z1) * 0.5f};
        for (float z : {z0, z1}) {
            const Vector3 n{0.0f, 0.0f, z < inside.z ? -1.0f : 1.0f};
            Triangle(Add({a[0], a[1], z}, n), Add({b[0], b[1], z}, n), Add({c[0], c[1], z}, n));
        }
        const std::array<std::array<float, 2>, 3> corners = {a, b, c};
        for (size_t i = 0; i < 3; ++i) {
            const auto& p = corners[i];
            const auto& q = corners[(i + 1) % 3];
            Face({p[0], p[1], z0}, {q[0], q[1], z0}, {q[0], q[1], z1}, {p[0], p[1], z1}, inside);
        }
    }
    // A lumpy ellipsoid round a centre, smooth-shaded: rings from the bottom pole to the top
    // one, each point pushed out or in a little by a fixed pattern (lumps 0 gives a plain
    // ellipsoid).
    void Ellipsoid(const Vector3& centre, const Vector3& radii, uint16_t around, uint16_t rings, float lumps, uint32_t seed) {
        const uint16_t first = static_cast<uint16_t>(positions.size());
        for (uint16_t j = 0; j <= rings; ++j) {
            const float phi = -kPi / 2 + kPi * j / rings;
            for (uint16_t i = 0; i < around; ++i) {
                const float theta = 2 * kPi * (i + 0.5f * (j % 2)) / around;
                const Vector3 unit{std::cos(theta) * std::cos(phi), std::sin(phi), std::sin(theta) * std::cos(phi)};
                const bool pole = j == 0 || j == rings;
                const float bulge = pole ? 1.0f : 1.0f + lumps * (Hash01(seed + j * 131u + i * 17u) - 0.5f);
                const Vector3 p{centre.x + radii.x * unit.x * bulge, centre.y + radii.y * unit.y * bulge,
                                centre.z + radii.z * unit.z * bulge};
                Add(p, Vec3Normalize({unit.x / radii.x, unit.y / radii.y, unit.z / radii.z}));
            }
        }
        for (uint16_t j = 0; j < rings; ++j)
            for (uint16_t i = 0; i < around; ++i) {
                const uint16_t a = static_cast<uint16_t>(first + j * around + i);
                const uint16_t b = static_cast<uint16_t>(first + j * around + (i + 1) % around);
                const uint16_t c = static_cast<uint16_t>(first + (j + 1) * around + i);
                const uint16_t d = static_cast<uint16_t>(first + (j + 1) * around + (i + 1) % around);
                // The bottom ring's first corners and the top ring's last ones are the poles.
                if (j > 0) Triangle(a, b, d);
                if (j + 1 < rings) Triangle(a, d, c);
            }
    }
    // A solid tapered along z: a rear section and a front section, each given by its x
    // half-width and its y range.
    void Tapered(float rearZ, float rearHalf, float rearBottom, float rearTop, float frontZ, float frontHalf,
                 float frontBottom, float frontTop) {
        Solid({Vector3{-rearHalf, rearBottom, rearZ}, {rearHalf, rearBottom, rearZ}, {rearHalf, rearTop, rearZ},
               {-rearHalf, rearTop, rearZ}, Vector3{-frontHalf, frontBottom, frontZ}, {frontHalf, frontBottom, frontZ},
               {frontHalf, frontTop, frontZ}, {-frontHalf, frontTop, frontZ}});
    }
    // One wing half from its root (x = 0) to its tip (x = side * span): chord from rear to
    // front z, thickness upwards from the bottom y, each at root and tip.
    void WingHalf(float side, float span, float rootRear, float rootFront, float rootY, float tipRear, float tipFront,
                  float tipY, float thickness) {
        float tipX = side * span;
        std::array<Vector3, 8> c = {Vector3{0, rootY, rootRear},        {tipX, tipY, tipRear},
                                    {tipX, tipY + thickness, tipRear},   {0, rootY + thickness, rootRear},
                                    Vector3{0, rootY, rootFront},       {tipX, tipY, tipFront},
                                    {tipX, tipY + thickness, tipFront}, {0, rootY + thickness, rootFront}};
        Solid(c);
    }
    // A flat disc facing +z and -z.
    void Disc(float z, float radius, uint16_t sides) {
        for (float facing : {1.0f, -1.0f}) {
            Vector3 n{0, 0, facing};
            uint16_t centre = Add({0, 0, z}, n);
            uint16_t first = static_cast<uint16_t>(positions.size());
            for (uint16_t i = 0; i < sides; ++i) {
                float angle = 2 * kPi * i / sides;
                Add({radius * std::cos(angle), radius * std::sin(angle), z}, n);
            }
            for (uint16_t i = 0; i < sides; ++i)
                Triangle(centre, static_cast<uint16_t>(first + i), static_cast<uint16_t>(first + (i + 1) % sides));
        }
    }
    // A round tube from one end point to the other, radius r0 at the first end and r1 at the
    // second (0 makes a cone), smooth round its side; with caps the open ends are closed by
    // flat discs.
    void Tube(const Vector3& from, const Vector3& to, float r0, float r1, uint16_t sides, bool caps) {
        const Vector3 axis = Vec3Normalize(to - from);
        const Vector3 helper = std::fabs(axis.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
        const Vector3 across = Vec3Normalize(Vec3Cross(helper, axis));
        const Vector3 other = Vec3Cross(axis, across);
        const float length = Vec3Length(to - from);
        const float slope = (r0 - r1) / length;  // the side's normal leans along the axis
        auto round = [&](float angle) { return across * std::cos(angle) + other * std::sin(angle); };
        const uint16_t first = static_cast<uint16_t>(positions.size());
        for (uint16_t i = 0; i < sides; ++i) {
            const Vector3 out = round(2 * kPi * i / sides);
            const Vector3 n = Vec3Normalize(out + axis * slope);
            Add(from + out * r0, n);
            Add(to + out * r1, n);
        }
        for (uint16_t i = 0; i < sides; ++i) {
            const uint16_t a = static_cast<uint16_t>(first + 2 * i), b = static_cast<uint16_t>(first + 2 * ((i + 1) % sides));
            // A pointed end (radius 0) needs one triangle per side, not two.
            if (r0 > 0.0f) Triangle(a, b, static_cast<uint16_t>(a + 1));
            if (r1 > 0.0f) Triangle(b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(a + 1));
        }
        if (!caps) return;
        const std::array<std::pair<Vector3, float>, 2> ends = {std::pair{from, r0}, std::pair{to, r1}};
        for (size_t e = 0; e < ends.size(); ++e) {
            const auto& [centrePoint, radius] = ends[e];
            if (radius <= 0.0f) continue;
            const Vector3 n = e == 0 ? -axis : axis;
            const uint16_t centre = Add(centrePoint, n);
            const uint16_t rim = static_cast<uint16_t>(positions.size());
            for (uint16_t i = 0; i < sides; ++i) Add(centrePoint + round(2 * kPi * i / sides) * radius, n);
            for (uint16_t i = 0; i < sides; ++i)
                Triangle(centre, static_cast<uint16_t>(rim + i), static_cast<uint16_t>(rim + (i + 1) % sides));
        }
    }
};

Mesh3dfMaterial Colour(uint16_t index, uint8_t r, uint8_t g, uint8_t b) {
    Mesh3dfMaterial m;
    m.index = index;
    m.red = r;
    m.green = g;
    m.blue = b;
    return m;
}

// A planar map laid on the wing plane: u along the chord (program z), v along the span
// (program x); a = 90 degrees turns the span into the mapping's y axis.
Mesh3dfMaterial WingMap(uint16_t index, uint16_t mapIndex, float span, float chord) {
    Mesh3dfMaterial m = Colour(index, 255, 255, 255);
    m.mappingType = 1;
    m.mapIndex = mapIndex;
    m.angleA = kPi / 2;
    m.s93 = span;
    m.s89 = chord;
    m.shininess41 = 0.6f;
    return m;
}

// A material that takes its colour from a one-colour map: a textured material is lit by
// the scene's ambient light too, so its faces turned away from the sun are never black.
Mesh3dfMaterial SolidMap(uint16_t index, uint16_t mapIndex) {
    Mesh3dfMaterial m = Colour(index, 255, 255, 255);
    m.mappingType = 1;
    m.mapIndex = mapIndex;
    return m;
}

Mesh3dfPart Part(const char* name, const ProgramMesh& mesh, uint16_t material) {
    return PartFromProgramMesh(name, mesh.positions, mesh.normals, mesh.faces, material);
}

// The one-colour maps of the sample meshes (MAPS/paint_*.bmp) and their map numbers in
// each mesh file.
struct Paint {
    const char* file;
    uint8_t r, g, b;
};
const Paint kPaints[] = {
    {"paint_white.bmp", 240, 240, 235}, {"paint_red.bmp", 200, 30, 30},   {"paint_dark.bmp", 60, 60, 62},
    {"paint_canopy.bmp", 50, 70, 110},  {"paint_blue.bmp", 40, 80, 200},  {"paint_wall.bmp", 184, 184, 178},
    {"paint_roof.bmp", 140, 56, 46},    {"paint_door.bmp", 70, 76, 84},   {"paint_orange.bmp", 255, 115, 15},
    {"paint_concrete.bmp", 172, 170, 160}, {"paint_bark.bmp", 92, 72, 54},  {"paint_spruce.bmp", 38, 82, 50},
    {"paint_leaf.bmp", 78, 128, 48},    {"paint_leaf_dark.bmp", 58, 104, 44}, {"paint_poplar.bmp", 118, 150, 60},
};

Mesh3dfMap PaintMap(uint16_t mapIndex, const char* file) { return Mesh3dfMap{mapIndex, file}; }

std::string TrainerMesh() {
    // Materials 10 to 16 and maps 10 to 14, so the glider's numbers (20 and up) never
    // collide.
    Mesh3dfMaterial body = SolidMap(10, 11);
    body.shininess41 = 0.5f;
    Mesh3dfMaterial wing = WingMap(11, 10, 1.5f, 0.25f);
    Mesh3dfMaterial canopy = SolidMap(12, 12);
    canopy.shininess41 = 0.3f;
    Mesh3dfMaterial gear = SolidMap(13, 13);
    Mesh3dfMaterial prop = SolidMap(14, 13);
    prop.blend53 = 1.0f;
    Mesh3dfMaterial tail = SolidMap(15, 14);

    ProgramMesh fuselage, wings, stabiliser, fin, canopyMesh, legs, wheels, spinner, disc;
    fuselage.Tapered(-0.85f, 0.015f, 0.0f, 0.05f, 0.35f, 0.06f, -0.06f, 0.08f);
    wings.WingHalf(-1.0f, 0.75f, -0.12f, 0.13f, 0.10f, -0.1f, 0.11f, 0.13f, 0.02f);
    wings.WingHalf(1.0f, 0.75f, -0.12f, 0.13f, 0.10f, -0.1f, 0.11f, 0.13f, 0.02f);
    stabiliser.Box({-0.25f, 0.045f, -0.85f}, {0.25f, 0.055f, -0.68f});
    fin.Tapered(-0.86f, 0.005f, 0.05f, 0.22f, -0.72f, 0.005f, 0.05f, 0.07f);
    canopyMesh.Tapered(0.0f, 0.04f, 0.08f, 0.12f, 0.2f, 0.045f, 0.08f, 0.1f);
    // Main legs down to the wheel axles (wheel centres 0.045 above the contacts) and a
    // tail-wheel leg.
    legs.Box({-0.165f, -0.16f, 0.09f}, {-0.155f, -0.04f, 0.11f});
    legs.Box({0.155f, -0.16f, 0.09f}, {0.165f, -0.04f, 0.11f});
    legs.Box({-0.16f, -0.16f, 0.095f}, {0.16f, -0.15f, 0.105f});
    legs.Box({-0.003f, -0.055f, -0.805f}, {0.003f, 0.005f, -0.795f});
    // The wheels on their axles (along x), each touching the ground at its contact.
    for (float side : {-1.0f, 1.0f})
        wheels.Tube({side * 0.1625f, -0.155f, 0.1f}, {side * 0.1875f, -0.155f, 0.1f}, 0.045f, 0.045f, 16, true);
    wheels.Tube({-0.006f, -0.055f, -0.8f}, {0.006f, -0.055f, -0.8f}, 0.02f, 0.02f, 12, true);
    spinner.Tube({0.0f, 0.0f, 0.33f}, {0.0f, 0.0f, 0.405f}, 0.03f, 0.0f, 12, true);
    disc.Disc(0.37f, 0.13f, 24);

    Mesh3dfFile file{{Mesh3dfMap{10, "trainer_wing.bmp"}, PaintMap(11, "paint_white.bmp"),
                      PaintMap(12, "paint_canopy.bmp"), PaintMap(13, "paint_dark.bmp"), PaintMap(14, "paint_red.bmp"),
                      body, wing, canopy, gear, prop, tail, Part("Fuselage", fuselage, 10), Part("Wing", wings, 11),
                      Part("Stabiliser", stabiliser, 15), Part("Fin", fin, 15), Part("Canopy", canopyMesh, 12),
                      Part("GearLegs", legs, 13), Part("Wheels", wheels, 13), Part("Spinner", spinner, 15),
                      Part("PropDisc", disc, 14)}};
    return Write3df(file);
}

// The trainer's two-bladed propeller, shown while the motor idles: a thin blade across z.
std::string TrainerPropellerMesh() {
    ProgramMesh blades;
    blades.Box({-0.13f, -0.0125f, -0.004f}, {0.13f, 0.0125f, 0.004f});
    Mesh3dfFile file{{PaintMap(15, "paint_dark.bmp"), SolidMap(16, 15), Part("Blades", blades, 16)}};
    return Write3df(file);
}

std::string GliderMesh() {
    Mesh3dfMaterial body = SolidMap(20, 21);
    body.shininess41 = 0.4f;
    Mesh3dfMaterial wing = WingMap(21, 20, 1.6f, 0.18f);
    Mesh3dfMaterial tail = SolidMap(22, 22);
    Mesh3dfMaterial nose = SolidMap(23, 23);

    ProgramMesh pod, boom, wings, stabiliser, fin;
    pod.Tapered(-0.12f, 0.02f, -0.01f, 0.03f, 0.34f, 0.03f, -0.03f, 0.03f);
    boom.Box({-0.008f, 0.0f, -0.76f}, {0.008f, 0.016f, -0.12f});
    wings.WingHalf(-1.0f, 0.8f, -0.06f, 0.12f, 0.03f, -0.04f, 0.06f, 0.07f, 0.012f);
    wings.WingHalf(1.0f, 0.8f, -0.06f, 0.12f, 0.03f, -0.04f, 0.06f, 0.07f, 0.012f);
    stabiliser.Box({-0.18f, 0.016f, -0.76f}, {0.18f, 0.022f, -0.66f});
    fin.Tapered(-0.78f, 0.004f, 0.016f, 0.14f, -0.68f, 0.004f, 0.016f, 0.03f);

    ProgramMesh noseCone;
    noseCone.Tube({0.0f, 0.0f, 0.335f}, {0.0f, 0.0f, 0.39f}, 0.03f, 0.0f, 12, true);

    Mesh3dfFile file{{Mesh3dfMap{20, "glider_skin.bmp"}, PaintMap(21, "paint_white.bmp"),
                      PaintMap(22, "paint_blue.bmp"), PaintMap(23, "paint_red.bmp"), body, wing, tail, nose,
                      Part("Pod", pod, 20), Part("Boom", boom, 20), Part("Wing", wings, 21),
                      Part("Stabiliser", stabiliser, 22), Part("Fin", fin, 22), Part("NoseCone", noseCone, 23)}};
    return Write3df(file);
}

// The hangar: a 14 m x 10 m shed with 5 m walls under a pitched roof (ridge 7.5 m, along
// z), its two-leaf sliding door on the front (+z) gable under a dark header, windows along
// both sides, a small office against its left (-x) wall and a concrete apron before the
// door, its top a hair below the ground plane where the flat shadows fall.
std::string HangarMesh() {
    ProgramMesh shed, roof, door, trim, glass, apron;
    shed.Box({-7.0f, 0.0f, -5.0f}, {7.0f, 5.0f, 5.0f});
    // The gables: a triangle of wall on each end, up to the ridge.
    for (float z : {-5.0f, 5.0f}) {
        const float back = z < 0.0f ? z + 0.2f : z - 0.2f;
        shed.Prism({-7.0f, 5.0f}, {7.0f, 5.0f}, {0.0f, 7.5f}, std::min(z, back), std::max(z, back));
    }
    // The two roof slopes, eaves to ridge, overhanging the walls.
    for (float side : {-1.0f, 1.0f}) {
        const float eaveX = side * 7.4f, eaveY = 4.94f, ridgeY = 7.62f, t = 0.16f;
        std::array<Vector3, 8> c = {Vector3{0.0f, ridgeY - t, -5.4f}, {eaveX, eaveY - t, -5.4f}, {eaveX, eaveY, -5.4f},
                                    {0.0f, ridgeY, -5.4f},           Vector3{0.0f, ridgeY - t, 5.4f},
                                    {eaveX, eaveY - t, 5.4f},        {eaveX, eaveY, 5.4f},
                                    {0.0f, ridgeY, 5.4f}};
        roof.Solid(c);
    }
    trim.Box({-0.12f, 7.45f, -5.45f}, {0.12f, 7.7f, 5.45f});  // ridge cap
    // The door: two leaves with a gap between them, battens across them, a header above.
    door.Box({-4.6f, 0.0f, 5.0f}, {-0.04f, 4.5f, 5.08f});
    door.Box({0.04f, 0.0f, 5.0f}, {4.6f, 4.5f, 5.08f});
    for (float x : {-3.5f, -2.3f, -1.15f, 1.15f, 2.3f, 3.5f}) trim.Box({x - 0.06f, 0.05f, 5.08f}, {x + 0.06f, 4.45f, 5.12f});
    for (float y : {1.5f, 3.0f}) trim.Box({-4.55f, y - 0.05f, 5.08f}, {4.55f, y + 0.05f, 5.11f});
    trim.Box({-4.9f, 4.5f, 5.0f}, {4.9f, 4.85f, 5.2f});  // the door's rail and header
    // Corner posts.
    for (float x : {-7.05f, 6.85f})
        for (float z : {-5.05f, 4.85f}) trim.Box({x, 0.0f, z}, {x + 0.2f, 5.0f, z + 0.2f});
    // Windows along both sides, each in a dark frame.
    for (float side : {-1.0f, 1.0f})
        for (float z : {-3.2f, -0.4f, 2.4f}) {
            if (side < 0.0f && z > 1.0f) continue;  // the office stands there
            const float face = side * 7.0f;
            trim.Box({std::min(face, face + side * 0.06f), 2.55f, z - 0.85f}, {std::max(face, face + side * 0.06f), 3.75f, z + 0.85f});
            glass.Box({std::min(face, face + side * 0.09f), 2.65f, z - 0.75f}, {std::max(face, face + side * 0.09f), 3.65f, z + 0.75f});
        }
    // The office: a low block against the left wall with a flat roof, a door and a window.
    shed.Box({-10.0f, 0.0f, 1.0f}, {-7.0f, 3.0f, 4.8f});
    roof.Box({-10.2f, 3.0f, 0.8f}, {-6.95f, 3.2f, 5.0f});
    door.Box({-9.4f, 0.0f, 4.8f}, {-8.4f, 2.1f, 4.86f});
    trim.Box({-8.05f, 1.15f, 4.8f}, {-7.25f, 2.05f, 4.86f});
    glass.Box({-7.95f, 1.25f, 4.8f}, {-7.35f, 1.95f, 4.9f});
    // The apron before the door.
    apron.Box({-8.0f, -0.12f, 5.0f}, {8.0f, -0.015f, 15.0f});
    Mesh3dfFile file{{PaintMap(30, "paint_wall.bmp"), PaintMap(31, "paint_roof.bmp"), PaintMap(32, "paint_door.bmp"),
                      PaintMap(33, "paint_dark.bmp"), PaintMap(34, "paint_canopy.bmp"), PaintMap(35, "paint_concrete.bmp"),
                      SolidMap(30, 30), SolidMap(31, 31), SolidMap(32, 32), SolidMap(33, 33), SolidMap(34, 34),
                      SolidMap(35, 35), Part("Shed", shed, 30), Part("Roof", roof, 31), Part("Door", door, 32),
                      Part("Trim", trim, 33), Part("Windows", glass, 34), Part("Apron", apron, 35)}};
    return Write3df(file);
}

// The windsock: a 6 m pole with an orange sock pointing down the breeze (towards -z), its
// wide mouth at the pole.
std::string WindsockMesh() {
    ProgramMesh pole, sock;
    pole.Tube({0.0f, 0.0f, 0.0f}, {0.0f, 6.0f, 0.0f}, 0.06f, 0.04f, 8, true);
    sock.Tube({0.0f, 5.6f, 0.0f}, {0.0f, 5.6f, -1.6f}, 0.35f, 0.12f, 12, true);
    Mesh3dfFile file{{PaintMap(40, "paint_white.bmp"), PaintMap(41, "paint_orange.bmp"), SolidMap(40, 40),
                      SolidMap(41, 41), Part("Pole", pole, 40), Part("Sock", sock, 41)}};
    return Write3df(file);
}

// The trees of the default field: solid trees of three kinds (spruce, a broad-leaved tree
// of two shades, poplar), in irregular groups round the field and a few copses within it.
// They are built into a few meshes, one per sector round the field, so the whole wood is a
// handful of objects: one recording entry each per frame, and the sectors behind the
// camera are left out of the drawing.
enum class TreeKind { Spruce, Broadleaf, DarkBroadleaf, Poplar };
struct TreeSpot {
    TreeKind kind;
    float x, z, height;
};

// Every tree of the field, a fixed pattern: groups along a ring some 230 m from the middle
// of the field with gaps between them, a looser belt beyond, and copses inside the field.
std::vector<TreeSpot> FieldTrees() {
    std::vector<TreeSpot> trees;
    uint32_t seed = 1;
    auto next = [&seed]() { return Hash01(seed++ * 2654435761u); };
    auto kindFrom = [](float r) {
        return r < 0.35f ? TreeKind::Spruce : r < 0.6f ? TreeKind::Broadleaf : r < 0.8f ? TreeKind::DarkBroadleaf : TreeKind::Poplar;
    };
    auto heightOf = [](TreeKind kind, float r) {
        switch (kind) {
            case TreeKind::Spruce: return 11.0f + 9.0f * r;
            case TreeKind::Poplar: return 14.0f + 8.0f * r;
            default: return 8.0f + 7.0f * r;
        }
    };
    const float cx = 10.0f, cz = 60.0f;
    // The ring: groups of 3 to 12 trees, each of a main kind with others mixed in.
    float angle = 0.0f;
    while (angle < 2 * kPi - 0.05f) {
        const float spread = 0.05f + 0.1f * next();
        const int count = 2 + static_cast<int>(7.0f * next());
        const TreeKind main = kindFrom(next());
        const float radius = 215.0f + 30.0f * next();
        for (int i = 0; i < count; ++i) {
            const float a = angle + spread * next();
            const float r = radius + 22.0f * (next() - 0.5f);
            const TreeKind kind = next() < 0.7f ? main : kindFrom(next());
            trees.push_back({kind, cx + r * std::cos(a), cz + r * std::sin(a), heightOf(kind, next())});
        }
        angle += spread + 0.04f + 0.14f * next();
    }
    // A looser belt beyond, so the wood has depth.
    for (int i = 0; i < 36; ++i) {
        const float a = 2 * kPi * (i + next()) / 36.0f;
        const float r = 275.0f + 90.0f * next();
        const TreeKind kind = kindFrom(next());
        trees.push_back({kind, cx + r * std::cos(a), cz + r * std::sin(a), heightOf(kind, next())});
    }
    // The copses in the field (the scene's colliders stand in their crowns).
    const TreeSpot copses[] = {
        {TreeKind::Broadleaf, -60.0f, -40.0f, 11.0f}, {TreeKind::Spruce, -66.0f, -33.0f, 14.0f},
        {TreeKind::Poplar, -53.0f, -47.0f, 16.0f},    {TreeKind::DarkBroadleaf, -70.0f, -46.0f, 9.0f},
        {TreeKind::Broadleaf, 55.0f, 10.0f, 10.0f},   {TreeKind::Poplar, 20.0f, 160.0f, 17.0f},
        {TreeKind::Spruce, 27.0f, 166.0f, 12.0f},     {TreeKind::DarkBroadleaf, 14.0f, 170.0f, 10.0f},
        {TreeKind::Spruce, -45.0f, 95.0f, 13.0f},     {TreeKind::Spruce, -50.0f, 101.0f, 9.0f},
    };
    trees.insert(trees.end(), std::begin(copses), std::end(copses));
    return trees;
}

constexpr int kWoodSectors = 6;

// The meshes of the sectors of the field's wood: sector s holds the trees whose direction
// from the middle of the field lies in the s-th sixth of the circle.
std::vector<std::string> WoodMeshes() {
    std::vector<std::array<ProgramMesh, 5>> sectors(kWoodSectors);  // bark, spruce, leaf, dark leaf, poplar
    uint32_t seed = 7;
    for (const TreeSpot& tree : FieldTrees()) {
        float angle = std::atan2(tree.z - 60.0f, tree.x - 10.0f);
        if (angle < 0.0f) angle += 2 * kPi;
        const int sector = std::min(kWoodSectors - 1, static_cast<int>(angle / (2 * kPi) * kWoodSectors));
        auto& meshes = sectors[static_cast<size_t>(sector)];
        const float h = tree.height;
        const Vector3 foot{tree.x, -0.1f, tree.z};
        const float turn = 2 * kPi * Hash01(seed * 97u);
        ++seed;
        switch (tree.kind) {
            case TreeKind::Spruce: {
                meshes[0].Tube(foot, foot + Vector3{0, 0.3f * h, 0}, 0.025f * h, 0.02f * h, 5, false);
                for (int tier = 0; tier < 3; ++tier) {
                    const float base = h * (0.14f + 0.24f * tier), top = tier == 2 ? h : base + 0.46f * h;
                    meshes[1].Tube(foot + Vector3{0, base, 0}, foot + Vector3{0, top, 0}, 0.27f * h * (1.0f - 0.26f * tier), 0.0f,
                                   7, false);
                }
                break;
            }
            case TreeKind::Broadleaf:
            case TreeKind::DarkBroadleaf: {
                ProgramMesh& leaves = meshes[tree.kind == TreeKind::Broadleaf ? 2 : 3];
                meshes[0].Tube(foot, foot + Vector3{0, 0.5f * h, 0}, 0.05f * h, 0.03f * h, 5, false);
                leaves.Ellipsoid(foot + Vector3{0, 0.66f * h, 0}, {0.3f * h, 0.27f * h, 0.3f * h}, 7, 4, 0.3f, seed * 31u);
                const Vector3 lobe{0.2f * h * std::cos(turn), 0.5f * h, 0.2f * h * std::sin(turn)};
                leaves.Ellipsoid(foot + lobe, {0.22f * h, 0.19f * h, 0.22f * h}, 6, 4, 0.3f, seed * 53u);
                break;
            }
            case TreeKind::Poplar:
                meshes[0].Tube(foot, foot + Vector3{0, 0.25f * h, 0}, 0.03f * h, 0.02f * h, 5, false);
                meshes[4].Ellipsoid(foot + Vector3{0, 0.58f * h, 0}, {0.13f * h, 0.43f * h, 0.13f * h}, 6, 5, 0.18f, seed * 71u);
                break;
        }
    }
    std::vector<std::string> files;
    const char* const names[] = {"Trunks", "Spruces", "Leaves", "DarkLeaves", "Poplars"};
    for (const auto& meshes : sectors) {
        Mesh3dfFile file{{PaintMap(50, "paint_bark.bmp"), PaintMap(51, "paint_spruce.bmp"), PaintMap(52, "paint_leaf.bmp"),
                          PaintMap(53, "paint_leaf_dark.bmp"), PaintMap(54, "paint_poplar.bmp"), SolidMap(50, 50),
                          SolidMap(51, 51), SolidMap(52, 52), SolidMap(53, 53), SolidMap(54, 54)}};
        for (uint16_t i = 0; i < 5; ++i)
            if (!meshes[i].faces.empty()) file.records.push_back(Part(names[i], meshes[i], static_cast<uint16_t>(50 + i)));
        files.push_back(Write3df(file));
    }
    return files;
}

// The wood round the default field: one mesh object per sector.
std::string WoodModel() {
    std::string text =
        "; Wood: the trees of the default field, spruces, broad-leaved trees and poplars in\n"
        "; groups round the field and in a few copses (written by tools/makedata). The trees of\n"
        "; a sixth of the circle round the field make one mesh each.\n\n"
        "[Main]\nShortTitle=Wood\nModelNumber=0\n\n[3DObjects]\n";
    for (int i = 0; i < kWoodSectors; ++i) text += "Sector" + std::to_string(i + 1) + "\n";
    for (int i = 0; i < kWoodSectors; ++i)
        text += "\n[Sector" + std::to_string(i + 1) + "]\nMeshFile=wood" + std::to_string(i + 1) + ".3df\n";
    return text;
}

// The sky: a cloud layer 1000 m up, 60 km square, seen from below. Its faces look down; its
// normals look up, so the sun lights it from above as it lights the clouds, and the layer
// shows its map's own colours. The scene's fog turns it into the haze towards the horizon.
std::string SkyMesh() {
    ProgramMesh layer;
    // Cells of 2.5 km: the fog is worked out at their corners.
    constexpr int cells = 24;
    constexpr float half = 30000.0f, height = 1000.0f, step = 2 * half / cells;
    const Vector3 down{0, -1, 0};
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const float x0 = -half + step * i, z0 = -half + step * j;
            const uint16_t a = layer.Add({x0, height, z0}, down), b = layer.Add({x0 + step, height, z0}, down);
            const uint16_t c = layer.Add({x0 + step, height, z0 + step}, down), d = layer.Add({x0, height, z0 + step}, down);
            layer.Triangle(a, b, c);
            layer.Triangle(a, c, d);
        }
    for (Vector3& n : layer.normals) n = Vector3{0, 1, 0};
    Mesh3dfMaterial clouds = WingMap(60, 60, 2 * half, 2 * half);
    clouds.shininess41 = 1.0f;
    clouds.repeatU = clouds.repeatV = 12;
    Mesh3dfFile file{{Mesh3dfMap{60, "sky.bmp"}, clouds, Part("Clouds", layer, 60)}};
    return Write3df(file);
}

// The glider's canopy: the upper half of an ellipsoid on the pod, tinted glass whose
// alpha below 1 puts it into the blended pass.
std::string GliderCanopy() {
    XWriteMesh mesh;
    mesh.name = "Canopy";
    const uint32_t around = 12, along = 10;
    const Vector3 centre{0.0f, 0.03f, 0.17f}, radius{0.027f, 0.035f, 0.12f};
    for (uint32_t j = 0; j <= along; ++j) {
        float phi = -kPi / 2 + kPi * j / along;  // rear tip to front tip
        for (uint32_t i = 0; i <= around; ++i) {
            float theta = kPi * i / around;  // right side, over the top, to the left side
            Vector3 unit{std::cos(theta) * std::cos(phi), std::sin(theta) * std::cos(phi), std::sin(phi)};
            mesh.positions.push_back(
                {centre.x + radius.x * unit.x, centre.y + radius.y * unit.y, centre.z + radius.z * unit.z});
            mesh.normals.push_back(Vec3Normalize({unit.x / radius.x, unit.y / radius.y, unit.z / radius.z}));
        }
    }
    const uint32_t row = around + 1;
    for (uint32_t j = 0; j < along; ++j)
        for (uint32_t i = 0; i < around; ++i) {
            std::vector<uint32_t> face = {j * row + i, j * row + i + 1, (j + 1) * row + i + 1, (j + 1) * row + i};
            // Clockwise seen from outside; the diagonals tell even where an edge has shrunk
            // to the tip's point.
            Vector3 facing = Vec3Cross(mesh.positions[face[2]] - mesh.positions[face[0]],
                                       mesh.positions[face[3]] - mesh.positions[face[1]]);
            Vector3 outward = mesh.normals[face[0]] + mesh.normals[face[2]];
            if (Vec3Dot(facing, outward) < 0.0f) std::swap(face[1], face[3]);
            mesh.faces.push_back(face);
        }
    mesh.faceNormals = mesh.faces;
    XWriteMaterial glass;
    glass.name = "Glass";
    glass.diffuse[0] = 0.55f;
    glass.diffuse[1] = 0.7f;
    glass.diffuse[2] = 0.9f;
    glass.diffuse[3] = 0.45f;
    glass.power = 30.0f;
    glass.specular[0] = glass.specular[1] = glass.specular[2] = 1.0f;
    mesh.materials = {glass};
    mesh.faceMaterials = {0};
    XWriteFrame frame;
    frame.name = "CanopyFrame";
    frame.transform = MatrixIdentity();
    frame.meshes = {mesh};
    XWriteFile file;
    file.frames = {frame};
    return WriteXFile(file, XWriteForm::TextCompressed);
}

// Pictures: 64 x 64, drawn pixel by pixel.
template <class Colour>
Image Picture(uint32_t size, Colour colour) {
    Image image = MakeImage(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) image.SetPixel(x, y, colour(static_cast<float>(x) / size, static_cast<float>(y) / size));
    return image;
}

// Red with white stripes along the span and a darker leading edge.
Image TrainerWing() {
    return Picture(64, [](float u, float v) -> Argb {
        (void)v;
        float band = std::fmod(u * 4.0f + 4.0f, 1.0f);
        if (u < 0.08f) return MakeArgb(255, 150, 20, 20);
        return band < 0.5f ? MakeArgb(255, 210, 30, 30) : MakeArgb(255, 245, 245, 245);
    });
}

// White with a blue band and a thin red line.
Image GliderSkin() {
    return Picture(64, [](float u, float v) -> Argb {
        (void)u;
        if (v > 0.45f && v < 0.55f) return MakeArgb(255, 40, 80, 200);
        if (v > 0.58f && v < 0.61f) return MakeArgb(255, 200, 40, 40);
        return MakeArgb(255, 250, 250, 250);
    });
}

// A roundel with a clear background (alpha 0 outside the circle).
Image Roundel() {
    return Picture(64, [](float u, float v) -> Argb {
        float dx = u - 0.5f, dy = v - 0.5f;
        float r = std::sqrt(dx * dx + dy * dy);
        if (r > 0.48f) return MakeArgb(0, 0, 0, 0);
        if (r > 0.32f) return MakeArgb(255, 30, 60, 170);
        if (r > 0.17f) return MakeArgb(255, 250, 250, 250);
        return MakeArgb(255, 210, 30, 30);
    });
}

// A fixed speckle in 0..1 for a pixel (no random generator: the same file every time).
float Speckle(float u, float v) {
    uint32_t h = static_cast<uint32_t>(u * 4096.0f) * 73856093u ^ static_cast<uint32_t>(v * 4096.0f) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

uint8_t Channel(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

// Grass of the default field: speckled greens that tile seamlessly. The ground is lit by
// the sun's ambient share only (about 0.6), so the map is that much brighter than mown
// grass looks.
Image Grass() {
    return Picture(64, [](float u, float v) -> Argb {
        const float s = Speckle(u, v);
        return MakeArgb(255, Channel(125 + 45 * s), Channel(205 + 45 * s), Channel(70 + 30 * s));
    });
}

// The mown runway strip: lighter and yellower than the grass, two bands along its length,
// tiling along v.
Image Runway() {
    return Picture(64, [](float u, float v) -> Argb {
        const float s = Speckle(u, v);
        const float band = u < 0.5f ? 0.0f : 14.0f;
        return MakeArgb(255, Channel(170 + band + 20 * s), Channel(220 + band * 0.6f + 20 * s),
                        Channel(110 + band + 20 * s));
    });
}

// Smooth noise in 0..1 that repeats every `period` cells: values at the lattice points,
// blended with a smooth step between them.
float TiledNoise(float x, float y, int period, uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) {
        const uint32_t u = static_cast<uint32_t>(((i % period) + period) % period);
        const uint32_t v = static_cast<uint32_t>(((j % period) + period) % period);
        return Hash01(seed * 0x9E3779B9u + u * 73856093u + v * 19349663u);
    };
    auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    const float sx = smooth(fx), sy = smooth(fy);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// The cloud layer's map, 128 x 128, tiling: blue sky with soft white heaps of cloud.
Image SkyPicture() {
    constexpr uint32_t size = 128;
    Image image = MakeImage(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            float cloud = 0.0f, weight = 0.5f;
            for (int octave = 0; octave < 4; ++octave) {
                const int period = 4 << octave;
                cloud += weight * TiledNoise(x * period / static_cast<float>(size), y * period / static_cast<float>(size),
                                             period, 11u + static_cast<uint32_t>(octave));
                weight *= 0.5f;
            }
            const float cover = std::clamp((cloud / 0.9375f - 0.5f) * 4.5f, 0.0f, 1.0f);
            const float blue = 1.0f - cover;
            image.SetPixel(x, y, MakeArgb(255, Channel(72 * blue + 246 * cover), Channel(128 * blue + 246 * cover),
                                          Channel(222 * blue + 250 * cover)));
        }
    return image;
}

// A solid colour, 8 x 8.
Image SolidPicture(uint8_t r, uint8_t g, uint8_t b) { return MakeImage(8, 8, MakeArgb(255, r, g, b)); }

// The splash picture: a rounded blue plate with a red and white roundel and stripes on a
// black (transparent) ground.
Image SplashPicture() {
    constexpr uint32_t width = 320, height = 160;
    Image image = MakeImage(width, height, MakeArgb(255, 0, 0, 0));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) - width * 0.5f, v = static_cast<float>(y) - height * 0.5f;
            // A rounded rectangle: corners of radius 30.
            const float cx = std::max(std::abs(u) - (width * 0.5f - 30.0f), 0.0f);
            const float cy = std::max(std::abs(v) - (height * 0.5f - 30.0f), 0.0f);
            if (cx * cx + cy * cy > 30.0f * 30.0f) continue;
            Argb colour = MakeArgb(255, 30, 60, 150 + static_cast<int>(60.0f * y / height));
            const float rx = u + 100.0f, r = std::sqrt(rx * rx + v * v);
            if (r < 50.0f) colour = r < 22.0f ? MakeArgb(255, 210, 30, 30) : r < 36.0f ? MakeArgb(255, 250, 250, 250)
                                                                                  : MakeArgb(255, 200, 40, 40);
            else if (u > -30.0f && u < 130.0f && std::abs(v) < 40.0f && static_cast<int>(v + 40.0f) % 20 < 8)
                colour = MakeArgb(255, 240, 240, 240);
            image.SetPixel(x, y, colour);
        }
    return image;
}

// The hints window's skin: a soft light panel, 340 x 430.
Image HintsSkin() {
    constexpr uint32_t width = 340, height = 430;
    Image image = MakeImage(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const int shade = 235 - static_cast<int>(25.0f * y / height);
            const bool border = x < 6 || y < 6 || x >= width - 6 || y >= height - 6;
            image.SetPixel(x, y, border ? MakeArgb(255, 70, 90, 150) : MakeArgb(255, shade, shade, shade + 10));
        }
    return image;
}

// The control panel's skin, 570 x 460: a light face with darker wells behind the two
// previews and the two text blocks.
Image ControlPanelSkin() {
    constexpr uint32_t width = 570, height = 460;
    Image image = MakeImage(width, height);
    struct Well {
        uint32_t left, top, right, bottom;
    };
    const Well wells[] = {{14, 14, 126, 126}, {124, 24, 552, 116}, {437, 264, 549, 376}, {149, 274, 430, 366}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const int shade = 230 - static_cast<int>(30.0f * y / height);
            Argb colour = MakeArgb(255, shade - 10, shade, shade + 15);
            for (const Well& well : wells)
                if (x >= well.left && x < well.right && y >= well.top && y < well.bottom) colour = MakeArgb(255, 245, 245, 235);
            image.SetPixel(x, y, colour);
        }
    return image;
}

// The preview shown for an entry without a thumbnail of its own: sky over grass, 100 x 100.
Image DefaultThumbnail() {
    constexpr uint32_t size = 100;
    Image image = MakeImage(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            image.SetPixel(x, y, y < 60 ? MakeArgb(255, 120, 170, 230) : MakeArgb(255, 70, 140 + static_cast<int>(y % 7) * 4, 60));
    return image;
}

}  // namespace

void WriteSampleData(const std::string& dataFolder) {
    Save(dataFolder + "/MODELS/trainer.3df", TrainerMesh());
    Save(dataFolder + "/MODELS/trainer_prop.3df", TrainerPropellerMesh());
    // The scenery of the default field lives beside its scene, so that the models folder
    // holds only aircraft.
    const std::string field = dataFolder + "/SCENES/default/";
    Save(field + "hangar.3df", HangarMesh());
    Save(field + "windsock.3df", WindsockMesh());
    Save(field + "wood.3dm", WoodModel());
    const std::vector<std::string> wood = WoodMeshes();
    for (size_t i = 0; i < wood.size(); ++i) Save(field + "wood" + std::to_string(i + 1) + ".3df", wood[i]);
    Save(field + "sky.3df", SkyMesh());
    Save(dataFolder + "/MAPS/sky.bmp", WriteBmp(SkyPicture(), false));
    for (const Paint& paint : kPaints)
        Save(dataFolder + "/MAPS/" + paint.file, WriteBmp(SolidPicture(paint.r, paint.g, paint.b), false));
    Save(dataFolder + "/MODELS/glider.3df", GliderMesh());
    Save(dataFolder + "/MODELS/glider_canopy.x", GliderCanopy());
    Save(dataFolder + "/MAPS/trainer_wing.bmp", WriteBmp(TrainerWing(), false));
    Save(dataFolder + "/MAPS/glider_skin.bmp", WriteBmp(GliderSkin(), false));
    Save(dataFolder + "/MAPS/vl_roundel.bmp", WriteBmp(Roundel(), true));
    Save(dataFolder + "/MAPS/grass.bmp", WriteBmp(Grass(), false));
    Save(dataFolder + "/MAPS/runway.bmp", WriteBmp(Runway(), false));
    Save(dataFolder + "/sdata.sys", WriteBmp(SplashPicture(), false));
    Save(dataFolder + "/hskin.bmp", WriteBmp(HintsSkin(), false));
    Save(dataFolder + "/cskin.bmp", WriteBmp(ControlPanelSkin(), false));
    Save(dataFolder + "/thumbn.bmp", WriteBmp(DefaultThumbnail(), false));
    Save(dataFolder + "/SOUNDS/engine.wav", WritePcm16Wave(kEngineSampleRate, 1, EngineSound()));
}
