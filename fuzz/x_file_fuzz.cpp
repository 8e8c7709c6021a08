// The .x reader on arbitrary bytes: it must refuse with a reason or give a mesh whose
// every index lies within its tables.

#include "platform/xfile/x_file.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XMeshData mesh;
    std::string error;
    if (!ParseXFile(std::span<const uint8_t>(data, size), mesh, &error)) {
        if (error.empty() || !mesh.vertices.empty() || !mesh.indices.empty()) std::abort();
        return 0;
    }
    if (mesh.indices.empty() || mesh.indices.size() != 3 * mesh.faceMaterials.size()) std::abort();
    if (mesh.vertices.size() > kMaxXVertices || mesh.faceMaterials.size() > kMaxXFaces) std::abort();
    for (uint32_t index : mesh.indices)
        if (index >= mesh.vertices.size()) std::abort();
    for (uint32_t material : mesh.faceMaterials)
        if (material >= mesh.materials.size()) std::abort();
    return 0;
}
