// The binary mesh importer: axes, winding, materials, texture coordinates, skip flags, the
// records it skips, and every damaged file.

#include "scene/mesh_mapping.h"
#include "tests/scene/scene_test_support.h"

#include <cctype>
#include <cmath>
#include <random>

namespace {

// The three checks are non-fatal, so a failure in x still shows what y and z came to. A tolerance
// of 0 demands exact equality, which the bounds checks use because those values are copied rather
// than computed.
void ExpectNear(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

using MeshFileTest = SceneTest;

// Positions and normals go from file (x, y, z) to program (x, z, y), so (1, 2, 3) is expected as
// (1, 3, 2). Swapping two axes mirrors the space and would turn faces inside out, so the importer
// also swaps the last two corners of a face: 0, 1, 2 becomes 0, 2, 1.
TEST_F(MeshFileTest, ConvertsAxesAndReversesWinding) {
    Mesh3dfPart part;
    part.name = "Body";
    part.positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // Lengths of 2 and 3 show that the importer normalises: (0, 0, 2) must come out as (0, 1, 0),
    // and (0, 3, 0) as (0, 0, 1).
    part.normals = {{0, 0, 2}, {1, 0, 0}, {0, 3, 0}};
    part.faces = {{0, 1, 2}};
    part.boundsMin = {-1, -2, -3};
    part.boundsMax = {1, 2, 3};
    part.materialIndex = 7;
    EXPECT_EQ(Import({{part, PlainMaterial(7)}}, nullptr, "/meshes/body.3df"), 0);
    ASSERT_EQ(MeshPartTable.Count, 1);
    const Object3DMesh& p = Part(0);
    ASSERT_EQ(p.VertexCount, 3u);
    ExpectNear(p.Vertices[0].position, 1, 3, 2);
    ExpectNear(p.Vertices[0].normal, 0, 1, 0);
    ExpectNear(p.Vertices[1].normal, 1, 0, 0);
    ExpectNear(p.Vertices[2].normal, 0, 0, 1);
    // A part whose material has no mapping keeps zero texture coordinates.
    EXPECT_EQ(p.Vertices[1].u, 0.0f);
    EXPECT_EQ(p.Indices, (std::vector<uint16_t>{0, 2, 1}));
    EXPECT_EQ(p.IndexCount, 3u);
    // The box stays as the file stores it.
    ExpectNear(p.BoundsMin, -1, -2, -3, 0);
    ExpectNear(p.BoundsMax, 1, 2, 3, 0);
    EXPECT_EQ(p.MaterialIndex, 7u);
    EXPECT_EQ(p.dataFilePath, "/meshes/body.3df");
    EXPECT_TRUE(messages.Messages().empty());
}

// The material table outlives an import, so a part may take its colour from a file read earlier.
// Within one file the order does not matter: parts A and B stand before material 6 in the second
// file, yet B gets its colour, so materials are looked up once the records are read.
TEST_F(MeshFileTest, MaterialsAccumulateAcrossFilesAndLaterRecordsReplace) {
    Import({{PlainMaterial(5, 255, 0, 0), PlainMaterial(6, 0, 255, 0)}});
    EXPECT_EQ(MeshPartTable.Count, 0);
    // The second file has no material 5 of its own; its material 6 replaces the first's.
    Import({{TrianglePart("A", 5), TrianglePart("B", 6), PlainMaterial(6, 0, 0, 51)}});
    ASSERT_EQ(MeshPartTable.Count, 2);
    EXPECT_EQ(Part(0).Color, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    // Colour bytes are divided by 255, so 51 gives 0.2.
    EXPECT_EQ(Part(1).Color, (std::array<float, 3>{0.0f, 0.0f, 0.2f}));
    // Without this, material 5 of the first file would still be in the table and would colour the
    // part red.
    ClearMaterialAndMapTables();
    Import({{TrianglePart("A", 5)}});
    // No material: untextured white.
    EXPECT_EQ(Part(0).Color, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(Part(0).HasTexture, 0);
}

// In these cases a part is shiny when f41 differs from 1 or f61 is above 0, blended when f53 is
// above 0 and reflective when f61 is above 0. The first row has f41 at 1 and is shiny through f61
// alone.
TEST_F(MeshFileTest, MaterialFlags) {
    struct Case {
        float f41, f53, f61;
        uint8_t shiny, blend, reflective;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.5f, 1, 0, 1}, {1.0f, 0.0f, 0.0f, 0, 0, 0}, {0.5f, 0.0f, 0.0f, 1, 0, 0},
        {1.0f, 0.25f, 0.0f, 0, 1, 0}, {0.0f, 1.0f, 1.0f, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // Part 0 and material 1 are used again by the next case, so the tables start empty each
        // time.
        ResetMeshTables();
        Mesh3dfMaterial m = PlainMaterial(1);
        m.shininess41 = c.f41;
        m.blend53 = c.f53;
        m.reflect61 = c.f61;
        Import({{TrianglePart("P", 1), m}});
        ASSERT_EQ(MeshPartTable.Count, 1);
        EXPECT_EQ(Part(0).Shiny, c.shiny) << c.f41 << " " << c.f61;
        EXPECT_EQ(Part(0).ColorBlend, c.blend);
        EXPECT_EQ(Part(0).Reflective, c.reflective);
        // None of the three flags makes a part textured; that takes a mapping type and a map.
        EXPECT_EQ(Part(0).HasTexture, 0);
    }
}

// The file holds only a material, so the test reads the table entry itself rather than a part. A
// repeat count or size of 0 is stored as 1, while other values stay as they are: sizes 0, 2, 0
// become 1, 2, 1. Planar mapping divides by the sizes, so a stored 0 would spoil the coordinates.
TEST_F(MeshFileTest, MaterialRecordValuesAndReplacementsOfZero) {
    Mesh3dfMaterial m = PlainMaterial(3, 51, 102, 255);
    m.unused37 = 255;
    m.mappingType = 1;
    m.mapIndex = 9;
    m.repeatU = 0;
    m.repeatV = 0;
    m.s89 = 0.0f;
    m.s93 = 2.0f;
    m.s97 = 0.0f;
    m.o77 = 0.5f;
    m.angleC = 0.25f;
    Import({{m}});
    // Fatal, because the next line dereferences the entry.
    ASSERT_TRUE(MaterialTable[3]);
    const ObjectTexture& t = *MaterialTable[3];
    EXPECT_FLOAT_EQ(t.Red, 0.2f);
    EXPECT_FLOAT_EQ(t.Green, 0.4f);
    EXPECT_FLOAT_EQ(t.Blue, 1.0f);
    EXPECT_FLOAT_EQ(t.Unused37, 1.0f);
    EXPECT_EQ(t.MappingType, 1);
    EXPECT_EQ(t.MapIndex, 9);
    EXPECT_EQ(t.RepeatU, 1);
    EXPECT_EQ(t.RepeatV, 1);
    EXPECT_EQ(t.Sizes, (std::array<float, 3>{1.0f, 2.0f, 1.0f}));
    EXPECT_EQ(t.Offsets[0], 0.5f);
    EXPECT_EQ(t.Angles[2], 0.25f);
}

// The texture name reaches a part in two steps: the part names material 2, and that material names
// map 4, whose record holds the file name. The mapping values are copied from the material into
// the part.
TEST_F(MeshFileTest, TexturedPartsTakeTheMapAndMappingParameters) {
    Mesh3dfMaterial m = PlainMaterial(2);
    m.mappingType = 1;
    m.mapIndex = 4;
    m.repeatU = 3;
    m.repeatV = 2;
    m.s93 = 5.0f;
    m.angleB = 0.5f;
    Import({{Mesh3dfMap{4, "Wood.bmp"}, TrianglePart("P", 2), m}});
    ASSERT_EQ(MeshPartTable.Count, 1);
    const Object3DMesh& p = Part(0);
    EXPECT_EQ(p.HasTexture, 1);
    EXPECT_EQ(p.TextureName, "Wood.bmp");
    EXPECT_EQ(p.MappingType, 1);
    EXPECT_EQ(p.RepeatU, 3);
    EXPECT_EQ(p.RepeatV, 2);
    EXPECT_EQ(p.MappingSizes[1], 5.0f);
    EXPECT_EQ(p.MappingAngles[1], 0.5f);
    ASSERT_TRUE(MapTable[4]);
    EXPECT_EQ(MapTable[4]->TextureFileName, "Wood.bmp");

    // A textured material whose map is missing leaves the part untextured.
    ResetMeshTables();
    // The material still asks for map 4, but neither the emptied tables nor this file supply it.
    // The part then loses its texture flag as well as the name.
    Import({{TrianglePart("P", 2), m}});
    EXPECT_EQ(Part(0).HasTexture, 0);
    EXPECT_EQ(Part(0).TextureName, "");
    // A mapping type past 3 is textured but gets no coordinates.
    ResetMeshTables();
    m.mappingType = 7;
    Import({{Mesh3dfMap{4, "Wood.bmp"}, TrianglePart("P", 2), m}});
    EXPECT_EQ(Part(0).HasTexture, 1);
    for (const MeshVertex& v : Part(0).Vertices) EXPECT_EQ(v.u + v.v, 0.0f);
}

// Planar mapping with no angles: u follows program z (file y), v the negative program y.
TEST_F(MeshFileTest, PlanarCoordinates) {
    Mesh3dfMaterial m = PlainMaterial(1);
    m.mappingType = 1;
    m.repeatU = 2;
    m.repeatV = 3;
    m.s89 = 4.0f;  // scales the mapping's z
    m.s93 = 2.0f;  // scales the mapping's y
    Mesh3dfPart part;
    // In program axes these are (0, 0, 0), (0, 0, 4) and (0, 2, 0). Vertex 1 therefore differs
    // from vertex 0 only in what drives u, and vertex 2 only in what drives v.
    part.positions = {{0, 0, 0}, {0, 4, 0}, {0, 0, 2}};
    part.faces = {{0, 1, 2}};
    part.boundsMin = {0, 0, 0};
    part.boundsMax = {0, 4, 2};  // centre in program axes (0, 1, 2)
    part.materialIndex = 1;
    Import({{Mesh3dfMap{0, "m.bmp"}, part, m}});
    const Object3DMesh& p = Part(0);
    // Program positions (0,0,0), (0,0,4), (0,2,0); less the centre, over the sizes.
    EXPECT_NEAR(p.Vertices[0].u, (0.0f - 2.0f) / 4.0f * 2.0f, 1e-5f);
    // The vertex lies 1 below the centre in y; over the size 2 that is -0.5, times the repeat 3 it
    // is -1.5, and the negation makes v 1.5. For u, 2 below the centre in z over the size 4, times
    // the repeat 2, gives -1.
    EXPECT_NEAR(p.Vertices[0].v, (1.0f / 2.0f) * 3.0f, 1e-5f);
    EXPECT_NEAR(p.Vertices[1].u, (4.0f - 2.0f) / 4.0f * 2.0f, 1e-5f);
    EXPECT_NEAR(p.Vertices[2].v, -(1.0f / 2.0f) * 3.0f, 1e-5f);
}

// Both mappings take u from the angle around the vertical axis as a fraction of a full turn,
// starting at +x and passing through +z. File point (0, 1, 0) is program (0, 0, 1), a quarter
// turn, so u is 0.25.
TEST_F(MeshFileTest, CylindricalAndSphericalCoordinates) {
    for (uint16_t type : {uint16_t{2}, uint16_t{3}}) {
        ResetMeshTables();
        Mesh3dfMaterial m = PlainMaterial(1);
        m.mappingType = type;
        // If the repeat were applied, the first vertex would have u = 1.25 instead of 0.25.
        m.repeatU = 5;  // not used by these mappings
        Mesh3dfPart part;
        // Program points +z, +x, -x, -z of the axis, and one up the axis at +z.
        part.positions = {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 2}};
        // The face uses only the first three vertices; the other two get coordinates all the same,
        // because mapping works on vertices and not on faces.
        part.faces = {{0, 1, 2}};
        part.materialIndex = 1;
        Import({{Mesh3dfMap{0, "m.bmp"}, part, m}});
        const Object3DMesh& p = Part(0);
        SCOPED_TRACE(type);
        EXPECT_NEAR(p.Vertices[0].u, 0.25f, 1e-6f);
        EXPECT_NEAR(p.Vertices[1].u, 0.0f, 1e-6f);
        EXPECT_NEAR(p.Vertices[2].u, 0.5f, 1e-6f);
        EXPECT_NEAR(p.Vertices[3].u, 0.75f, 1e-6f);
        EXPECT_NEAR(p.Vertices[4].u, 0.25f, 1e-6f);
        // File point (0, 1, 2) is 2 up the program's y axis. Its angle is that of vertex 0, so u
        // does not change, and v is the negated height.
        EXPECT_NEAR(p.Vertices[4].v, -2.0f, 1e-5f);
    }
    // The angle runs from 0 up to a full turn instead of going negative past half a turn: (1, -1)
    // gives seven eighths of a turn, not minus one eighth. The constant is a quarter of pi.
    EXPECT_NEAR(MappingAngle(1.0f, 1.0f), 0.7853982f, 1e-6f);
    EXPECT_NEAR(MappingAngle(-1.0f, 1.0f), 3.0f * 0.7853982f, 1e-6f);
    EXPECT_NEAR(MappingAngle(-1.0f, -1.0f), 5.0f * 0.7853982f, 1e-6f);
    EXPECT_NEAR(MappingAngle(1.0f, -1.0f), 7.0f * 0.7853982f, 1e-6f);
    // Components this close to zero count as having no direction and give 0, not the eighth of a
    // turn their ratio would suggest.
    EXPECT_EQ(MappingAngle(0.000005f, 0.000005f), 0.0f);
}

// A part's name must match a list entry exactly, case included: "canopy" in the LowDetail list
// leaves the part "Canopy" alone. One name may stand in several lists, as "Wheel" does, and then
// sets several flags.
TEST_F(MeshFileTest, SkipFlagsFollowTheOwnersListsExactly) {
    std::vector<std::string> lists[6];
    lists[4] = {"Canopy"};       // Zoom
    lists[0] = {"canopy", "Wheel"};  // LowDetail: differs in case from Canopy
    lists[3] = {"Wheel"};        // Shadow
    SkipRenderLists owner;
    // The owner holds pointers to the lists, not copies, so the lists have to live until the
    // import is done.
    for (size_t i = 0; i < 6; ++i) owner.lists[i] = &lists[i];
    Import({{TrianglePart("Canopy"), TrianglePart("Wheel")}}, &owner);
    const Object3DMesh& canopy = Part(0);
    EXPECT_EQ(canopy.SkipOnZoom, 1);
    EXPECT_EQ(canopy.SkipOnLowDetail + canopy.SkipOnHighDetail + canopy.SkipOnDistance + canopy.SkipOnShadow +
                  canopy.SkipOnLowFrames,
              0);
    const Object3DMesh& wheel = Part(1);
    EXPECT_EQ(wheel.SkipOnLowDetail, 1);
    EXPECT_EQ(wheel.SkipOnShadow, 1);
    EXPECT_EQ(wheel.SkipOnZoom, 0);
    // Without an owner no flag is set.
    Import({{TrianglePart("Canopy")}});
    EXPECT_EQ(Part(0).SkipOnZoom, 0);
}

TEST_F(MeshFileTest, SkippedRecordsAndRecordsWithoutBody) {
    // A body whose length depends on counts inside it: 89 fixed bytes, then the values announced
    // at offsets 85 and 87, here six bytes in all. A reader that skipped only the fixed part would
    // take the 0x7f filler for the next record's type and lose its place in the file.
    std::string skipped1020(89, '\0');
    skipped1020[85] = 2;  // A = 2 values
    skipped1020[87] = 1;  // B = 1 value
    skipped1020 += std::string(6, '\x7f');
    Mesh3dfPart noGeometry = TrianglePart("Ghost");
    // This record is still counted as a part, so it takes place 0 and "Listed" takes place 1.
    noGeometry.type = 1;
    Mesh3dfPart listed = TrianglePart("Listed");
    // Lists of differing length make this part record longer than a plain triangle's, and its size
    // has to be worked out from them.
    listed.indexLists[0] = {1, 2, 3};
    listed.indexLists[31] = {9};
    Mesh3dfFile file{{Mesh3dfRaw{10, skipped1020}, Mesh3dfRaw{20, skipped1020}, Mesh3dfRaw{50, std::string(79, 'x')},
                      Mesh3dfRaw{60, std::string(12, 'x')}, Mesh3dfRaw{80, std::string(334, 'x')},
                      Mesh3dfRaw{100, std::string(256, 'x')},
                      // Type 7 has no body: the two bytes after it are the next type (40).
                      Mesh3dfRaw{7, ""}, noGeometry, listed}};
    // One wrong length among the skipped records would shift the ones after it, so two parts and
    // no message show that every skip ended in the right place.
    Import(file);
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(MeshPartTable.Count, 2);
    // A part without geometry keeps no arrays.
    EXPECT_EQ(Part(0).VertexCount, 0u);
    EXPECT_EQ(Part(0).IndexCount, 0u);
    EXPECT_EQ(Part(1).VertexCount, 3u);
}

// One damaged file with its expected outcome. The count is what the part table holds after the
// import, and the reason is a piece of the message text, not the whole of it.
struct DamageCase {
    const char* what;
    Mesh3dfFile file;
    int32_t parts;       // parts kept
    const char* reason;  // in the message
};

// Damage within a record costs only that record: in the first case A and C are kept around the bad
// part. Where the file ends too early, the parts before that point stay. Either way the import
// returns 0 and the damage shows only in the message.
TEST_F(MeshFileTest, DamagedFilesKeepWhatIsWholeAndAreReportedOnce) {
    Mesh3dfPart badIndex = TrianglePart("Bad");
    // A triangle has vertices 0 to 2, so 3 is the first index past them.
    badIndex.faces = {{0, 1, 3}};
    Mesh3dfFile tooMany;
    for (int i = 0; i < 301; ++i) tooMany.records.push_back(TrianglePart("P" + std::to_string(i)));
    Mesh3dfPart overCount = TrianglePart("Over");
    // The record states 60000 vertices but carries only its own few, so the stated size runs past
    // the end of the file.
    overCount.vertexCountOverride = 60000;
    std::vector<DamageCase> cases = {
        {"face index past the vertices", {{TrianglePart("A"), badIndex, TrianglePart("C")}}, 2, "face index 3 past"},
        {"301 parts", tooMany, 300, "more than 300 parts"},
        {"material 5000", {{Mesh3dfMaterial{PlainMaterial(5000)}, TrianglePart("A")}}, 1, "material index 5000"},
        {"map 300", {{Mesh3dfMap{300, "x.bmp"}, TrianglePart("A")}}, 1, "map index 300"},
        {"more records than the file holds", {{TrianglePart("A")}, 3}, 1, "ends after 1 of its 3 records"},
        {"vertex count past the file", {{TrianglePart("A"), overCount}}, 1, "part record is cut short"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMeshTables();
        // The message count must be this case's alone, since exactly one report is expected for
        // each damaged file.
        messages.Clear();
        EXPECT_EQ(Import(c.file, nullptr, "dir/bad.3df"), 0);
        EXPECT_EQ(MeshPartTable.Count, c.parts);
        ASSERT_EQ(messages.Count(), 1u);
        EXPECT_EQ(messages.Messages()[0].title, "Model Definition Error");
        // A result of 0 from rfind with start 0 means the text begins with this prefix.
        EXPECT_EQ(messages.Messages()[0].text.rfind("3D MeshFile dir/bad.3df is damaged: ", 0), 0u);
        EXPECT_NE(messages.Messages()[0].text.find(c.reason), std::string::npos) << messages.Messages()[0].text;
    }
}

// Bytes that are no mesh file (random bytes, zeros) are said to be damaged, in the form of
// the other damaged meshes, and give no parts; the header of any writer that puts a text
// there (ours, or one that fills the field or leaves bytes after the text's end) is read.
TEST_F(MeshFileTest, BytesWithoutAHeaderTextAreDamagedAndHeadersWithOneAreRead) {
    // The span only points into the string, so the string must outlive the call that reads it.
    auto bytesOf = [](const std::string& text) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    const std::string whole = Write3df({{PlainMaterial(1), TrianglePart("A", 1), TrianglePart("B", 1)}});
    // The header text takes the first 22 bytes. A field passed here must be exactly that long, or
    // the record count and the records behind it would move and the file would be damaged in
    // another way.
    auto withHeaderText = [&](const std::string& field) {
        std::string bytes = whole;
        bytes.replace(0, 22, field);
        return bytes;
    };
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // entry can be repeated by its name.
    std::mt19937 random(20261216);
    // In the last entry the literal is split after \x01 because the following "a" is a hex digit
    // and would otherwise be read as part of the escape.
    std::vector<std::pair<std::string, std::string>> notMeshes = {
        {"zeros", std::string(4096, '\0')},
        {"three letters", withHeaderText(std::string("Abc") + std::string(19, '\0'))},
        {"a text after a NUL", withHeaderText(std::string(1, '\0') + "Volantis mesh file" + std::string(3, '\0'))},
        {"a control character in the text", withHeaderText("Vol\x01" "antis mesh file" + std::string(3, '\0'))},
    };
    for (size_t size : {24u, 25u, 100u, 1000u, 5000u, 70000u})
        for (int file = 0; file < 40; ++file) {
            // The smallest size, 24, is a header with nothing after it.
            std::string bytes(size, '\0');
            for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
            notMeshes.emplace_back("random bytes " + std::to_string(size) + " #" + std::to_string(file), bytes);
        }
    size_t startingWithText = 0;
    for (const auto& [what, bytes] : notMeshes) {
        SCOPED_TRACE(what);
        ResetMeshTables();
        messages.Clear();
        // The random bytes may start with a text now and then; those are read on, as any file
        // with a header text, and are not in this table.
        if (what.rfind("random", 0) == 0 && std::isprint(static_cast<unsigned char>(bytes[0])) &&
            std::isprint(static_cast<unsigned char>(bytes[1])) && std::isprint(static_cast<unsigned char>(bytes[2])) &&
            std::isprint(static_cast<unsigned char>(bytes[3]))) {
            // Skipped entries are counted so that the check after the loop can tell whether enough
            // were really tested. The casts to unsigned char are needed because std::isprint is
            // undefined for negative values, which a plain char may hold.
            ++startingWithText;
            continue;
        }
        // The fourth argument is put at the end of the message as it is, which is how the report
        // names the model line that asked for the mesh.
        EXPECT_EQ(ImportMeshBytes(bytesOf(bytes), "dir/noise.3df", nullptr, "\nFile: m.3dm, line 4 ([Body] MeshFile)"),
                  0);
        EXPECT_EQ(MeshPartTable.Count, 0);
        EXPECT_EQ(messages.Count(), 1u);
        // The check above does not stop the test, so this keeps the lines below from indexing an
        // empty list while the remaining entries still run.
        if (messages.Count() != 1u) continue;
        EXPECT_EQ(messages.Messages()[0].title, "Model Definition Error");
        EXPECT_EQ(messages.Messages()[0].text,
                  "3D MeshFile dir/noise.3df is damaged: it does not start with a mesh file's header text (such as "
                  "\"Volantis mesh file\"); nothing of it is read\nFile: m.3dm, line 4 ([Body] MeshFile)");
    }
    // There are 244 entries, so fewer than 12 may be skipped.
    EXPECT_LT(startingWithText, notMeshes.size() / 20);  // about one in 50 starts with four printable bytes

    const std::vector<std::pair<std::string, std::string>> meshes = {
        {"our writer's", whole},
        {"a text filling the field", withHeaderText("Another mesh file 1.0x")},
        {"bytes after the text's end", withHeaderText(std::string("Mesh\0\x7f\x80\x01garbage\xff\xfe\x03XYZ!!", 22))},
        {"tab, line ends and end-of-text mark", withHeaderText(std::string("Mesh\tfile\r\n\x1a", 13) +
                                                               std::string(9, '\0'))},
    };
    for (const auto& [what, bytes] : meshes) {
        SCOPED_TRACE(what);
        // Guards the 22-byte rule of withHeaderText: a field of another length would change the
        // size of the file.
        ASSERT_EQ(bytes.size(), whole.size());
        ResetMeshTables();
        messages.Clear();
        EXPECT_EQ(ImportMeshBytes(bytesOf(bytes), "dir/mesh.3df", nullptr), 0);
        EXPECT_EQ(MeshPartTable.Count, 2);
        // The text after << is evaluated only when the check fails, and then there is a message to
        // index.
        EXPECT_TRUE(messages.Messages().empty()) << messages.Messages()[0].text;
    }
}

// Every proper prefix of the file is imported, from no bytes up to one byte short. The second part
// ends with the file's last byte, so no prefix contains it whole; the first part counts as soon as
// its last byte is there. Each cut gives exactly one message, even one that falls between two
// records.
TEST_F(MeshFileTest, EveryCutOfAFileKeepsTheWholeParts) {
    Mesh3dfMaterial m = PlainMaterial(1);
    m.mappingType = 2;
    Mesh3dfFile file{{Mesh3dfMap{0, "m.bmp"}, m, TrianglePart("A", 1), Mesh3dfRaw{10, std::string(89, '\0')},
                      TrianglePart("B", 1)}};
    std::string whole = Write3df(file);
    // Header, map, material and first part, each record led by a two-byte type: 24 + 69 + 115 +
    // 210 = 418. The part has three vertices of 24 bytes and three two-byte indices. Lengths up to
    // 417 must give no part, and 418 onwards one. A change to the record layout or to TrianglePart
    // has to be carried over here.
    size_t firstPartEnd = 24 + (2 + 67) + (2 + 113) + (2 + 66 + 3 * 24 + 6 + 64);
    for (size_t length = 0; length < whole.size(); ++length) {
        ResetMeshTables();
        messages.Clear();
        ImportMeshBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(whole.data()), length), "cut.3df",
                        nullptr);
        EXPECT_EQ(MeshPartTable.Count, length >= firstPartEnd ? 1 : 0) << length;
        EXPECT_EQ(messages.Count(), 1u) << length;
    }
}

TEST_F(MeshFileTest, NamesWithoutEndMarkAndLargeParts) {
    // A name that fills its 34-byte field has no NUL; it is read within the field.
    std::string full(34, 'N');
    // The 2000-letter name is cut to 34 letters in the file. It therefore matches the 34-letter
    // entry and not the longer one, although that is what the part was given.
    std::vector<std::string> zoom = {full}, low = {std::string(2000, 'N')};
    SkipRenderLists owner;
    owner.lists[4] = &zoom;
    owner.lists[0] = &low;
    Mesh3dfPart named = TrianglePart(std::string(2000, 'N'));
    Import({{named}}, &owner);
    ASSERT_EQ(MeshPartTable.Count, 1);
    EXPECT_EQ(Part(0).SkipOnZoom, 1);
    EXPECT_EQ(Part(0).SkipOnLowDetail, 0);

    // 65,535 vertices: the largest count a part can state.
    ResetMeshTables();
    Mesh3dfPart large;
    for (uint32_t i = 0; i < 65535; ++i) large.positions.push_back({static_cast<float>(i), 0, 0});
    // The highest valid index is 65534, one less than the count. Both high indices need the full
    // unsigned 16-bit range, and they come back swapped by the winding reversal.
    large.faces = {{0, 65533, 65534}};
    Import({{large}});
    ASSERT_EQ(MeshPartTable.Count, 1);
    EXPECT_EQ(Part(0).VertexCount, 65535u);
    EXPECT_EQ(Part(0).Indices, (std::vector<uint16_t>{0, 65534, 65533}));
    EXPECT_FLOAT_EQ(Part(0).Vertices[65534].position.x, 65534.0f);
}

TEST_F(MeshFileTest, MissingFile) {
    // Puts a part in the table first, to show that a failed import empties it instead of leaving
    // the old mesh in place.
    Import({{TrianglePart("Old")}});
    // A file that cannot be found gives 1, unlike a damaged one, which gives 0 with a message.
    EXPECT_EQ(ImportMeshFile(folder.File("none.3df"), nullptr), 1);
    EXPECT_EQ(MeshPartTable.Count, 0);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "3D MeshFile " + folder.File("none.3df") + " not found");
    EXPECT_EQ(messages.Messages()[0].title, "Model Definition Error");
    // A failed import must not hinder the next one.
    std::string path = folder.Write("one.3df", Write3df({{TrianglePart("A")}}));
    EXPECT_EQ(ImportMeshFile(path, nullptr), 0);
    EXPECT_EQ(MeshPartTable.Count, 1);
}

}  // namespace
