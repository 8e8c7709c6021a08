/*
 * Copies a parsed .x mesh into device buffers and reports loading failures as device result codes.
 * LoadMeshFromX checks that the file opens, parses it, hands the data to CreateMeshFromXData, then
 * takes over the materials and asks the mesh for its adjacency. The result is cleared first and
 * filled after the mesh exists, so a failed load leaves it empty.
 */
#include "platform/xfile/x_mesh.h"

#include "platform/system/files.h"

MeshPtr CreateMeshFromXData(Device& device, const XMeshData& data) {
    uint32_t fvf = Fvf::Xyz | Fvf::Normal | (data.hadTexCoords ? Fvf::Tex1 : Fvf::Tex0);
    MeshPtr mesh = Mesh::Create(device, data.FaceCount(), static_cast<uint32_t>(data.vertices.size()), fvf);
    if (!mesh) return nullptr;
    for (uint32_t v = 0; v < data.vertices.size(); ++v) {
        const XVertex& vertex = data.vertices[v];
        mesh->SetPosition(v, vertex.position);
        mesh->SetNormal(v, vertex.normal);
        if (data.hadTexCoords) mesh->SetTexCoord(v, 0, vertex.uv);
    }
    for (uint32_t f = 0; f < data.FaceCount(); ++f)
        mesh->SetFace(f, data.indices[3 * f], data.indices[3 * f + 1], data.indices[3 * f + 2]);
    mesh->Attributes() = data.faceMaterials;
    mesh->Vertices()->Unlock();
    mesh->Indices()->Unlock();
    return mesh;
}

int LoadMeshFromX(Device& device, const std::string& path, XMeshLoad& out, std::string* error) {
    out = {};
    // Tested apart from ReadXFile, whose plain false would not tell an unreadable file from a
    // malformed one.
    if (!FileOpens(path)) {
        if (error) *error = "cannot be read";
        return DeviceResult::NotFound;
    }
    XMeshData data;
    if (!ReadXFile(path, data, error)) return DeviceResult::InvalidData;
    out.mesh = CreateMeshFromXData(device, data);
    if (!out.mesh) {
        if (error) *error = "the device refused the mesh";
        return DeviceResult::OutOfMemory;
    }
    out.materials = std::move(data.materials);
    out.adjacency = out.mesh->GenerateAdjacency(0.0f);
    out.hadNormals = data.hadNormals;
    return DeviceResult::Ok;
}
