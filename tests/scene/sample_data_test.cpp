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

const std::string kDataFolder = std::string(VL_SOURCE_DIR) + "/data";

const char* const kSampleFiles[] = {
    "MODELS/trainer.3df",    "MODELS/trainer_prop.3df", "MODELS/glider.3df",     "MODELS/glider_canopy.x",
    "MODELS/hangar.3df",     "MODELS/windsock.3df",     "MODELS/treeline.3dm",   "MAPS/trainer_wing.bmp",
    "MAPS/glider_skin.bmp",  "MAPS/vl_roundel.bmp",     "MAPS/grass.bmp",        "MAPS/runway.bmp",
    "MAPS/tree.bmp",         "MAPS/paint_white.bmp",    "MAPS/paint_red.bmp",    "MAPS/paint_dark.bmp",
    "MAPS/paint_canopy.bmp", "MAPS/paint_blue.bmp",     "MAPS/paint_wall.bmp",   "MAPS/paint_roof.bmp",
    "MAPS/paint_door.bmp",   "MAPS/paint_orange.bmp"};

// Data files are looked up in the shipped program folder.
class SampleDataTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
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
    WriteSampleData(folder.Path());
    for (const char* name : kSampleFiles) {
        SCOPED_TRACE(name);
        std::string shipped;
        ASSERT_TRUE(ReadWholeFile(kDataFolder + "/" + name, shipped));
        EXPECT_TRUE(shipped == folder.Read(name));
    }
}

TEST_F(SampleDataTest, MeshesImportCleanlyAndFaceOutwards) {
    for (const char* name : {"trainer.3df", "trainer_prop.3df", "glider.3df", "hangar.3df", "windsock.3df"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ImportMeshFile(kDataFolder + "/MODELS/" + name, nullptr), 0);
        EXPECT_GE(MeshPartTable.Count, 1);
        for (int32_t i = 0; i < MeshPartTable.Count; ++i) {
            const Object3DMesh& part = *MeshPartTable.Parts[static_cast<size_t>(i)];
            ASSERT_GT(part.IndexCount, 0u);
            for (uint32_t f = 0; f < part.IndexCount; f += 3) {
                const MeshVertex& a = part.Vertices[part.Indices[f]];
                Vector3 facing = Vec3Cross(part.Vertices[part.Indices[f + 1]].position - a.position,
                                           part.Vertices[part.Indices[f + 2]].position - a.position);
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
    EXPECT_TRUE(messages.Messages().empty());

    XMeshData canopy;
    std::string error;
    ASSERT_TRUE(ReadXFile(kDataFolder + "/MODELS/glider_canopy.x", canopy, &error)) << error;
    for (size_t f = 0; f < canopy.indices.size(); f += 3) {
        const XVertex& a = canopy.vertices[canopy.indices[f]];
        Vector3 facing = Vec3Cross(canopy.vertices[canopy.indices[f + 1]].position - a.position,
                                   canopy.vertices[canopy.indices[f + 2]].position - a.position);
        EXPECT_GE(Vec3Dot(facing, a.normal), 0.0f) << f / 3;
    }
    ASSERT_EQ(canopy.materials.size(), 1u);
    EXPECT_LT(canopy.materials[0].material.Diffuse.a, 1.0f);
}

}  // namespace
