#pragma once
// Shared set-up of the scene tests: captured message boxes, empty mesh tables before and
// after each test, a scratch folder, and small meshes and pictures written by our own
// writers.

#include "expr/symbol_table.h"
#include "platform/render/image.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "scene/globals.h"
#include "scene/mesh_file.h"
#include "tests/support/temp_folder.h"
#include "tools/meshwriters/bmp_writer.h"
#include "tools/meshwriters/mesh3df_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline void ResetMeshTables() {
    for (auto& part : MeshPartTable.Parts) part.reset();
    MeshPartTable.Count = 0;
    ClearMaterialAndMapTables();
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink_ = SetMessageSink(&messages);
        SystemCalcTable.RegisterSystemObjects();
        ResetMeshTables();
        FlushProfileCache();
    }
    void TearDown() override {
        ResetMeshTables();
        SystemCalcTable.Clear();
        SetMessageSink(previousSink_);
    }

    // Imports the bytes of a .3df file written from the description.
    int Import(const Mesh3dfFile& file, const SkipRenderLists* owner = nullptr, const std::string& path = "test.3df") {
        std::string bytes = Write3df(file);
        return ImportMeshBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                               path, owner);
    }

    const Object3DMesh& Part(int32_t index) const { return *MeshPartTable.Parts.at(static_cast<size_t>(index)); }

    std::string WritePicture(const std::string& name, uint32_t size = 4) const {
        Image image = MakeImage(size, size, 0xFF336699);
        return folder.Write(name, WriteBmp(image, false));
    }

    CapturingMessageSink messages;
    TempFolder folder;

private:
    MessageSink* previousSink_ = nullptr;
};

// One triangle in file axes: (0,0,0), (1,0,0), (0,0,1) with normals up the file's z.
inline Mesh3dfPart TrianglePart(std::string name, uint16_t material = 0) {
    Mesh3dfPart part;
    part.name = std::move(name);
    part.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    part.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    part.faces = {{0, 1, 2}};
    part.boundsMin = {0, 0, 0};
    part.boundsMax = {1, 0, 1};
    part.materialIndex = material;
    return part;
}

inline Mesh3dfMaterial PlainMaterial(uint16_t index, uint8_t red = 255, uint8_t green = 255, uint8_t blue = 255) {
    Mesh3dfMaterial material;
    material.index = index;
    material.red = red;
    material.green = green;
    material.blue = blue;
    return material;
}
