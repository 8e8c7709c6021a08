#pragma once
// What the mesh importer reads besides geometry: material records and map records, kept
// in application-wide tables of kMeshTableSize entries by their index (scene/globals.h).
// Material and map entries accumulate over the mesh files of a scene: a part may use a
// material that an earlier file defined. The scene empties them when it is destroyed.

#include "scene/object3d_mesh.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

constexpr int32_t kMeshTableSize = 300;

// A material record, with the replacements of 0 applied (repeats 0 -> 1, sizes 0 -> 1).
struct ObjectTexture {
    float Red = 0.0f, Green = 0.0f, Blue = 0.0f;  // byte / 255
    float Unused37 = 0.0f, Unused39 = 0.0f;       // u16 / 255, read by nothing
    float Shininess = 1.0f;  // not 1.0: shiny
    float Unused45 = 0.0f, Unused49 = 0.0f;
    float Blend = 0.0f;  // not 0.0: colour blended
    float Unused57 = 0.0f;
    float Reflect = 0.0f;  // not 0.0: reflective (and shiny)
    float Unused65 = 0.0f;
    int32_t MappingType = 0;  // 0 none, 1 planar, 2 cylindrical, 3 spherical
    int32_t MapIndex = 0;
    int32_t RepeatU = 1, RepeatV = 1;
    std::array<float, 3> Offsets{};  // at record offsets 77, 81, 85
    std::array<float, 3> Sizes{1.0f, 1.0f, 1.0f};  // at 89, 93, 97
    std::array<float, 3> Angles{};   // radians
};

struct ObjectMap {
    std::string TextureFileName;
};

// The parts of the file imported last, in file order, until a 3D object takes them.
struct MeshPartTableType {
    std::array<std::unique_ptr<Object3DMesh>, kMeshTableSize> Parts;
    int32_t Count = 0;
};
using MaterialTableType = std::array<std::unique_ptr<ObjectTexture>, kMeshTableSize>;
using MapTableType = std::array<std::unique_ptr<ObjectMap>, kMeshTableSize>;

// Empties the material and map tables (the scene's destructor).
void ClearMaterialAndMapTables();
