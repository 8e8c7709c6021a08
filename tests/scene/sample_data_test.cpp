// The shipped sample meshes and maps: made by our own generator (byte for byte), read
// without a complaint, and facing outwards.

#include "platform/render/recording_device.h"
#include "expr/globals.h"
#include "expr/locator.h"
#include "platform/render/texture_file.h"
#include "platform/system/files.h"
#include "platform/xfile/x_file.h"
#include "tests/scene/scene_test_support.h"
#include "tools/makedata/samples.h"

#include <filesystem>

namespace {

// The folder comes from a macro set at compile time, so the tests read the data of the source tree
// whatever folder they are started from.
const std::string kDataFolder = std::string(VL_SOURCE_DIR) + "/data";

// Each name is relative and serves twice: under the data folder for the shipped file and under the
// scratch folder for the generated one. The list is kept by hand, so a new sample is compared only
// once its name is added here.
const char* const kSampleFiles[] = {
    "MODELS/trainer.3df",           "MODELS/trainer_prop.3df",      "MODELS/glider.3df",
    "MODELS/glider_canopy.x",       "SCENES/default/hangar.3df",    "SCENES/default/windsock.3df",
    "SCENES/default/wood.3dm",      "SCENES/default/wood1.3df",     "SCENES/default/wood2.3df",
    "SCENES/default/wood3.3df",     "SCENES/default/wood4.3df",     "SCENES/default/wood5.3df",
    "SCENES/default/wood6.3df",     "SCENES/default/sky.3df",       "MAPS/sky.bmp",
    "MAPS/trainer_wing.bmp",        "MAPS/glider_skin.bmp",         "MAPS/vl_roundel.bmp",
    "MAPS/grass.bmp",               "MAPS/runway.bmp",              "MAPS/paint_white.bmp",
    "MAPS/paint_red.bmp",           "MAPS/paint_dark.bmp",          "MAPS/paint_canopy.bmp",
    "MAPS/paint_blue.bmp",          "MAPS/paint_wall.bmp",          "MAPS/paint_roof.bmp",
    "MAPS/paint_door.bmp",          "MAPS/paint_orange.bmp",        "MAPS/paint_concrete.bmp",
    "MAPS/paint_bark.bmp",          "MAPS/paint_spruce.bmp",        "MAPS/paint_leaf.bmp",
    "MAPS/paint_leaf_dark.bmp",     "MAPS/paint_poplar.bmp"};

// Data files are looked up in the shipped program folder.
class SampleDataTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The program folder is global, so its value is kept before it is changed; otherwise later
        // tests in the same run would look for their files in the sample data.
        previousFolder_ = ProgramFolder;
        SetProgramFolder(kDataFolder);
    }
    void TearDown() override {
        SetProgramFolder(previousFolder_);
        SceneTest::TearDown();
    }

private:
    std::string previousFolder_;
};

TEST_F(SampleDataTest, ShippedFilesAreWhatTheGeneratorMakes) {
    // The generator writes to the scratch folder, so the shipped files are only read.
    WriteSampleData(folder.Path());
    for (const char* name : kSampleFiles) {
        SCOPED_TRACE(name);
        std::string shipped;
        ASSERT_TRUE(ReadWholeFile(kDataFolder + "/" + name, shipped));
        // Comparing inside EXPECT_TRUE keeps the bytes of whole pictures and meshes out of a
        // failure message; the trace above names the file.
        EXPECT_TRUE(shipped == folder.Read(name));
    }
}

TEST_F(SampleDataTest, MeshesImportCleanlyAndFaceOutwards) {
    // The sky mesh is left out because its faces point against its normals on purpose; it has its
    // own checks further down.
    for (const char* name : {"MODELS/trainer.3df", "MODELS/trainer_prop.3df", "MODELS/glider.3df",
                             "SCENES/default/hangar.3df", "SCENES/default/windsock.3df", "SCENES/default/wood1.3df",
                             "SCENES/default/wood2.3df", "SCENES/default/wood3.3df", "SCENES/default/wood4.3df",
                             "SCENES/default/wood5.3df", "SCENES/default/wood6.3df"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ImportMeshFile(kDataFolder + "/" + name, nullptr), 0);
        // An empty table would let the loop below pass without checking a single face.
        EXPECT_GE(MeshPartTable.Count, 1);
        for (int32_t i = 0; i < MeshPartTable.Count; ++i) {
            const Object3DMesh& part = *MeshPartTable.Parts[static_cast<size_t>(i)];
            ASSERT_GT(part.IndexCount, 0u);
            for (uint32_t f = 0; f < part.IndexCount; f += 3) {
                const MeshVertex& a = part.Vertices[part.Indices[f]];
                // The cross product of two edges gives the side that the winding faces. Corners
                // (0,0,0), (0,0,1), (1,0,0) give (0,1,0), which agrees with a normal pointing up;
                // with the last two swapped it is (0,-1,0) and the dot product is negative.
                Vector3 facing = Vec3Cross(part.Vertices[part.Indices[f + 1]].position - a.position,
                                           part.Vertices[part.Indices[f + 2]].position - a.position);
                // The bound is strict, so a face without area, whose cross product is zero, fails
                // as well.
                EXPECT_GT(Vec3Dot(facing, a.normal), 0.0f) << "part " << i << " face " << f / 3;
            }
            // Every part takes its colour from a map, so that its faces turned away from the
            // sun are lit by the ambient light too (an untextured part has no ambient colour).
            EXPECT_TRUE(part.HasTexture) << "part " << i;
            if (part.HasTexture) {
                RecordingDevice device;
                TexturePtr texture;
                EXPECT_EQ(LoadTextureFile(device, LocateDataFile(part.TextureName, part.dataFilePath), texture), 0);
            }
        }
    }
    // Checked once after the whole loop, so a message box from any of the imports or texture loads
    // above fails here.
    EXPECT_TRUE(messages.Messages().empty());

    // The cloud layer is seen from below: its faces look down, and its normals look up, to
    // the sun that lights it.
    ASSERT_EQ(ImportMeshFile(kDataFolder + "/SCENES/default/sky.3df", nullptr), 0);
    // The meshes before left parts in the same table, so a count of one also shows that an import
    // starts the table afresh.
    ASSERT_EQ(MeshPartTable.Count, 1);
    const Object3DMesh& clouds = *MeshPartTable.Parts[0];
    ASSERT_GT(clouds.IndexCount, 0u);
    EXPECT_TRUE(clouds.HasTexture);
    for (uint32_t f = 0; f < clouds.IndexCount; f += 3) {
        const MeshVertex& a = clouds.Vertices[clouds.Indices[f]];
        const Vector3 facing = Vec3Cross(clouds.Vertices[clouds.Indices[f + 1]].position - a.position,
                                         clouds.Vertices[clouds.Indices[f + 2]].position - a.position);
        EXPECT_LT(facing.y, 0.0f) << "face " << f / 3;
        // For a normal of length one, 0.99 allows a tilt of about 8 degrees from straight up.
        EXPECT_GT(a.normal.y, 0.99f) << "face " << f / 3;
    }

    XMeshData canopy;
    std::string error;
    ASSERT_TRUE(ReadXFile(kDataFolder + "/MODELS/glider_canopy.x", canopy, &error)) << error;
    for (size_t f = 0; f < canopy.indices.size(); f += 3) {
        const XVertex& a = canopy.vertices[canopy.indices[f]];
        Vector3 facing = Vec3Cross(canopy.vertices[canopy.indices[f + 1]].position - a.position,
                                   canopy.vertices[canopy.indices[f + 2]].position - a.position);
        // Zero is allowed here, unlike for the meshes above, so a sliver without area passes; only
        // a face turned against its normal fails.
        EXPECT_GE(Vec3Dot(facing, a.normal), 0.0f) << f / 3;
    }
    ASSERT_EQ(canopy.materials.size(), 1u);
    EXPECT_LT(canopy.materials[0].material.Diffuse.a, 1.0f);
}

}  // namespace
