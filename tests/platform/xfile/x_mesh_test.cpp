// .x meshes on the recording device.

#include "platform/render/recording_device.h"
#include "platform/xfile/x_mesh.h"
#include "tests/platform/xfile/x_samples.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(XMesh, LoadsInTheFilesOwnFormatWithMaterialAttributes) {
    TempFolder folder;
    XWriteFile file;
    // The triangle has neither normals, texture coordinates nor a material of its own, and the
    // quad has all three, so the merged mesh must fill in what the triangle lacks.
    file.meshes = {BareTriangle(), QuadMesh()};
    std::string path = folder.Write("Two.x", WriteXFile(file, XWriteForm::BinaryCompressed));
    RecordingDevice device;
    XMeshLoad load;
    std::string error;
    ASSERT_EQ(LoadMeshFromX(device, path, load, &error), DeviceResult::Ok) << error;
    ASSERT_TRUE(load.mesh);
    EXPECT_EQ(load.mesh->Fvf(), Fvf::Xyz | Fvf::Normal | Fvf::Tex1);
    EXPECT_EQ(load.mesh->FaceCount(), 3u);
    EXPECT_EQ(load.mesh->VertexCount(), 7u);
    // The triangle takes the default material 0, and the quad's own material 0 moves up to 1 for
    // both its triangles.
    EXPECT_EQ(load.mesh->Attributes(), (std::vector<uint32_t>{0, 1, 1}));
    // The quad's second triangle is (0, 2, 3). Shifted by the triangle's three vertices, its last
    // corner is 6.
    EXPECT_EQ(load.mesh->FaceVertex(2, 2), 6u);
    EXPECT_EQ(load.materials.size(), 2u);
    // Three neighbours for each of the three faces.
    EXPECT_EQ(load.adjacency.size(), 9u);
    EXPECT_FALSE(load.hadNormals);
    EXPECT_EQ(device.Resources().Live(ResourceKind::VertexBuffer), 1u);
    // Overwriting the result drops the mesh, and the mesh gives its buffers back to the device.
    load = {};
    EXPECT_EQ(device.Resources().Live(ResourceKind::VertexBuffer), 0u);
    EXPECT_EQ(device.Resources().Live(ResourceKind::IndexBuffer), 0u);

    // Without texture coordinates there is no texture-coordinate set.
    file.meshes = {BareTriangle()};
    path = folder.Write("One.x", WriteXFile(file, XWriteForm::Text));
    ASSERT_EQ(LoadMeshFromX(device, path, load), DeviceResult::Ok);
    EXPECT_EQ(load.mesh->Fvf(), Fvf::Xyz | Fvf::Normal);
}

TEST(XMesh, MissingAndDamagedFiles) {
    TempFolder folder;
    RecordingDevice device;
    XMeshLoad load;
    std::string error;
    EXPECT_EQ(LoadMeshFromX(device, folder.File("none.x"), load, &error), DeviceResult::NotFound);
    EXPECT_FALSE(load.mesh);
    std::string path = folder.Write("bad.x", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,9;; }");
    EXPECT_EQ(LoadMeshFromX(device, path, load, &error), DeviceResult::InvalidData);
    EXPECT_NE(error.find("past"), std::string::npos);
    EXPECT_FALSE(load.mesh);
    // Neither failure may leave a device resource behind.
    EXPECT_EQ(device.Resources().LiveTotal(), 0u);
}

}  // namespace
