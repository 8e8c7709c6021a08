#pragma once
// .x meshes on a drawing device.

#include "platform/render/mesh.h"
#include "platform/xfile/x_file.h"

#include <string>
#include <vector>

struct XMeshLoad {
    MeshPtr mesh;                      // faces carry their material index as attribute
    std::vector<XMaterial> materials;  // one per subset
    std::vector<uint32_t> adjacency;   // three per face (kNoNeighbour for an open edge)
    bool hadNormals = false;           // the file gave every normal (else some were computed)
};

// The mesh in the file's own vertex format: position and normal, plus one
// texture-coordinate set when the file carries texture coordinates. Faces keep the file's
// order; the attribute table is built by the caller's optimisation. nullptr when the
// device refuses the buffers.
MeshPtr CreateMeshFromXData(Device& device, const XMeshData& data);

// Reads, parses and creates. DeviceResult::Ok, NotFound (cannot be read), InvalidData
// (breaks a rule of the format; *error says which) or OutOfMemory.
int LoadMeshFromX(Device& device, const std::string& path, XMeshLoad& out, std::string* error = nullptr);
