#include "scene/joined_shadow.h"

#include <cstring>

namespace {

// A part that its own shadow draw skips (no buffers, not a whole triangle).
bool DrawsNothing(const Object3DMesh& part) {
    return !part.VertexBuffer || !part.IndexBuffer || part.IndexCount < 3;
}

// False when the part's own draw could be refused, or its buffers may not hold what it
// read: it is then left to draw on its own.
bool JoinsCleanly(const Object3DMesh& part) {
    if (part.Vertices.size() != part.VertexCount || part.Indices.size() < part.IndexCount) return false;
    const uint32_t used = part.IndexCount / 3 * 3;
    for (uint32_t i = 0; i < used; ++i)
        if (part.Indices[i] >= part.VertexCount) return false;
    return true;
}

}  // namespace

JoinedShadow JoinShadowParts(Device& device, const std::vector<Object3DMesh>& parts, const std::vector<bool>& chosen,
                             uint8_t key) {
    JoinedShadow joined;
    joined.key = key;
    uint64_t vertexCount = 0, indexCount = 0;
    for (size_t i = 0; i < parts.size() && i < chosen.size(); ++i) {
        if (!chosen[i] || DrawsNothing(parts[i])) continue;
        if (!JoinsCleanly(parts[i])) return joined;
        vertexCount += parts[i].VertexCount;
        indexCount += parts[i].IndexCount / 3 * 3;
    }
    joined.usable = true;
    if (indexCount == 0) return joined;
    if (vertexCount > 0x10000) {
        joined.usable = false;
        return joined;
    }

    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    vertices.reserve(vertexCount);
    indices.reserve(indexCount);
    for (size_t i = 0; i < parts.size() && i < chosen.size(); ++i) {
        if (!chosen[i] || DrawsNothing(parts[i])) continue;
        const Object3DMesh& part = parts[i];
        const auto base = static_cast<uint32_t>(vertices.size());
        vertices.insert(vertices.end(), part.Vertices.begin(), part.Vertices.end());
        const uint32_t used = part.IndexCount / 3 * 3;
        for (uint32_t k = 0; k < used; ++k) indices.push_back(static_cast<uint16_t>(base + part.Indices[k]));
    }

    joined.vertices = device.CreateVertexBuffer(static_cast<uint32_t>(vertices.size() * sizeof(MeshVertex)), kMeshVertexFvf);
    joined.indices = device.CreateIndexBuffer(static_cast<uint32_t>(indices.size() * 2), IndexFormat::Index16);
    uint8_t* vertexData = joined.vertices ? joined.vertices->Lock() : nullptr;
    uint8_t* indexData = joined.indices ? joined.indices->Lock() : nullptr;
    if (!vertexData || !indexData) {
        if (vertexData) joined.vertices->Unlock();
        if (indexData) joined.indices->Unlock();
        JoinedShadow unusable;
        unusable.key = key;
        return unusable;
    }
    std::memcpy(vertexData, vertices.data(), vertices.size() * sizeof(MeshVertex));
    std::memcpy(indexData, indices.data(), indices.size() * 2);
    joined.vertices->Unlock();
    joined.indices->Unlock();
    joined.vertexCount = static_cast<uint32_t>(vertices.size());
    joined.indexCount = static_cast<uint32_t>(indices.size());
    return joined;
}
