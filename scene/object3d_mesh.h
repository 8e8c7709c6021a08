#pragma once
// One part of a binary mesh (*.3df): its vertices and triangle list in program axes, the
// part's box, its material's colour and flags, its texture and its skip-render flags.
// Filled by the mesh importer (mesh_file.h); a 3D object takes the parts over. A part
// that carries only a name is an entry of a model's skip-render lists.
//
// The vertex and index arrays are values of the part: moving a part hands them over.
// Device resources (buffers, texture) exist between CreateDeviceObjects and
// ReleaseDeviceObjects; everything read from the file stays for the next create.

#include "expr/component.h"
#include "platform/math/math3d.h"
#include "platform/render/device.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// 32 bytes: position, normal, one texture-coordinate set (Fvf::Xyz | Fvf::Normal | Fvf::Tex1).
struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(MeshVertex) == 32);

constexpr uint32_t kMeshVertexFvf = Fvf::Xyz | Fvf::Normal | Fvf::Tex1;
// Reflective textured parts: a second texture-coordinate set, written by the drawing.
constexpr uint32_t kReflectiveVertexFvf = Fvf::Xyz | Fvf::Normal | Fvf::Tex2;
constexpr uint32_t kReflectiveVertexStride = 40;

class Object3DMesh : public BaseComponent {
public:
    Object3DMesh() = default;
    // A name-only part: an entry of a skip-render list.
    explicit Object3DMesh(std::string name);

    // Buffers and the texture. 0, or 1 when the texture could not be loaded ("3D
    // BitMapFile %s not found"; the part keeps its buffers and is drawn untextured).
    int CreateDeviceObjects(Device& device);
    int ReleaseDeviceObjects();

    std::vector<MeshVertex> Vertices;
    uint32_t VertexCount = 0;  // Vertices.size()
    std::vector<uint16_t> Indices;
    uint32_t IndexCount = 0;  // Indices.size(), three per triangle
    Vector3 BoundsMin;        // the part's box as the file stores it (file axes)
    Vector3 BoundsMax;
    uint32_t MaterialIndex = 0;
    std::array<float, 3> Color{1.0f, 1.0f, 1.0f};
    uint8_t Shiny = 0;
    uint8_t ColorBlend = 0;
    uint8_t Reflective = 0;
    VertexBufferPtr VertexBuffer;
    IndexBufferPtr IndexBuffer;
    std::string TextureName;
    TexturePtr Texture;
    uint8_t HasTexture = 0;
    int32_t MappingType = 0;  // 1 planar, 2 cylindrical, 3 spherical
    int32_t RepeatU = 1;
    int32_t RepeatV = 1;
    std::array<float, 3> MappingSizes{1.0f, 1.0f, 1.0f};
    std::array<float, 3> MappingAngles{0.0f, 0.0f, 0.0f};
    uint8_t SkipOnLowDetail = 0;
    uint8_t SkipOnHighDetail = 0;
    uint8_t SkipOnDistance = 0;
    uint8_t SkipOnShadow = 0;
    uint8_t SkipOnZoom = 0;
    uint8_t SkipOnLowFrames = 0;
};
