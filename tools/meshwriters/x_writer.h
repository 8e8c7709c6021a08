#pragma once
// Writes .x mesh files in the text, binary and compressed forms, for tests, fuzz seeds
// and samples. What it writes is described as plain data: frames (with an optional
// transform) holding meshes and further frames, and meshes at the top level.

#include "platform/math/math3d.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct XWriteMaterial {
    std::string name;  // written as the object's name when not empty
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float power = 0.0f;
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float emissive[3] = {0.0f, 0.0f, 0.0f};
    std::string textureFilename;  // a TextureFilename child when not empty
};

struct XWriteMesh {
    std::string name;
    std::vector<Vector3> positions;
    std::vector<std::vector<uint32_t>> faces;
    // A MeshNormals child when normals is not empty (faceNormals as long as faces).
    std::vector<Vector3> normals;
    std::vector<std::vector<uint32_t>> faceNormals;
    std::vector<Vector2> texCoords;  // a MeshTextureCoords child when not empty
    // A MeshMaterialList child when materials or materialReferences is not empty.
    std::vector<uint32_t> faceMaterials;
    std::vector<XWriteMaterial> materials;
    std::vector<std::string> materialReferences;  // written as { Name } after the materials
    int32_t materialCountOverride = -1;           // the list's material count
};

struct XWriteFrame {
    std::string name;
    std::optional<Matrix> transform;
    std::vector<XWriteMesh> meshes;
    std::vector<XWriteFrame> frames;
};

struct XWriteFile {
    bool templates = false;  // write template declarations first (readers skip them)
    std::vector<XWriteMaterial> materials;  // top-level materials (named, for references)
    std::vector<XWriteMesh> meshes;
    std::vector<XWriteFrame> frames;
};

enum class XWriteForm { Text, Binary, TextCompressed, BinaryCompressed };

std::string WriteXFile(const XWriteFile& file, XWriteForm form, bool doubleFloats = false);

// The compressed file for a header ("xof 0303tzip0032") and an uncompressed body: blocks
// of at most blockBytes inflated bytes, each deflated with the history of the ones before.
std::string CompressXFile(const std::string& header, const std::string& body, size_t blockBytes = 32768);
