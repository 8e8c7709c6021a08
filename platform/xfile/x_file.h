#pragma once
// Meshes from .x files: our own bounded reader of the text, binary and compressed forms.
//
// Understood templates: Frame, FrameTransformMatrix, Mesh, MeshNormals, MeshTextureCoords,
// MeshMaterialList, Material, TextureFilename. Every other data object is skipped whole;
// template declarations are skipped. References ({ Name }) to Material objects are
// resolved by name; any other reference is ignored.
//
// All meshes of the file are merged into one: each mesh is carried through the
// transforms of the frames that hold it (innermost first), no axes are converted and the
// faces keep their winding. Faces with more than three corners are cut into a fan. Each
// mesh brings its own materials (a mesh without a material list gets one white material),
// so the merged mesh has one subset per material. A mesh without normals gets computed
// ones (area-weighted face normals summed per vertex); a mesh with normals gets one output
// vertex per distinct (position, normal) corner pair.
//
// Every count and index is checked: indices against their tables, counts against the
// input that is left and against the limits below. A file that breaks a rule is refused
// as a whole with a one-line reason.

#include "platform/math/math3d.h"
#include "platform/render/device_types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct XMaterial {
    Material material;            // diffuse from faceColor, power, specular, emissive
    std::string textureFilename;  // as written in the file; empty when none
};

struct XVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

struct XMeshData {
    std::vector<XVertex> vertices;
    std::vector<uint32_t> indices;        // three per face
    std::vector<uint32_t> faceMaterials;  // one per face: an index into materials
    std::vector<XMaterial> materials;
    bool hadNormals = true;    // every mesh of the file carried its own normals
    bool hadTexCoords = false; // some mesh of the file carried texture coordinates

    uint32_t FaceCount() const { return static_cast<uint32_t>(faceMaterials.size()); }
};

// Limits of what one file may hold.
constexpr uint32_t kMaxXVertices = 1u << 21;   // output vertices, all meshes together
constexpr uint32_t kMaxXFaces = 1u << 21;      // output triangles, all meshes together
constexpr uint32_t kMaxXMaterials = 1u << 16;  // materials, all meshes together
constexpr uint32_t kMaxXNameLength = 4096;     // names and strings
constexpr uint32_t kMaxXNesting = 64;          // nested data objects
constexpr size_t kMaxXFileBytes = 64u << 20;   // file size, and the size a compressed file inflates to

// Parses the bytes of a whole .x file. False (and *error set) when they break a rule.
bool ParseXFile(std::span<const uint8_t> bytes, XMeshData& out, std::string* error = nullptr);

// Reads and parses the file at path (case-insensitive lookup of its components).
bool ReadXFile(const std::string& path, XMeshData& out, std::string* error = nullptr);
