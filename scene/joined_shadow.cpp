#include "scene/joined_shadow.h"

#include <array>
#include <cstring>
#include <unordered_map>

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

// A vertex's place, bit for bit (so -0 and 0 stay apart, and no two places that differ
// are ever taken as one).
using PlaceKey = std::array<uint32_t, 3>;
static_assert(sizeof(Vector3) == sizeof(PlaceKey));

PlaceKey PlaceOf(const Vector3& position) {
    PlaceKey key;
    std::memcpy(key.data(), &position, sizeof key);
    return key;
}

struct PlaceKeyHash {
    size_t operator()(const PlaceKey& key) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (uint32_t part : key) h = (h ^ part) * 0x100000001B3ull;
        return static_cast<size_t>(h);
    }
};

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
    // Vertices at the same place are one: the shadow is black whatever a vertex's normal
    // or texture coordinates, so only the places count.
    std::unordered_map<PlaceKey, uint16_t, PlaceKeyHash> byPlace;
    std::vector<uint16_t> joinedIndexOf;
    for (size_t i = 0; i < parts.size() && i < chosen.size(); ++i) {
        if (!chosen[i] || DrawsNothing(parts[i])) continue;
        const Object3DMesh& part = parts[i];
        joinedIndexOf.resize(part.VertexCount);
        for (uint32_t v = 0; v < part.VertexCount; ++v) {
            const auto [found, added] =
                byPlace.try_emplace(PlaceOf(part.Vertices[v].position), static_cast<uint16_t>(vertices.size()));
            if (added) vertices.push_back(part.Vertices[v]);
            joinedIndexOf[v] = found->second;
        }
        const uint32_t used = part.IndexCount / 3 * 3;
        for (uint32_t k = 0; k < used; ++k) indices.push_back(joinedIndexOf[part.Indices[k]]);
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
