/*
 * Checks meshes, the ready-made shapes, extruded text and texture coordinate wrapping against
 * values worked out by hand. Every test that needs a device makes its own RecordingDevice, which
 * draws nothing visible but logs the calls and draws, so that a test can read back what a mesh
 * sent. The mesh tests mostly start from the same two quads and then sort, compact, clone or draw
 * them. The shape and text tests share two helpers, one for winding and normals, one for bounds.
 * The wrapping tests work on plain arrays and need no device.
 */
#include "platform/render/mesh.h"
#include "platform/render/recording_device.h"
#include "platform/render/shapes.h"
#include "platform/render/text_mesh.h"
#include "platform/render/texcoord_wrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Two quads side by side in the plane z = 0, facing -z: faces 0-1 attribute 1, faces
// 2-3 attribute 0 (so that sorting moves them).
MeshPtr TwoQuads(Device& device, uint32_t fvf = Fvf::Xyz | Fvf::Normal) {
    MeshPtr mesh = Mesh::Create(device, 4, 8, fvf);
    const Vector3 points[8] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {3, 1, 0}, {3, 0, 0}};
    for (uint32_t v = 0; v < 8; ++v) mesh->SetPosition(v, points[v]);
    mesh->Vertices()->Unlock();
    // Corner order sets the facing: for 0, 1, 2 the edges (0,1,0) and (1,1,0) have the cross
    // product (0,0,-1), so the quad faces -z. Both quads put the shared diagonal in edge 2 of
    // their first face and edge 0 of their second.
    mesh->SetFace(0, 0, 1, 2);
    mesh->SetFace(1, 0, 2, 3);
    mesh->SetFace(2, 4, 5, 6);
    mesh->SetFace(3, 4, 6, 7);
    mesh->Indices()->Unlock();
    mesh->Attributes() = {1, 1, 0, 0};
    return mesh;
}

TEST(Mesh, DrawsSubsetsThroughTheAttributeTableAfterSorting) {
    RecordingDevice device;
    MeshPtr mesh = TwoQuads(device);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Indices()->Format(), IndexFormat::Index16);
    device.BeginScene();
    // Without a table: runs of faces.
    EXPECT_EQ(mesh->DrawSubset(device, 0), DeviceResult::Ok);
    ASSERT_EQ(device.Draws().size(), 1u);
    // Attribute 0 sits on faces 2 and 3, so the run starts at index 2 * 3 = 6.
    EXPECT_EQ(device.Draws()[0].startIndex, 6u);
    EXPECT_EQ(device.Draws()[0].primitiveCount, 2u);
    EXPECT_TRUE(device.HasCall("SetVertexFormat Xyz|Normal"));
    // The stride of 24 is 12 bytes of position and 12 of normal.
    EXPECT_TRUE(device.HasCall("SetStreamSource vb#1 24"));

    std::vector<uint32_t> adjacency = mesh->GenerateAdjacency(0.0f), remapped, faceRemap;
    ASSERT_EQ(mesh->OptimizeInplace(MeshOptimize::Compact | MeshOptimize::AttributeSort, &adjacency, &remapped, &faceRemap),
              DeviceResult::Ok);
    EXPECT_EQ(mesh->Attributes(), (std::vector<uint32_t>{0, 0, 1, 1}));
    // The two pairs of faces change places, so this list reads the same from old to new as from
    // new to old. The order inside each pair is kept.
    EXPECT_EQ(faceRemap, (std::vector<uint32_t>{2, 3, 0, 1}));
    ASSERT_EQ(mesh->AttributeTable().size(), 2u);
    const AttributeRange& first = mesh->AttributeTable()[0];
    EXPECT_EQ(first.attributeId, 0u);
    EXPECT_EQ(first.faceStart, 0u);
    EXPECT_EQ(first.faceCount, 2u);
    // Sorting moved the faces but not the vertices: the faces of attribute 0 still use vertices 4
    // to 7.
    EXPECT_EQ(first.vertexStart, 4u);
    EXPECT_EQ(first.vertexCount, 4u);
    // Faces 0 and 1 (old 2 and 3) share their diagonal.
    EXPECT_EQ(remapped[0 * 3 + 2], 1u);
    // The adjacency has three entries a face, entry e for the edge from corner e to the next. New
    // face 0 is 4, 5, 6, whose edge 2 runs from 6 to 4; new face 1 is 4, 6, 7, whose edge 0 runs
    // from 4 to 6.
    EXPECT_EQ(remapped[1 * 3 + 0], 0u);

    // Clearing the log also drops the earlier draw, so the count below covers these two calls
    // alone.
    device.ClearLog();
    mesh->DrawSubset(device, 1);
    mesh->DrawSubset(device, 7);  // not in the table: nothing
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].startIndex, 6u);
    EXPECT_TRUE(device.HasCall("DrawIndexedPrimitive TriangleList 0 4 6 2"));
}

TEST(Mesh, CompactDropsUnusedVertices) {
    RecordingDevice device;
    MeshPtr mesh = Mesh::Create(device, 1, 5, Fvf::Xyz);
    for (uint32_t v = 0; v < 5; ++v) mesh->SetPosition(v, {static_cast<float>(v), 0, 0});
    // Vertices 0 and 1 are unused. The others keep their order and move down to 0, 1 and 2, so the
    // face 4, 2, 3 becomes 2, 0, 1.
    mesh->SetFace(0, 4, 2, 3);
    ASSERT_EQ(mesh->OptimizeInplace(MeshOptimize::Compact, nullptr, nullptr), DeviceResult::Ok);
    EXPECT_EQ(mesh->VertexCount(), 3u);
    EXPECT_EQ(mesh->FaceVertex(0, 0), 2u);
    EXPECT_EQ(mesh->Position(2).x, 4.0f);
    EXPECT_EQ(mesh->Position(0).x, 2.0f);
}

TEST(Mesh, ComputedNormalsPointOutOfTheClockwiseSide) {
    RecordingDevice device;
    MeshPtr mesh = TwoQuads(device);
    ASSERT_EQ(mesh->ComputeNormals(), DeviceResult::Ok);
    for (uint32_t v = 0; v < 8; ++v) {
        Vector3 n = mesh->Normal(v);
        EXPECT_NEAR(n.z, -1.0f, 1e-6f);  // towards a camera on the -z side
    }
    MeshPtr noNormals = TwoQuads(device, Fvf::Xyz);
    EXPECT_EQ(noNormals->ComputeNormals(), DeviceResult::InvalidCall);
}

TEST(Mesh, CloneToAnotherFormatKeepsWhatBothHave) {
    RecordingDevice device;
    MeshPtr mesh = TwoQuads(device, Fvf::Xyz);
    MeshPtr clone = mesh->CloneFvf(device, Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Tex1);
    ASSERT_NE(clone, nullptr);
    // 12 bytes of position, 12 of normal, 4 of diffuse and 8 for one texture coordinate pair make
    // 36.
    EXPECT_EQ(clone->Stride(), 36u);
    EXPECT_EQ(clone->Position(6).x, 3.0f);
    // The source has neither normal nor diffuse, so the clone gets defaults: zero here and opaque
    // white for the colour.
    EXPECT_EQ(clone->Normal(6).z, 0.0f);
    Argb diffuse;
    std::memcpy(&diffuse, clone->VertexData(6) + clone->Layout().diffuseOffset, 4);
    EXPECT_EQ(diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(clone->FaceVertex(3, 2), 7u);
    EXPECT_EQ(clone->Attributes(), mesh->Attributes());
    EXPECT_EQ(mesh->CloneFvf(device, Fvf::XyzRhw), nullptr);
    EXPECT_EQ(Mesh::Create(device, 0, 3, Fvf::Xyz), nullptr);
    // 70000 vertices are more than the 65536 that a 16-bit index can tell apart.
    EXPECT_EQ(Mesh::Create(device, 1, 70000, Fvf::Xyz)->Indices()->Format(), IndexFormat::Index32);
}

// Every face of a closed convex shape centred on the origin faces outwards: its
// clockwise normal points away from the centre, and agrees with its vertex normals.
void ExpectOutwardClockwiseFaces(const Mesh& mesh, bool convex) {
    // Counting the bad faces gives one failure for a whole shape instead of one for each face.
    uint32_t wrong = 0;
    for (uint32_t f = 0; f < mesh.FaceCount(); ++f) {
        Vector3 a = mesh.Position(mesh.FaceVertex(f, 0)), b = mesh.Position(mesh.FaceVertex(f, 1)),
                c = mesh.Position(mesh.FaceVertex(f, 2));
        Vector3 facing = Vec3Cross(b - a, c - a);
        // The cross product is twice the area of the face; a face with almost none has no usable
        // direction.
        if (Vec3Length(facing) < 1e-9f) continue;
        // The sum is not normalised, because only the sign of the dot product matters.
        Vector3 normals = mesh.Normal(mesh.FaceVertex(f, 0)) + mesh.Normal(mesh.FaceVertex(f, 1)) + mesh.Normal(mesh.FaceVertex(f, 2));
        if (Vec3Dot(facing, normals) <= 0.0f) ++wrong;
        // The face centre serves as the direction away from the origin. That holds only if the
        // origin lies inside a convex shape, so other callers pass false.
        if (convex && Vec3Dot(facing, (a + b + c) * (1.0f / 3)) <= 0.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v) EXPECT_NEAR(Vec3Length(mesh.Normal(v)), 1.0f, 1e-4f);
}

void ExpectBounds(const Mesh& mesh, Vector3 low, Vector3 high, float tolerance = 1e-4f) {
    Vector3 a, b;
    mesh.ComputeBounds(a, b);
    EXPECT_NEAR(a.x, low.x, tolerance);
    EXPECT_NEAR(a.y, low.y, tolerance);
    EXPECT_NEAR(a.z, low.z, tolerance);
    EXPECT_NEAR(b.x, high.x, tolerance);
    EXPECT_NEAR(b.y, high.y, tolerance);
    EXPECT_NEAR(b.z, high.z, tolerance);
}

TEST(Shapes, FollowTheirSizesAxesAndWinding) {
    RecordingDevice device;
    MeshPtr box = CreateBox(device, 1, 2, 3);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->FaceCount(), 12u);
    // Four vertices for each of six sides: a corner cannot be shared, as its three sides need
    // different normals.
    EXPECT_EQ(box->VertexCount(), 24u);
    ExpectBounds(*box, {-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f});
    ExpectOutwardClockwiseFaces(*box, true);

    MeshPtr cylinder = CreateCylinder(device, 1.0f, 0.5f, 2.0f, 8, 3);
    ASSERT_NE(cylinder, nullptr);
    ExpectBounds(*cylinder, {-1, -1, -1}, {1, 1, 1});
    ExpectOutwardClockwiseFaces(*cylinder, true);
    // Radius 1 at the -z end, 0.5 at the +z end.
    for (uint32_t v = 0; v < cylinder->VertexCount(); ++v) {
        Vector3 p = cylinder->Position(v);
        float r = std::hypot(p.x, p.y);
        // With three stacks the inner rings lie near z = -1/3 and 1/3, so these limits pick out
        // the ends. Only an upper bound is tested, which a vertex inside a cap meets too.
        if (p.z < -0.99f) {
            EXPECT_LE(r, 1.0f + 1e-5f);
        }
        if (p.z > 0.99f) {
            EXPECT_LE(r, 0.5f + 1e-5f);
        }
    }

    MeshPtr polygon = CreatePolygon(device, 1.0f, 6);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->FaceCount(), 6u);
    // The radius is side / (2 sin(pi / n)), here 1 / (2 * 0.5) = 1.
    ExpectBounds(*polygon, {-1, -std::sqrt(3.0f) / 2, 0}, {1, std::sqrt(3.0f) / 2, 0});  // side 1: radius 1
    for (uint32_t v = 0; v < polygon->VertexCount(); ++v) EXPECT_EQ(polygon->Normal(v).z, 1.0f);
    // Not tested as convex: the plane goes through the origin, so the dot product with the face
    // centre would be 0 and count as wrong.
    ExpectOutwardClockwiseFaces(*polygon, false);

    MeshPtr sphere = CreateSphere(device, 2.0f, 8, 6);
    ASSERT_NE(sphere, nullptr);
    // Two poles and five rings of eight vertices between the six stacks.
    EXPECT_EQ(sphere->VertexCount(), 2u + 8u * 5u);
    // Eight triangles at each pole and 16 in each of the four bands between rings: 16 + 64 = 80.
    EXPECT_EQ(sphere->FaceCount(), 2u * 8u * 5u);
    EXPECT_EQ(sphere->Position(0).z, 2.0f);  // poles on z
    ExpectOutwardClockwiseFaces(*sphere, true);

    MeshPtr torus = CreateTorus(device, 0.25f, 1.0f, 8, 12);
    ASSERT_NE(torus, nullptr);
    EXPECT_EQ(torus->VertexCount(), 96u);
    ExpectBounds(*torus, {-1.25f, -1.25f, -0.25f}, {1.25f, 1.25f, 0.25f}, 0.05f);
    // The inner half of the tube faces the axis, so the convex test would fail there.
    ExpectOutwardClockwiseFaces(*torus, false);

    MeshPtr teapot = CreateTeapot(device);
    ASSERT_NE(teapot, nullptr);
    Vector3 low, high;
    teapot->ComputeBounds(low, high);
    EXPECT_NEAR(low.y + high.y, 0.0f, 0.05f);  // centred in height
    EXPECT_GT(high.x, 1.2f);                     // the spout towards +x
    EXPECT_LT(low.x, -1.2f);                     // the handle
    ExpectOutwardClockwiseFaces(*teapot, false);
    // Each shape is one subset.
    for (const Mesh* mesh : {box.get(), cylinder.get(), polygon.get(), sphere.get(), torus.get(), teapot.get()}) {
        ASSERT_EQ(mesh->AttributeTable().size(), 1u);
        EXPECT_EQ(mesh->AttributeTable()[0].faceCount, mesh->FaceCount());
    }
}

TEST(Shapes, RefuseWhatCannotBeMade) {
    RecordingDevice device;
    EXPECT_EQ(CreateBox(device, -1, 1, 1), nullptr);
    EXPECT_EQ(CreateCylinder(device, 1, 1, 1, 1, 1), nullptr);
    EXPECT_EQ(CreateCylinder(device, 1, 1, 1, 8, 0), nullptr);
    // NaN compares false with everything, so a plain check for a negative radius would let it
    // through.
    EXPECT_EQ(CreateCylinder(device, std::nanf(""), 1, 1, 8, 1), nullptr);
    EXPECT_EQ(CreatePolygon(device, 1, 2), nullptr);
    EXPECT_EQ(CreateSphere(device, 1, 1, 8), nullptr);
    EXPECT_EQ(CreateSphere(device, 1, 100000, 100000), nullptr);  // beyond 16-bit indices
    EXPECT_EQ(CreateTorus(device, 1, 1, 2, 8), nullptr);
    // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits, so a size check on such a product
    // would see a tiny mesh.
    EXPECT_EQ(CreateTorus(device, 1, 1, 0x10000, 0x10000), nullptr);
    EXPECT_NE(CreateCylinder(device, 0, 1, 1, 8, 1), nullptr);  // a cone
    // The cone was a temporary and is gone by now, so this covers both the refused calls and the
    // one that succeeded.
    EXPECT_EQ(device.Resources().LiveTotal(), 0u);
}

TEST(TextMeshes, ExtrudeTheGlyphsOfAFoundFont) {
    RecordingDevice device;
    MeshPtr text = CreateTextMesh(device, "MS Sans Serif", "Volantis", 0.001f, 1.0f);
    ASSERT_NE(text, nullptr);
    Vector3 low, high;
    text->ComputeBounds(low, high);
    // The text is extruded towards -z, from 0 to minus the depth.
    EXPECT_NEAR(low.z, -1.0f, 1e-6f);
    EXPECT_NEAR(high.z, 0.0f, 1e-6f);
    EXPECT_GE(low.x, -0.1f);
    EXPECT_GT(high.x, 3.0f);  // eight letters of about half an em
    EXPECT_LT(high.x, 7.0f);
    EXPECT_GE(low.y, -0.05f);  // no descenders in "Volantis"
    EXPECT_GT(high.y, 0.6f);   // capital height
    EXPECT_LT(high.y, 1.0f);
    ExpectOutwardClockwiseFaces(*text, false);

    MeshPtr flat = CreateTextMesh(device, "Arial", "o", 0.01f, 0.0f);
    ASSERT_NE(flat, nullptr);  // faces only, no sides
    MeshPtr holes = CreateTextMesh(device, "Arial", "o", 0.01f, 0.5f);
    EXPECT_GT(holes->FaceCount(), flat->FaceCount());

    EXPECT_EQ(CreateTextMesh(device, "Arial", "", 0.001f, 1.0f), nullptr);
    // Blanks and line breaks have no outline, so there is nothing to build.
    EXPECT_EQ(CreateTextMesh(device, "Arial", "   \n", 0.001f, 1.0f), nullptr);
    EXPECT_EQ(CreateTextMesh(device, "Arial", "x", 0.001f, -1.0f), nullptr);
    // 8-bit characters are Windows-1252.
    EXPECT_NE(CreateTextMesh(device, "No Such Font", "\xE9\x80", 0.001f, 1.0f), nullptr);
}

TEST(TexCoordWrap, TrianglesOfStripsAndFansKeepTheirWinding) {
    std::vector<uint32_t> elements{10, 11, 12, 13, 14};
    // Two elements are left over after the first triangle and are dropped.
    EXPECT_EQ(TriangleCorners(PrimitiveType::TriangleList, elements), (std::vector<uint32_t>{10, 11, 12}));
    // Every second triangle of a strip has its first two corners swapped, 11, 12, 13 becoming 12,
    // 11, 13, or it would face the other way.
    EXPECT_EQ(TriangleCorners(PrimitiveType::TriangleStrip, elements),
              (std::vector<uint32_t>{10, 11, 12, 12, 11, 13, 12, 13, 14}));
    EXPECT_EQ(TriangleCorners(PrimitiveType::TriangleFan, elements),
              (std::vector<uint32_t>{10, 11, 12, 10, 12, 13, 10, 13, 14}));
}

TEST(TexCoordWrap, CoordinatesTakeTheShorterWayRound) {
    FvfLayout layout = DescribeFvf(Fvf::Xyz | Fvf::Tex2);
    struct V {
        // Seven packed floats, 28 bytes, in the order of the Xyz and Tex2 layout, since the
        // vertices are passed and read back as raw bytes.
        float x, y, z, u0, v0, u1, v1;
    };
    std::vector<V> vertices{{0, 0, 0, 0.9f, 0.9f, 0.9f, 0.5f}, {0, 0, 0, 0.1f, 0.2f, 0.1f, 0.5f}, {0, 0, 0, 0.5f, 0.3f, 2.95f, 0.5f}};
    std::vector<uint8_t> block = GatherVertices(reinterpret_cast<const uint8_t*>(vertices.data()), sizeof(V), layout, {0, 1, 2});
    // One mask for each set; zero leaves a set as it is.
    std::array<uint32_t, kMaxTexCoordSets> wrap{};
    wrap[0] = Wrap::U;            // set 0: u only
    wrap[1] = Wrap::U | Wrap::V;  // set 1: both
    WrapTriangleTexCoords(block, layout, wrap);
    const V* out = reinterpret_cast<const V*>(block.data());
    EXPECT_FLOAT_EQ(out[1].u0, 1.1f);  // 0.9 -> 1.1 is shorter than 0.9 -> 0.1
    // The reference is the first corner as given, not the one before: measured from 1.1, the 0.5
    // would have moved to 1.5.
    EXPECT_FLOAT_EQ(out[2].u0, 0.5f);  // within half of 0.9 already
    // Wrapped, it would have become 1.2, as 0.2 is 0.7 away from 0.9.
    EXPECT_FLOAT_EQ(out[1].v0, 0.2f);  // v is not wrapped in set 0
    EXPECT_FLOAT_EQ(out[1].u1, 1.1f);
    // More than one whole turn can come off: 2.95 is 2.05 away from 0.9, so 2 is subtracted.
    EXPECT_NEAR(out[2].u1, 0.95f, 1e-6f);
}

}  // namespace
