// Device resources of 3D objects on the recording device: what each kind makes, textures
// per part and per grid (one file named twice gives one shared texture), .x meshes read at
// every create, and create/release in balance.

#include "platform/render/recording_device.h"
#include "platform/render/shapes.h"
#include "scene/object3d.h"
#include "scene/texture_report.h"
#include "expr/globals.h"
#include "tests/platform/xfile/x_samples.h"
#include "tests/scene/scene_test_support.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Objects are read from a small model file and given resources on a device that counts them by
// kind, so a test can compare live counts before and after a release.
class Object3DDeviceTest : public SceneTest {
protected:
    // Objects of a model file: the sections named, written with the given text.
    std::vector<Object3D> ReadAll(const std::string& modelText, const std::vector<std::string>& sections) {
        // The path is the same for every call, and some tests read twice, so the cache is flushed
        // to keep the second call from seeing the first call's text.
        std::string path = folder.Write("model.3dm", modelText);
        FlushProfileCache();
        std::vector<Object3D> objects;
        for (const std::string& section : sections) objects.emplace_back(section, path);
        return objects;
    }
    Object3D ReadOne(const std::string& lines) {
        std::vector<Object3D> objects = ReadAll("[Obj]\n" + lines, {"Obj"});
        return std::move(objects.front());
    }
    uint32_t Live(ResourceKind kind) const { return device.Resources().Live(kind); }

    RecordingDevice device;
};

// The three parts cover three cases: reflective and textured, reflective only, and textured only.
// The first alone needs a second coordinate set, so its vertices take 40 bytes instead of 32.
TEST_F(Object3DDeviceTest, MeshPartsMakeTheirOwnBuffersAndShareTextures) {
    WritePicture("Skin.bmp");
    Mesh3dfMaterial reflectiveTextured = PlainMaterial(1);
    reflectiveTextured.mappingType = 1;
    reflectiveTextured.reflect61 = 1.0f;
    reflectiveTextured.mapIndex = 0;
    Mesh3dfMaterial reflectivePlain = PlainMaterial(2);
    reflectivePlain.reflect61 = 1.0f;
    Mesh3dfMaterial textured = PlainMaterial(3);
    textured.mappingType = 2;
    textured.mapIndex = 0;
    folder.Write("three.3df", Write3df({{Mesh3dfMap{0, "Skin.bmp"}, reflectiveTextured, reflectivePlain, textured,
                                         TrianglePart("A", 1), TrianglePart("B", 2), TrianglePart("C", 3)}}));
    Object3D object = ReadOne("MeshFile=three.3df\n");
    ASSERT_EQ(object.Parts.size(), 3u);
    EXPECT_EQ(object.CreateDeviceObjects(device), 0);
    EXPECT_EQ(Live(ResourceKind::VertexBuffer), 3u);
    EXPECT_EQ(Live(ResourceKind::IndexBuffer), 3u);
    EXPECT_EQ(Live(ResourceKind::Texture), 1u);  // the same file for both textured parts
    // The very same texture object, not two equal ones; this is why only one texture is live.
    EXPECT_EQ(object.Parts[0].Texture, object.Parts[2].Texture);
    const Object3DMesh& a = object.Parts[0];
    ASSERT_TRUE(a.VertexBuffer && a.IndexBuffer && a.Texture);
    EXPECT_EQ(a.VertexBuffer->Length(), 3u * 40);
    EXPECT_EQ(a.VertexBuffer->Fvf(), kReflectiveVertexFvf);
    // Each vertex at the start of its 40-byte slot, the second coordinate set zero.
    EXPECT_EQ(std::memcmp(a.VertexBuffer->Data() + 40, &a.Vertices[1], 32), 0);
    float second[2];
    // Offset 72 is the second vertex's slot at 40 plus the 32 bytes of the plain vertex, which is
    // where the second coordinate set begins.
    std::memcpy(second, a.VertexBuffer->Data() + 72, 8);
    EXPECT_EQ(second[0] + second[1], 0.0f);
    EXPECT_EQ(object.Parts[1].VertexBuffer->Length(), 3u * 32);  // reflective, untextured
    EXPECT_FALSE(object.Parts[1].Texture);
    EXPECT_EQ(object.Parts[2].VertexBuffer->Fvf(), kMeshVertexFvf);
    // Without a second set the buffer is an exact copy of the loaded vertices: 3 times 32 bytes.
    EXPECT_EQ(std::memcmp(object.Parts[2].VertexBuffer->Data(), object.Parts[2].Vertices.data(), 96), 0);
    ASSERT_EQ(object.Parts[2].IndexBuffer->IndexCount(), 3u);
    // The import turned the face 0, 1, 2 into 0, 2, 1, and the buffer keeps that order.
    EXPECT_EQ(object.Parts[2].IndexBuffer->Index(1), 2u);
    EXPECT_TRUE(messages.Messages().empty());

    EXPECT_EQ(object.ReleaseDeviceObjects(), 0);
    EXPECT_EQ(device.Resources().LiveTotal(), 0u);
    // Everything read at load stays for the next create.
    EXPECT_EQ(object.Parts[0].Vertices.size(), 3u);
    // Only the device resources were dropped, so a second create needs no new read of the mesh and
    // must reach the same counts.
    object.CreateDeviceObjects(device);
    EXPECT_EQ(Live(ResourceKind::VertexBuffer), 3u);
    EXPECT_EQ(Live(ResourceKind::Texture), 1u);
}

TEST_F(Object3DDeviceTest, MissingPartTextureIsReportedAndThePartKeepsItsBuffers) {
    Mesh3dfMaterial textured = PlainMaterial(1);
    textured.mappingType = 1;
    folder.Write("lost.3df", Write3df({{Mesh3dfMap{0, "Lost.bmp"}, textured, TrianglePart("A", 1)}}));
    Object3D object = ReadOne("MeshFile=lost.3df\n");
    // The record of reported textures outlives an object, as the end of this test shows, so it is
    // emptied to make the first miss count as new.
    ForgetReportedTextures();
    EXPECT_EQ(object.CreateDeviceObjects(device), 0);  // the parts' results are not the object's
    ASSERT_EQ(messages.Count(), 1u);
    // The folders it was looked for in: beside the model, the pictures' folder, the program folder.
    const std::string text = messages.Messages()[0].text;
    // Matches from the start of the text; the folders follow, one to a line.
    EXPECT_EQ(text.rfind("3D BitMapFile Lost.bmp not found; looked for in:\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n" + MapsFolder + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n" + ProgramFolder), std::string::npos) << text;
    EXPECT_EQ(messages.Messages()[0].title, "Model Definition Error");
    EXPECT_TRUE(object.Parts[0].VertexBuffer);
    EXPECT_FALSE(object.Parts[0].Texture);
    // Reported once: not again at the next device or by another object using it.
    EXPECT_EQ(object.Parts[0].CreateDeviceObjects(device), 1);
    // A release does not clear the record of what was reported, nor does a new object reading the
    // same mesh, so the count stays at one.
    object.ReleaseDeviceObjects();
    object.CreateDeviceObjects(device);
    Object3D other = ReadOne("MeshFile=lost.3df\n");
    other.CreateDeviceObjects(device);
    EXPECT_EQ(messages.Count(), 1u);
}

TEST_F(Object3DDeviceTest, GridsLoadTheirTexturesSharingOneFile) {
    WritePicture("Tree.bmp");
    std::vector<Object3D> grids =
        ReadAll("[A]\nType=Billboard\nMapFile=Tree.bmp\nMeshXRes=3\nMeshYRes=2\n[B]\nType=BillboardStatic\n"
                "MapFile=Tree.bmp\nDoubleSided=1\n[C]\nType=ForeGround\nMapFile=Gone.bmp\n",
                {"A", "B", "C"});
    ForgetReportedTextures();
    EXPECT_EQ(grids[0].CreateDeviceObjects(device), 0);
    EXPECT_EQ(grids[1].CreateDeviceObjects(device), 0);
    // The two grids are of different types, yet they share one texture because they name the same
    // file.
    EXPECT_EQ(Live(ResourceKind::Texture), 1u);
    EXPECT_EQ(grids[0].GridTexture, grids[1].GridTexture);
    ASSERT_TRUE(grids[0].GridVertexBuffer && grids[0].GridIndexBuffer);
    // A grid of 3 by 2 cells has 4 by 3 corners, hence 12 vertices of 24 bytes.
    EXPECT_EQ(grids[0].GridVertexBuffer->Length(), 12u * 24);
    EXPECT_EQ(grids[0].GridVertexBuffer->Fvf(), kGridVertexFvf);
    EXPECT_EQ(std::memcmp(grids[0].GridVertexBuffer->Data(), grids[0].GridVertices.data(), 12 * 24), 0);
    // Twelve indices are four triangles: two for the front and, with DoubleSided set, two more for
    // the back.
    EXPECT_EQ(grids[1].GridIndexBuffer->IndexCount(), 12u);
    EXPECT_TRUE(messages.Messages().empty());

    // A grid passes its missing texture on as a result of 1, while a mesh object returns 0 when a
    // part's texture is missing.
    EXPECT_EQ(grids[2].CreateDeviceObjects(device), 1);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text.rfind("3D Billboard BitMapFile Gone.bmp not found; looked for in:\n", 0), 0u)
        << messages.Messages()[0].text;
    EXPECT_TRUE(grids[2].GridVertexBuffer);  // drawn untextured
    EXPECT_FALSE(grids[2].GridTexture);

    // The texture lives until its last holder lets go, so releasing one grid must not take it from
    // the other.
    grids[0].ReleaseDeviceObjects();
    EXPECT_TRUE(grids[1].GridTexture) << "the other grid keeps the shared texture";
    EXPECT_EQ(Live(ResourceKind::Texture), 1u);
    grids[1].ReleaseDeviceObjects();
    EXPECT_EQ(Live(ResourceKind::Texture), 0u);
}

TEST_F(Object3DDeviceTest, ShapesAreMadeFromTheirKeys) {
    std::vector<Object3D> shapes = ReadAll(
        "[Box]\nType=Box\n[Cylinder]\nType=Cylinder\nSlices=8.9\nStacks=3.2\nRadius1=0.5\n[Polygon]\nType=Polygon\n"
        "Sides=5.9\n[Sphere]\nType=Sphere\n[Teapot]\nType=Teapot\n[Text]\nType=Text\nText=Ab\n"
        "Font=A font name much longer than thirty-one characters\n[Torus]\nType=Torus\nRadius1=0.2\n",
        {"Box", "Cylinder", "Polygon", "Sphere", "Teapot", "Text", "Torus"});
    for (Object3D& shape : shapes) {
        SCOPED_TRACE(shape.sectionName);
        EXPECT_EQ(shape.CreateDeviceObjects(device), 0);
        ASSERT_TRUE(shape.ShapeMesh);
        EXPECT_LT(shape.BoundsMin.x, shape.BoundsMax.x);
    }
    EXPECT_EQ(shapes[0].BoundsMax, (Vector3{0.5f, 0.5f, 0.5f}));
    // Counts given with a fraction are cut, not rounded: 8.9 slices and 3.2 stacks make 8 and 3.
    // The two 1.0 values stand for keys the section leaves out.
    MeshPtr expected = CreateCylinder(device, 0.5f, 1.0f, 1.0f, 8, 3);
    EXPECT_EQ(shapes[1].ShapeMesh->VertexCount(), expected->VertexCount());
    EXPECT_EQ(shapes[1].ShapeMesh->FaceCount(), expected->FaceCount());
    // 5.9 sides become 5, with one triangle for each side.
    EXPECT_EQ(shapes[2].ShapeMesh->FaceCount(), 5u);
    // This comparison mesh lives on the same device, so it has to go before the live total can
    // reach zero.
    expected.reset();
    for (Object3D& shape : shapes) shape.ReleaseDeviceObjects();
    EXPECT_EQ(device.Resources().LiveTotal(), 0u);

    // Dimensions a shape cannot have make no mesh and no message.
    std::vector<Object3D> bad =
        ReadAll("[C]\nType=Cylinder\nSlices=-1\n[P]\nType=Polygon\nSides=-4\n[S]\nType=Sphere\nStacks=1e12\n"
                "[T]\nType=Torus\nRings=nan\nRadius2=-1\n",
                {"C", "P", "S", "T"});
    // A negative count, a huge one and NaN each leave the shape without a mesh, and the create
    // still returns 0.
    for (Object3D& shape : bad) {
        EXPECT_EQ(shape.CreateDeviceObjects(device), 0);
        EXPECT_FALSE(shape.ShapeMesh) << shape.sectionName;
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(Object3DDeviceTest, XMeshIsReadAtEveryCreate) {
    XWriteFile file;
    XWriteMesh quad = QuadMesh();
    // Two meshes in one file are joined into one: the triangle brings one face and no material,
    // the quad one four-corner face and one material.
    file.meshes = {BareTriangle(), quad};
    folder.MakeFolder("meshes/maps");
    WritePicture("meshes/wood.bmp");
    std::string xPath = folder.Write("meshes/plane.x", WriteXFile(file, XWriteForm::TextCompressed));
    // The model names the file with a backslash, and the path must still come out equal to the one
    // that was written.
    Object3D object = ReadOne("MeshFile=meshes\\plane.x\n");
    EXPECT_EQ(object.IsXFile, 1);
    EXPECT_EQ(object.MeshPath, xPath);
    EXPECT_FALSE(object.XMesh);  // nothing is read at load
    EXPECT_EQ(object.CreateDeviceObjects(device), 0);
    ASSERT_TRUE(object.XMesh);
    EXPECT_EQ(object.XMesh->Fvf(), kMeshVertexFvf);
    // The triangle has no material of its own but still gets an entry, so the quad's material
    // comes second.
    EXPECT_EQ(object.XMaterialCount, 2u);
    ASSERT_EQ(object.XTextures.size(), 2u);
    EXPECT_FALSE(object.XTextures[0]);
    EXPECT_TRUE(object.XTextures[1]);  // found beside the .x file
    EXPECT_FLOAT_EQ(object.XMaterials[1].Diffuse.r, 0.5f);
    // One subset per material, after the optimisation.
    ASSERT_EQ(object.XMesh->AttributeTable().size(), 2u);
    // The quad's single face is split into two triangles. With the bare triangle that makes three
    // faces, and at three neighbours a face the adjacency has 9 entries.
    EXPECT_EQ(object.XMesh->AttributeTable()[1].faceCount, 2u);
    EXPECT_EQ(object.XAdjacency.size(), 9u);
    // The triangle had no normals: computed, facing -z.
    EXPECT_FLOAT_EQ(object.XMesh->Normal(0).z, -1.0f);
    // The box spans both meshes; the quad reaches (1, 1, 0).
    EXPECT_EQ(object.BoundsMax, (Vector3{1, 1, 0}));

    // A device reset after the file was deleted: the mesh is gone, with one message naming
    // the model file's line that asks for it; another reset says nothing more.
    object.ReleaseDeviceObjects();
    EXPECT_EQ(device.Resources().LiveTotal(), 0u);
    // The file is deleted only after the release, so the next create has nothing but the disk to
    // turn to.
    std::filesystem::remove(xPath);
    EXPECT_EQ(object.CreateDeviceObjects(device), 0);
    EXPECT_FALSE(object.XMesh);
    // The material count goes back to 0 along with the mesh, leaving nothing of the earlier load
    // behind.
    EXPECT_EQ(object.XMaterialCount, 0u);
    ASSERT_EQ(messages.Count(), 1u);
    // Named as the model file gives it, with the folders it was looked for in.
    const std::string missing = messages.Messages()[0].text;
    // The name is written with the model's own backslash, not as the resolved path, which the
    // check on xPath below confirms.
    EXPECT_EQ(missing.rfind("3D MeshFile meshes\\plane.x not found; looked for in:\n" + folder.Path() + "\n", 0), 0u)
        << missing;
    EXPECT_NE(missing.find("\n" + MeshesFolder + "\n"), std::string::npos) << missing;
    EXPECT_EQ(missing.find(xPath), std::string::npos) << missing;
    const std::string askedBy = "\nFile: " + folder.File("model.3dm") + ", line 2 ([Obj] MeshFile)";
    // Compares the end of the message with the expected text, as the folders listed before it vary
    // in length.
    EXPECT_EQ(missing.substr(missing.size() - askedBy.size()), askedBy) << missing;
    EXPECT_EQ(messages.Messages()[0].title, "Model Definition Error");
    EXPECT_EQ(device.Resources().LiveTotal(), 0u);
    object.ReleaseDeviceObjects();
    EXPECT_EQ(object.CreateDeviceObjects(device), 0);
    EXPECT_EQ(messages.Count(), 1u);

    // A damaged file is not drawn either, and says why.
    folder.Write("meshes/plane.x", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,5;; }");
    // The same object finds the new file with no reload of the model, because the path is kept and
    // the content is read at each create.
    EXPECT_EQ(object.CreateDeviceObjects(device), 0);
    // Having reported the file as missing does not silence the report that it is damaged. The face
    // names vertex 5 of a mesh that has only three.
    ASSERT_EQ(messages.Count(), 2u);
    EXPECT_EQ(messages.Messages()[1].text.find("3D MeshFile " + xPath + " cannot be loaded: "), 0u)
        << messages.Messages()[1].text;
    EXPECT_NE(messages.Messages()[1].text.find("past"), std::string::npos) << messages.Messages()[1].text;
    EXPECT_FALSE(object.XMesh);
}

// Both mesh formats and twelve object types go through repeated rounds, so a resource that one of
// them forgets to release would show in the live total.
TEST_F(Object3DDeviceTest, CreateAndReleaseBalanceForEveryKind) {
    WritePicture("Map.bmp");
    Mesh3dfMaterial textured = PlainMaterial(1);
    textured.mappingType = 3;
    // Part B uses material 0, which the file does not define, so one mesh has both a textured and
    // an untextured part.
    folder.Write("m.3df", Write3df({{Mesh3dfMap{0, "Map.bmp"}, textured, TrianglePart("A", 1), TrianglePart("B", 0)}}));
    XWriteFile xFile;
    xFile.meshes = {QuadMesh()};
    // The quad's material asks for wood.bmp, which is looked for beside the .x file; without it
    // the final check for no messages would fail.
    folder.Write("wood.bmp", WriteBmp(MakeImage(2, 2), false));
    folder.Write("m.x", WriteXFile(xFile, XWriteForm::Binary));
    std::string text = "[Mesh]\nMeshFile=m.3df\n[X]\nMeshFile=m.x\n";
    std::vector<std::string> sections = {"Mesh", "X"};
    const char* kinds[] = {"Billboard", "Billboard3D", "BillboardStatic", "BackGround", "ForeGround", "Box",
                           "Cylinder",  "Polygon",     "Sphere",          "Teapot",     "Text",       "Torus"};
    for (const char* kind : kinds) {
        // The type name doubles as the section name, and every section gets the map, including
        // shapes.
        text += std::string("[") + kind + "]\nType=" + kind + "\nMapFile=Map.bmp\n";
        sections.push_back(kind);
    }
    std::vector<Object3D> objects = ReadAll(text, sections);
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (Object3D& object : objects) object.CreateDeviceObjects(device);
        EXPECT_GT(Live(ResourceKind::VertexBuffer), 0u);
        EXPECT_GT(Live(ResourceKind::Texture), 0u);
        for (Object3D& object : objects) object.ReleaseDeviceObjects();
        EXPECT_EQ(device.Resources().LiveTotal(), 0u) << cycle;
    }
    // Counted by kind over the three rounds, so the totals must agree for each kind and not merely
    // in sum.
    for (uint32_t kind = 0; kind < kResourceKindCount; ++kind)
        EXPECT_EQ(device.Resources().created[kind], device.Resources().released[kind]);
    EXPECT_TRUE(messages.Messages().empty());
    // Destroying objects that still hold resources releases them too.
    for (Object3D& object : objects) object.CreateDeviceObjects(device);
    // No release is called here: the destructors alone must bring the live total back to zero
    // while the device still exists.
    objects.clear();
    EXPECT_EQ(device.Resources().LiveTotal(), 0u);
}

}  // namespace
