// The .x reader: the four forms give the same mesh; frames, materials, normals and
// texture coordinates as the reader promises; every malformed input refused.

#include "platform/xfile/x_file.h"
#include "tests/platform/xfile/x_samples.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// A failed parse is recorded but does not stop the caller, which still gets the data. Tests that
// index into it therefore assert the size first.
XMeshData ParseOk(const std::string& file) {
    XMeshData data;
    std::string error;
    EXPECT_TRUE(ParseXFile(Bytes(file), data, &error)) << error;
    return data;
}

// Besides the refusal itself, this checks that the reader hands out no half-read vertices, indices
// or materials.
std::string ParseError(const std::string& file) {
    XMeshData data;
    std::string error;
    EXPECT_FALSE(ParseXFile(Bytes(file), data, &error));
    EXPECT_TRUE(data.vertices.empty() && data.indices.empty() && data.materials.empty());
    return error;
}

struct FormCase {
    XWriteForm form;
    bool doubles;
};

class XFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(XFormTest, QuadReadsAlikeInEveryForm) {
    XWriteFile file;
    file.templates = true;
    file.meshes = {QuadMesh()};
    XMeshData data = ParseOk(WriteXFile(file, GetParam().form, GetParam().doubles));
    ASSERT_EQ(data.vertices.size(), 4u);
    // The four-corner face becomes the fan (0, 1, 2), (0, 2, 3), winding kept.
    EXPECT_EQ(data.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    // Materials are counted per triangle, so both halves of the quad carry the material of the
    // face they came from.
    EXPECT_EQ(data.faceMaterials, (std::vector<uint32_t>{0, 0}));
    EXPECT_TRUE(data.hadNormals);
    EXPECT_TRUE(data.hadTexCoords);
    ExpectNear(data.vertices[2].position, 1, 1, 0);
    ExpectNear(data.vertices[2].normal, 0, 0, -1);
    EXPECT_FLOAT_EQ(data.vertices[3].uv.x, 1.0f);
    EXPECT_FLOAT_EQ(data.vertices[3].uv.y, 1.0f);
    ASSERT_EQ(data.materials.size(), 1u);
    const Material& m = data.materials[0].material;
    EXPECT_FLOAT_EQ(m.Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(m.Diffuse.a, 0.75f);
    EXPECT_FLOAT_EQ(m.Power, 12.0f);
    EXPECT_FLOAT_EQ(m.Specular.g, 0.25f);
    EXPECT_FLOAT_EQ(m.Emissive.b, 0.125f);
    // A .x material holds a face colour, a power, a specular and an emissive colour, but no
    // ambient one, so ambient stays 0.
    EXPECT_FLOAT_EQ(m.Ambient.r, 0.0f);
    EXPECT_EQ(data.materials[0].textureFilename, "wood.bmp");
}

// Binary runs twice, once with floats and once with doubles, and both must give the same values.
INSTANTIATE_TEST_SUITE_P(Forms, XFormTest,
                         ::testing::Values(FormCase{XWriteForm::Text, false}, FormCase{XWriteForm::Binary, false},
                                           FormCase{XWriteForm::Binary, true},
                                           FormCase{XWriteForm::TextCompressed, false},
                                           FormCase{XWriteForm::BinaryCompressed, false}));

TEST(XReader, FramesCarryTheirMeshesAndMeshesMerge) {
    XWriteFile file;
    file.meshes = {BareTriangle()};  // top level: no transform
    XWriteFrame outer;
    outer.name = "Outer";
    outer.transform = MatrixTranslation(10, 0, 0);
    XWriteFrame inner;
    // The quad's corner (1, 1, 0) becomes (2, 2, 0) here and (12, 2, 0) in the outer frame. With
    // the order reversed x would be 22.
    inner.transform = MatrixScaling(2, 2, 2);
    inner.meshes = {QuadMesh()};
    outer.frames = {inner};
    file.frames = {outer};
    XMeshData data = ParseOk(WriteXFile(file, XWriteForm::Text));
    ASSERT_EQ(data.vertices.size(), 7u);
    // The inner frame's scaling applies first, then the outer translation.
    ExpectNear(data.vertices[3 + 2].position, 12, 2, 0);
    // Normals take no part in the translation and have length 1 again after the scaling by 2.
    ExpectNear(data.vertices[3 + 2].normal, 0, 0, -1);
    ExpectNear(data.vertices[1].position, 0, 1, 0);
    // Indices and materials of the second mesh follow the first mesh's.
    EXPECT_EQ(data.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
    // The bare mesh fills material 0 with a default, so the quad's material 0 becomes 1.
    EXPECT_EQ(data.faceMaterials, (std::vector<uint32_t>{0, 1, 1}));
    ASSERT_EQ(data.materials.size(), 2u);
    EXPECT_FLOAT_EQ(data.materials[0].material.Diffuse.g, 1.0f);  // white, for the bare mesh
    EXPECT_EQ(data.materials[1].textureFilename, "wood.bmp");
    // One mesh without normals is enough to clear this flag, while one mesh with texture
    // coordinates is enough to set the other.
    EXPECT_FALSE(data.hadNormals);
    EXPECT_TRUE(data.hadTexCoords);
}

TEST(XReader, TransformAfterTheMeshStillApplies) {
    // The matrix comes after the mesh, so the reader cannot settle the positions with what it
    // knows when it meets the mesh. The origin corner must land on the translation in the matrix's
    // fourth row, (5, 6, 7).
    std::string file = TextHeader() +
                       "Frame F {\n Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }\n"
                       " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1;; }\n}\n";
    XMeshData data = ParseOk(file);
    ASSERT_EQ(data.vertices.size(), 3u);
    ExpectNear(data.vertices[0].position, 5, 6, 7);
}

TEST(XReader, MissingNormalsAreComputed) {
    XWriteFile file;
    file.meshes = {BareTriangle()};
    XMeshData data = ParseOk(WriteXFile(file, XWriteForm::Binary));
    // The flag tells what the file held, not what the vertices have: they get a normal all the
    // same, here the cross product of the edges (0,1,0) and (1,0,0), which is (0,0,-1).
    EXPECT_FALSE(data.hadNormals);
    EXPECT_FALSE(data.hadTexCoords);
    // Corners (0,0,0), (0,1,0), (1,0,0) are clockwise seen from -z: the front faces -z.
    for (const XVertex& v : data.vertices) ExpectNear(v.normal, 0, 0, -1);
}

TEST(XReader, CornersWithDifferentNormalsBecomeSeparateVertices) {
    // Two triangles share the edge 0-2 but not its normals.
    XWriteMesh mesh;
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    mesh.faces = {{0, 1, 2}, {0, 2, 3}};
    // The second normal has length 3 on purpose, to show that normals from the file are brought to
    // length 1.
    mesh.normals = {{0, 0, -1}, {0, 0, -3}, {1, 0, 0}};
    // Normals have their own index list per face. Corner 0 uses normal 0 in the first face and 2
    // in the second, while corner 2 uses normal 0 in both and can be shared.
    mesh.faceNormals = {{0, 1, 0}, {2, 0, 2}};
    XWriteFile file;
    file.meshes = {mesh};
    XMeshData data = ParseOk(WriteXFile(file, XWriteForm::Text));
    // (0,n0) (1,n1) (2,n0) | (0,n2) (2,n0) (3,n2): five distinct pairs.
    ASSERT_EQ(data.vertices.size(), 5u);
    // The second face's corner 0 becomes the new vertex 3, corner 2 is reused as 2, and corner 3
    // is new as vertex 4. New vertices are numbered in the order in which they are first met.
    EXPECT_EQ(data.indices, (std::vector<uint32_t>{0, 1, 2, 3, 2, 4}));
    ExpectNear(data.vertices[1].normal, 0, 0, -1);  // normalised
    ExpectNear(data.vertices[3].normal, 1, 0, 0);
}

TEST(XReader, MaterialReferencesAndShortMaterialLists) {
    XWriteFile file;
    XWriteMaterial red;
    red.name = "Red";
    red.diffuse[1] = red.diffuse[2] = 0.0f;
    file.materials = {red};
    XWriteMesh mesh;
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    mesh.faces = {{0, 1, 2}, {1, 3, 2}, {0, 1, 3}};
    XWriteMaterial blue;
    blue.diffuse[0] = blue.diffuse[1] = 0.0f;
    mesh.materials = {blue};
    // The reference names a material at the top level of the file. It takes its place after the
    // mesh's own material, so blue is 0 and Red is 1.
    mesh.materialReferences = {"Red"};
    mesh.faceMaterials = {0, 1};  // the third face takes the last entry
    file.meshes = {mesh};
    // References are written differently in text and in binary, so both ways of reading them are
    // covered.
    for (XWriteForm form : {XWriteForm::Text, XWriteForm::Binary}) {
        XMeshData data = ParseOk(WriteXFile(file, form));
        EXPECT_EQ(data.faceMaterials, (std::vector<uint32_t>{0, 1, 1}));
        ASSERT_EQ(data.materials.size(), 2u);
        EXPECT_FLOAT_EQ(data.materials[0].material.Diffuse.r, 0.0f);
        EXPECT_FLOAT_EQ(data.materials[1].material.Diffuse.r, 1.0f);
        EXPECT_FLOAT_EQ(data.materials[1].material.Diffuse.g, 0.0f);
    }
}

TEST(XReader, UnknownObjectsAndCommentsAreSkipped) {
    std::string file = TextHeader() +
                       "// a comment\n# another\n"
                       "AnimationSet Walk { Animation { { Quad } AnimationKey { 0; 1; 0; 3; 1,2,3;;; } } }\n"
                       "Mesh Quad { <01234567-89ab-cdef-0123-456789abcdef>\n"
                       " 3; 0;0;0;, 0;1;0;, 1;0;0;;\n 1; 3;0,1,2;;\n"
                       " VertexDuplicationIndices { 3; 3; 0,1,2; }\n"
                       " MeshVertexColors { 1; 0; 1;1;1;1;;; }\n}\n";
    // The animation refers to Quad before that mesh is defined. Since the whole set is skipped,
    // the name is not looked up and cannot fail as unknown. Within the mesh, a GUID after the
    // brace and two unused child objects must not disturb the geometry either.
    XMeshData data = ParseOk(file);
    EXPECT_EQ(data.vertices.size(), 3u);
    EXPECT_EQ(data.FaceCount(), 1u);
}

// Wraps a body in one top-level mesh, so that a case below shows only the part that is wrong.
std::string Mesh(const std::string& inside) { return TextHeader() + "Mesh {\n" + inside + "\n}\n"; }

TEST(XReader, MalformedFilesAreRefused) {
    // The two lengths lie on either side of the name limit: 2000 must pass and 5000 must fail.
    const std::string name2000(2000, 'n'), name5000(5000, 'n');
    struct Case {
        const char* what;
        std::string file;
        const char* reason;  // part of the error text
    };
    // Most mesh cases start from the same good triangle and spoil one thing, so the reason can be
    // tied to that change. Counts meet two checks: 4000000000 is out of range as such, while
    // 2000000 is allowed as a number but is more than the rest of the file can hold. Indices are
    // checked against their own list, so a face index of 3 fails with three vertices, and a
    // material index of 1 fails with one material.
    const Case cases[] = {
        {"short header", "xof 0303txt", "header"},
        {"bad magic", "xog 0303txt 0032 Mesh{}", "xof"},
        {"bad format", "xof 0303abc 0032 Mesh{}", "format"},
        {"bad float size", "xof 0303txt 0016 Mesh{}", "float size"},
        {"no faces", TextHeader() + "Frame { }\n", "no faces"},
        {"face index past the vertices", Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,3;;"), "past"},
        {"two-corner face", Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 2;0,1;;"), "fewer than three"},
        {"bad character", Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,@;;"), "unexpected character"},
        {"float count", Mesh("3.5; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;"), "integer"},
        {"negative count", Mesh("-3; 0;0;0;"), "out of range"},
        {"huge count", Mesh("4000000000; 0;0;0;"), "out of range"},
        {"count past the file", Mesh("2000000; 0;0;0;"), "rest of the file"},
        {"name where a number belongs", Mesh("3; 0;zero;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;"), "number"},
        {"unterminated string",
         TextHeader() + "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"a.bmp; } }",
         "unterminated string"},
        {"unterminated GUID", TextHeader() + "Mesh { <0123 ", "GUID"},
        {"cut inside an object", Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;").substr(0, 60), ""},
        {"name too long", TextHeader() + "Frame " + name5000 + " { }", "too long"},
        {"texture coordinates short",
         Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; }"), "do not match"},
        {"normal faces short",
         Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 0; }"), "do not match"},
        {"normal index past the normals",
         Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; }"), "past"},
        {"material index past the list",
         Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;; "
              "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }"),
         "past"},
        {"material list without its materials",
         Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 1;; "
              "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }"),
         "fewer materials"},
        {"more material indices than faces",
         Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 2; 0,0;; "
              "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }"),
         "out of range"},
        {"unknown material reference",
         Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } }"), "unknown"},
        {"template inside an object", TextHeader() + "Frame { template T { <0> } }", "template"},
        {"number at the top level", TextHeader() + "12 Mesh { }", "top level"},
        {"texture name not a string",
         Mesh("3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; "
              "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { wood; } } }"),
         "string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = ParseError(c.file);
        // Any refusal would satisfy ParseError; looking for the reason shows that the intended
        // check fired and not an earlier one.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // A 2000-character name is within the limit.
    XMeshData data = ParseOk(TextHeader() + "Frame " + name2000 + " { Mesh " + name2000 +
                             " { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; } }");
    EXPECT_EQ(data.FaceCount(), 1u);
}

TEST(XReader, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    std::string file = TextHeader();
    // Each level is a known object that the reader has to enter, so the depth limit must stop it
    // long before 100000 levels.
    for (int i = 0; i < 100000; ++i) file += "Frame{";
    EXPECT_NE(ParseError(file).find("nested too deep"), std::string::npos);
    std::string skipped = TextHeader() + "Unknown {";
    for (int i = 0; i < 100000; ++i) skipped += "{";
    // Braces in an unknown object are only skipped. This error, and not the one about depth, shows
    // that the skipping got through all 100000 of them to the end of the file.
    EXPECT_NE(ParseError(skipped).find("ends inside"), std::string::npos);
}

TEST(XReader, EveryCutOfAValidFileIsHandled) {
    XWriteFile file;
    file.meshes = {QuadMesh()};
    for (XWriteForm form : {XWriteForm::Text, XWriteForm::Binary, XWriteForm::TextCompressed,
                            XWriteForm::BinaryCompressed}) {
        std::string whole = WriteXFile(file, form);
        // The whole file must parse first, or the refusals below would prove nothing about the
        // cuts.
        ParseOk(whole);
        // Tries each length from 0 up to one byte short of the whole, so a cut falls inside every
        // token, count and block. The work grows with the square of the file size, which is why
        // the file holds only one quad.
        for (size_t length = 0; length < whole.size(); ++length) {
            XMeshData data;
            bool ok = ParseXFile(Bytes(whole.substr(0, length)), data);
            // Only the text form can lose trailing blanks and still be whole.
            if (ok) {
                EXPECT_EQ(form, XWriteForm::Text);
                // A cut that is accepted must still give both triangles of the quad, not a mesh
                // with a part missing.
                EXPECT_EQ(data.FaceCount(), 2u);
            }
        }
    }
}

TEST(XReader, BinaryTokensAreBounded) {
    std::string header = "xof 0303bin 0032";
    // Numbers are stored low byte first. u32 puts the low half before the high one, so 0x40000000
    // is written as 00 00 00 40.
    auto u16 = [](uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
    struct Case {
        const char* what;
        std::string body;
        const char* reason;
    };
    // A name is token 1 with a 32-bit length before its characters. The 5000-character name is
    // there in full, so it fails for its length and not for missing data. The list claims
    // 0x40000000 entries; at four bytes each that is 2^32, which is 0 in 32-bit arithmetic, so a
    // size check done that way would let it through. The last case ends after one byte of a
    // two-byte token.
    const Case cases[] = {
        {"name longer than the file", u16(1) + u32(100) + "Mesh", "truncated name"},
        {"name over the limit", u16(1) + u32(5000) + std::string(5000, 'a'), "too long"},
        {"list longer than the file", u16(1) + u32(4) + "Mesh" + u16(10) + u16(6) + u32(0x40000000), "truncated list"},
        {"string without terminator", u16(1) + u32(4) + "Mesh" + u16(10) + u16(2) + u32(1) + "a" + u16(99),
         "terminator"},
        {"unknown token", u16(1) + u32(4) + "Mesh" + u16(10) + u16(99), "unknown binary token"},
        {"odd byte", u16(1) + u32(4) + "Mesh" + u16(10) + "\x06", "truncated token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = ParseError(header + c.body);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(XReader, CompressedBlocksAreChecked) {
    XWriteFile file;
    file.meshes = {QuadMesh()};
    std::string text = WriteXFile(file, XWriteForm::Text);
    std::string header = text.substr(0, 16);
    // The format field takes four bytes from position 8, so "txt " becomes "tzip" and the header
    // keeps its 16 bytes.
    header.replace(8, 4, "tzip");
    std::string body = text.substr(16);
    // Small blocks that refer back into earlier blocks read like one block.
    XMeshData data = ParseOk(CompressXFile(header, body, 7));
    EXPECT_EQ(data.FaceCount(), 2u);

    std::string good = CompressXFile(header, body);
    // Overwrites two bytes, low byte first. Used on the 32-bit total at 16 it leaves the upper
    // half alone, so the values must stay below 65536.
    auto setU16 = [](std::string& s, size_t at, uint32_t v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>(v >> 8);
    };
    struct Case {
        const char* what;
        std::string file;
        const char* reason;
    };
    // Each case patches a copy of the good file. The total at 16 counts the 16 header bytes as
    // well as the body, the first block's inflated size is at 20, its mark at 24 and its deflate
    // data at 26.
    std::vector<Case> cases;
    {
        // The block says it inflates to fewer bytes than it does; the total agrees.
        std::string f = good;
        setU16(f, 16, static_cast<uint32_t>(16 + body.size() - 10));
        setU16(f, 20, static_cast<uint32_t>(body.size() - 10));
        cases.push_back({"block past its size", f, "past its stated size"});
    }
    {
        std::string f = good;
        // Only the total shrinks here. The block still states its true size, so the check against
        // the total has to catch it.
        setU16(f, 16, static_cast<uint32_t>(16 + body.size() - 10));
        cases.push_back({"blocks past the total", f, "past the stated size"});
    }
    {
        std::string f = good;
        // Both sizes grow by 10 and still agree with each other, so the fault shows only when the
        // data ends 10 bytes early.
        setU16(f, 16, static_cast<uint32_t>(16 + body.size() + 10));
        setU16(f, 20, static_cast<uint32_t>(body.size() + 10));
        cases.push_back({"block short of its size", f, "less than its stated size"});
    }
    {
        std::string f = good;
        f[24] = 'X';
        cases.push_back({"no mark", f, "mark"});
    }
    {
        std::string f = good;
        // In 0xFF the lowest bit marks the last block, and the next two give type 3, which deflate
        // reserves.
        f[26] = static_cast<char>(0xFF);  // an invalid deflate block type
        cases.push_back({"damaged data", f, "damaged"});
    }
    cases.push_back({"cut short", good.substr(0, good.size() - 3), "cut short"});
    // 18 bytes are the header and only half of the 32-bit total.
    cases.push_back({"no size", good.substr(0, 18), "without its size"});
    {
        std::string f = good;
        // Both halves are set, which makes the total 0xFFFFFFFF. It must be refused as a number,
        // before the blocks are compared with it.
        setU16(f, 16, 0xFFFF);
        setU16(f, 18, 0xFFFF);
        cases.push_back({"total above the limit", f, "above the limit"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = ParseError(c.file);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
