/*
 * Copies a part's vertex and index arrays into device buffers, loads its texture, and releases all
 * three again. The arrays are only read, so the create can be repeated; each create first releases
 * what an earlier one made.
 */
#include "scene/object3d_mesh.h"
#include "scene/texture_report.h"

#include "expr/locator.h"
#include "platform/render/texture_file.h"
#include "platform/system/messages.h"

#include <cstring>

Object3DMesh::Object3DMesh(std::string name) : BaseComponent({}, std::move(name)) {}

int Object3DMesh::CreateDeviceObjects(Device& device) {
    ReleaseDeviceObjects();
    VertexCount = static_cast<uint32_t>(Vertices.size());
    IndexCount = static_cast<uint32_t>(Indices.size());
    // Both flags are needed for the 40-byte layout. A reflective part without a texture has its
    // reflection written over the first coordinate set, so it stays at 32 bytes.
    bool wide = Reflective && HasTexture;
    if (VertexCount > 0) {
        uint32_t stride = wide ? kReflectiveVertexStride : static_cast<uint32_t>(sizeof(MeshVertex));
        VertexBuffer = device.CreateVertexBuffer(VertexCount * stride, wide ? kReflectiveVertexFvf : kMeshVertexFvf);
        if (VertexBuffer) {
            uint8_t* out = VertexBuffer->Lock();
            if (wide) {
                // Each vertex at the start of its 40-byte slot; the second set starts at 0.
                std::memset(out, 0, VertexBuffer->Length());
                // Vertex 3, for example, goes to byte 120, and its second set at bytes 152 to 159
                // keeps the zeros.
                for (uint32_t i = 0; i < VertexCount; ++i)
                    std::memcpy(out + static_cast<size_t>(i) * stride, &Vertices[i], sizeof(MeshVertex));
            } else {
                std::memcpy(out, Vertices.data(), Vertices.size() * sizeof(MeshVertex));
            }
            VertexBuffer->Unlock();
        }
    }
    if (IndexCount > 0) {
        // Two bytes per index: 10 triangles give 30 indices and 60 bytes.
        IndexBuffer = device.CreateIndexBuffer(IndexCount * 2, IndexFormat::Index16);
        if (IndexBuffer) {
            std::memcpy(IndexBuffer->Lock(), Indices.data(), Indices.size() * 2);
            IndexBuffer->Unlock();
        }
    }
    if (!HasTexture) return 0;
    const std::string located = LocateDataFile(TextureName, dataFilePath);
    if (LoadTextureFile(device, located, Texture) < 0) {
        ReportTextureNotLoaded("3D BitMapFile", TextureName, dataFilePath, located);
        return 1;
    }
    return 0;
}

int Object3DMesh::ReleaseDeviceObjects() {
    VertexBuffer.reset();
    IndexBuffer.reset();
    Texture.reset();
    return 0;
}
