/*
 * Builds, edits, draws and reorders indexed triangle meshes whose vertices are raw bytes laid out
 * by a vertex format. Create allocates both buffers and fills layout_, whose offsets the vertex
 * accessors use to find a component; a negative normal or colour offset means the format lacks it.
 * FaceVertex and SetFace do the same for 16-bit or 32-bit indices, and the whole-mesh operations
 * build on these accessors. DrawSubset prefers attributeTable_, when filled, to the per-face
 * attributes_, so a table must match the current face order.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>

namespace {

constexpr uint64_t kMaxMeshBytes = 256u << 20;

// Copies byte by byte, so p needs no float alignment and Vector3 need not match the buffer's
// layout.
Vector3 ReadVector(const uint8_t* p) {
    Vector3 v;
    std::memcpy(&v.x, p, 4);
    std::memcpy(&v.y, p + 4, 4);
    std::memcpy(&v.z, p + 8, 4);
    return v;
}

void WriteVector(uint8_t* p, const Vector3& v) {
    std::memcpy(p, &v.x, 4);
    std::memcpy(p + 4, &v.y, 4);
    std::memcpy(p + 8, &v.z, 4);
}

}  // namespace

MeshPtr Mesh::Create(Device& device, uint32_t faceCount, uint32_t vertexCount, uint32_t fvf, bool index32) {
    FvfLayout layout = DescribeFvf(fvf);
    if (!layout.valid || (fvf & Fvf::PositionMask) != Fvf::Xyz || faceCount == 0 || vertexCount == 0) return nullptr;
    // 65535 vertices have 65534 as their highest index, which still fits 16 bits.
    bool wide = index32 || vertexCount > 65535;
    // Computed in 64 bits, so the products cannot wrap before the limit is tested; below the limit
    // the casts to 32 bits lose nothing.
    uint64_t vertexBytes = static_cast<uint64_t>(vertexCount) * layout.stride;
    uint64_t indexBytes = static_cast<uint64_t>(faceCount) * 3 * (wide ? 4 : 2);
    if (vertexBytes > kMaxMeshBytes || indexBytes > kMaxMeshBytes) return nullptr;
    MeshPtr mesh(new Mesh());
    mesh->fvf_ = fvf;
    mesh->layout_ = layout;
    mesh->vertexCount_ = vertexCount;
    mesh->faceCount_ = faceCount;
    mesh->vertices_ = device.CreateVertexBuffer(static_cast<uint32_t>(vertexBytes), fvf);
    mesh->indices_ = device.CreateIndexBuffer(static_cast<uint32_t>(indexBytes), wide ? IndexFormat::Index32 : IndexFormat::Index16);
    if (!mesh->vertices_ || !mesh->indices_) return nullptr;
    mesh->attributes_.assign(faceCount, 0);
    return mesh;
}

// Locks the vertex buffer on each call and leaves it locked, as do the setters built on it;
// ComputeNormals, for example, unlocks once after its last write.
uint8_t* Mesh::VertexData(uint32_t vertex) {
    return vertex < vertexCount_ ? vertices_->Lock() + static_cast<size_t>(vertex) * layout_.stride : nullptr;
}

const uint8_t* Mesh::VertexData(uint32_t vertex) const {
    return vertex < vertexCount_ ? vertices_->Data() + static_cast<size_t>(vertex) * layout_.stride : nullptr;
}

Vector3 Mesh::Position(uint32_t vertex) const {
    const uint8_t* p = VertexData(vertex);
    return p ? ReadVector(p) : Vector3{};
}

void Mesh::SetPosition(uint32_t vertex, const Vector3& position) {
    if (uint8_t* p = VertexData(vertex)) WriteVector(p, position);
}

Vector3 Mesh::Normal(uint32_t vertex) const {
    const uint8_t* p = VertexData(vertex);
    return p && layout_.normalOffset >= 0 ? ReadVector(p + layout_.normalOffset) : Vector3{};
}

void Mesh::SetNormal(uint32_t vertex, const Vector3& normal) {
    uint8_t* p = VertexData(vertex);
    if (p && layout_.normalOffset >= 0) WriteVector(p + layout_.normalOffset, normal);
}

Vector2 Mesh::TexCoord(uint32_t vertex, uint32_t set) const {
    const uint8_t* p = VertexData(vertex);
    Vector2 uv;
    if (p && set < layout_.texCoordSets) {
        std::memcpy(&uv.x, p + layout_.texCoordOffset[set], 4);
        std::memcpy(&uv.y, p + layout_.texCoordOffset[set] + 4, 4);
    }
    return uv;
}

void Mesh::SetTexCoord(uint32_t vertex, uint32_t set, const Vector2& uv) {
    uint8_t* p = VertexData(vertex);
    if (p && set < layout_.texCoordSets) {
        std::memcpy(p + layout_.texCoordOffset[set], &uv.x, 4);
        std::memcpy(p + layout_.texCoordOffset[set] + 4, &uv.y, 4);
    }
}

uint32_t Mesh::FaceVertex(uint32_t face, uint32_t corner) const {
    // 0 is also a real vertex number, so callers cannot tell a bad face or corner from vertex 0 by
    // the result.
    if (face >= faceCount_ || corner > 2) return 0;
    return indices_->Index(face * 3 + corner);
}

void Mesh::SetFace(uint32_t face, uint32_t a, uint32_t b, uint32_t c) {
    if (face >= faceCount_) return;
    uint8_t* data = indices_->Lock();
    uint32_t values[3] = {a, b, c};
    for (uint32_t k = 0; k < 3; ++k) {
        // Face 2, corner 1 is index 7, at byte 14 with 16-bit indices and byte 28 with 32-bit
        // ones.
        size_t at = static_cast<size_t>(face) * 3 + k;
        if (indices_->Format() == IndexFormat::Index16) {
            // A vertex number of this mesh fits, since Create picks 16-bit indices only up to
            // 65535 vertices; a larger value would be cut off.
            uint16_t v = static_cast<uint16_t>(values[k]);
            std::memcpy(data + at * 2, &v, 2);
        } else {
            std::memcpy(data + at * 4, &values[k], 4);
        }
    }
}

int Mesh::DrawSubset(Device& device, uint32_t attributeId) const {
    device.SetVertexFormat(fvf_);
    device.SetStreamSource(vertices_, layout_.stride);
    device.SetIndices(indices_, 0);
    if (!attributeTable_.empty()) {
        for (const auto& range : attributeTable_) {
            // Only the first non-empty range of the subset is drawn, so a table needs one range
            // per attribute.
            if (range.attributeId != attributeId || range.faceCount == 0) continue;
            return device.DrawIndexedPrimitive(PrimitiveType::TriangleList, range.vertexStart, range.vertexCount,
                                               range.faceStart * 3, range.faceCount);
        }
        return DeviceResult::Ok;
    }
    // Without a table, each run of equal attributes is one draw call. With attributes {1, 1, 0,
    // 1}, subset 1 draws 2 faces from index 0 and 1 face from index 9.
    int result = DeviceResult::Ok;
    uint32_t face = 0;
    while (face < faceCount_) {
        if (attributes_[face] != attributeId) {
            ++face;
            continue;
        }
        uint32_t start = face;
        while (face < faceCount_ && attributes_[face] == attributeId) ++face;
        int r = device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, vertexCount_, start * 3, face - start);
        // A failed run does not stop the later ones; the last failure is what the caller gets.
        if (Failed(r)) result = r;
    }
    return result;
}

MeshPtr Mesh::CloneFvf(Device& device, uint32_t fvf) const {
    // Passing on a 32-bit index format gives the clone the same index width as this mesh, which
    // the byte copy of the indices below relies on.
    MeshPtr clone = Create(device, faceCount_, vertexCount_, fvf, indices_->Format() == IndexFormat::Index32);
    if (!clone) return nullptr;
    const FvfLayout& to = clone->layout_;
    uint8_t* out = clone->vertices_->Lock();
    const uint8_t* in = vertices_->Data();
    for (uint32_t v = 0; v < vertexCount_; ++v) {
        const uint8_t* s = in + static_cast<size_t>(v) * layout_.stride;
        uint8_t* d = out + static_cast<size_t>(v) * to.stride;
        // Create accepts only formats with an Xyz position, so both layouts start with the same
        // three floats.
        std::memcpy(d, s, 12);
        if (to.normalOffset >= 0 && layout_.normalOffset >= 0) std::memcpy(d + to.normalOffset, s + layout_.normalOffset, 12);
        if (to.diffuseOffset >= 0) {
            Argb white = 0xFFFFFFFF;
            if (layout_.diffuseOffset >= 0) std::memcpy(d + to.diffuseOffset, s + layout_.diffuseOffset, 4);
            else std::memcpy(d + to.diffuseOffset, &white, 4);
        }
        if (to.specularOffset >= 0 && layout_.specularOffset >= 0)
            std::memcpy(d + to.specularOffset, s + layout_.specularOffset, 4);
        for (uint32_t set = 0; set < to.texCoordSets && set < layout_.texCoordSets; ++set)
            std::memcpy(d + to.texCoordOffset[set], s + layout_.texCoordOffset[set], 8);
    }
    clone->vertices_->Unlock();
    std::memcpy(clone->indices_->Lock(), indices_->Data(), indices_->Length());
    clone->indices_->Unlock();
    // The clone keeps the order of faces and vertices, so the attributes and the table's ranges
    // fit it unchanged.
    clone->attributes_ = attributes_;
    clone->attributeTable_ = attributeTable_;
    return clone;
}

int Mesh::ComputeNormals() {
    if (layout_.normalOffset < 0) return DeviceResult::InvalidCall;
    std::vector<Vector3> sums(vertexCount_);
    for (uint32_t f = 0; f < faceCount_; ++f) {
        uint32_t a = FaceVertex(f, 0), b = FaceVertex(f, 1), c = FaceVertex(f, 2);
        // A face with an index out of range is left out, as it would write outside sums.
        if (a >= vertexCount_ || b >= vertexCount_ || c >= vertexCount_) continue;
        Vector3 pa = Position(a), pb = Position(b), pc = Position(c);
        // Clockwise front faces: (b - a) x (c - a) points out of the front.
        Vector3 n = Vec3Cross(pb - pa, pc - pa);
        // The cross product is added unnormalised: its length is twice the face's area, so larger
        // faces weigh more.
        sums[a] += n;
        sums[b] += n;
        sums[c] += n;
    }
    for (uint32_t v = 0; v < vertexCount_; ++v) SetNormal(v, Vec3Normalize(sums[v]));
    vertices_->Unlock();
    return DeviceResult::Ok;
}

// Works in two passes: first it merges vertices at the same point, so that faces meeting at a seam
// with duplicated vertices still count as neighbours, then it pairs faces through their shared
// edges.
std::vector<uint32_t> Mesh::GenerateAdjacency(float epsilon) const {
    // Each vertex stands for the first vertex at (nearly) the same point.
    std::vector<uint32_t> canonical(vertexCount_);
    // Maps a rounded position to the first vertex found there.
    std::map<std::tuple<int64_t, int64_t, int64_t>, uint32_t> cells;
    double cell = epsilon > 0.0f ? static_cast<double>(epsilon) : 0.0;
    for (uint32_t v = 0; v < vertexCount_; ++v) {
        Vector3 p = Position(v);
        auto key = [&](float x) -> int64_t {
            // NaN and infinity have no usable rounded value, so they share key 0.
            if (!std::isfinite(x)) return 0;
            if (cell == 0.0) {
                // With no epsilon the coordinates must be equal, so the float's bits serve as the
                // key; 0 and -0 differ in bits but are given the same key.
                int32_t bits;
                std::memcpy(&bits, &x, 4);
                return x == 0.0f ? 0 : bits;
            }
            // Rounds to the nearest multiple of epsilon: with 0.5, both 0.9 and 1.1 give 2. The
            // clamp keeps the conversion to int64_t in range.
            double q = std::floor(static_cast<double>(x) / cell + 0.5);
            return static_cast<int64_t>(std::clamp(q, -9.0e18, 9.0e18));
        };
        // emplace keeps an existing entry, so it->second is the lowest vertex number with this
        // key, possibly v itself.
        auto [it, inserted] = cells.emplace(std::make_tuple(key(p.x), key(p.y), key(p.z)), v);
        canonical[v] = it->second;
    }
    std::vector<uint32_t> adjacency(static_cast<size_t>(faceCount_) * 3, kNoNeighbour);
    // Holds edges that have been seen on one face and still wait for a second.
    std::map<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>> open;  // edge -> (face, edge index)
    for (uint32_t f = 0; f < faceCount_; ++f) {
        for (uint32_t e = 0; e < 3; ++e) {
            uint32_t a = FaceVertex(f, e), b = FaceVertex(f, (e + 1) % 3);
            if (a >= vertexCount_ || b >= vertexCount_) continue;
            a = canonical[a];
            b = canonical[b];
            // Merging can shrink an edge to a point, which has no neighbour.
            if (a == b) continue;
            // Neighbouring faces may run along an edge in opposite directions; sorting the ends
            // gives both the same key.
            auto edge = std::minmax(a, b);
            auto found = open.find(edge);
            if (found == open.end()) {
                open.emplace(edge, std::make_pair(f, e));
            } else if (found->second.first != f) {
                adjacency[static_cast<size_t>(f) * 3 + e] = found->second.first;
                adjacency[static_cast<size_t>(found->second.first) * 3 + found->second.second] = f;
                // A matched edge is closed, so if more faces share it, a third one opens it again
                // and a fourth pairs with the third.
                open.erase(found);
            }
        }
    }
    return adjacency;
}

// Sorts the faces first, then packs the vertices, and builds the attribute table last from the
// final numbers. The adjacency and the remap follow the face order alone, so dropping vertices
// does not affect them.
int Mesh::OptimizeInplace(uint32_t flags, const std::vector<uint32_t>* adjacencyIn,
                          std::vector<uint32_t>* adjacencyOut, std::vector<uint32_t>* faceRemap) {
    if (adjacencyIn && adjacencyIn->size() != static_cast<size_t>(faceCount_) * 3) return DeviceResult::InvalidCall;
    // New face order.
    std::vector<uint32_t> order(faceCount_);
    // order gives the old face for each new place and newFaceOf is its inverse: attributes {2, 0,
    // 1} give order {1, 2, 0} and newFaceOf {2, 0, 1}.
    std::iota(order.begin(), order.end(), 0u);
    if (flags & MeshOptimize::AttributeSort)
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return attributes_[a] < attributes_[b]; });
    std::vector<uint32_t> newFaceOf(faceCount_);
    for (uint32_t i = 0; i < faceCount_; ++i) newFaceOf[order[i]] = i;

    // The new order is gathered in copies, because SetFace later overwrites the index buffer that
    // FaceVertex reads here.
    std::vector<uint32_t> faces(static_cast<size_t>(faceCount_) * 3);
    std::vector<uint32_t> attributes(faceCount_);
    for (uint32_t i = 0; i < faceCount_; ++i) {
        for (uint32_t k = 0; k < 3; ++k) faces[i * 3 + k] = FaceVertex(order[i], k);
        attributes[i] = attributes_[order[i]];
    }

    // Drop unused vertices, keeping the order of the others.
    if (flags & MeshOptimize::Compact) {
        // If only vertices 0, 2 and 3 of 4 are used, they become 0, 1 and 2, and entry 1 stays
        // kNoNeighbour.
        std::vector<uint32_t> newIndex(vertexCount_, kNoNeighbour);
        std::vector<bool> used(vertexCount_, false);
        for (uint32_t v : faces)
            if (v < vertexCount_) used[v] = true;
        uint32_t next = 0;
        for (uint32_t v = 0; v < vertexCount_; ++v)
            if (used[v]) newIndex[v] = next++;
        // Nothing moves when every vertex is used, or when no face has a valid index, which would
        // leave the mesh without vertices.
        if (next > 0 && next < vertexCount_) {
            std::vector<uint8_t> packed(static_cast<size_t>(next) * layout_.stride);
            for (uint32_t v = 0; v < vertexCount_; ++v)
                if (used[v])
                    std::memcpy(packed.data() + static_cast<size_t>(newIndex[v]) * layout_.stride, VertexData(v), layout_.stride);
            std::memcpy(vertices_->Lock(), packed.data(), packed.size());
            vertices_->Unlock();
            // The vertex buffer keeps its allocated size; only the count shrinks, and the
            // accessors check against it.
            vertexCount_ = next;
            // An index that was out of range has no new number and becomes 0.
            for (uint32_t& v : faces) v = v < newIndex.size() && newIndex[v] != kNoNeighbour ? newIndex[v] : 0;
        }
    }
    for (uint32_t f = 0; f < faceCount_; ++f) SetFace(f, faces[f * 3], faces[f * 3 + 1], faces[f * 3 + 2]);
    indices_->Unlock();
    attributes_ = attributes;

    if (adjacencyOut) {
        std::vector<uint32_t> adjacency(static_cast<size_t>(faceCount_) * 3, kNoNeighbour);
        if (adjacencyIn)
            for (uint32_t i = 0; i < faceCount_; ++i)
                for (uint32_t k = 0; k < 3; ++k) {
                    // The neighbours are looked up under the old face number, then renumbered
                    // themselves; an entry that names no face stays kNoNeighbour. Without
                    // adjacencyIn, all entries are kNoNeighbour.
                    uint32_t old = (*adjacencyIn)[static_cast<size_t>(order[i]) * 3 + k];
                    adjacency[static_cast<size_t>(i) * 3 + k] = old < faceCount_ ? newFaceOf[old] : kNoNeighbour;
                }
        *adjacencyOut = std::move(adjacency);
    }
    if (faceRemap) *faceRemap = order;

    // The faces are sorted by now, so each attribute forms a single run and gets one range.
    if (flags & MeshOptimize::AttributeSort) {
        attributeTable_.clear();
        uint32_t f = 0;
        while (f < faceCount_) {
            AttributeRange range;
            range.attributeId = attributes_[f];
            range.faceStart = f;
            // Start values that the run's first index replaces; each run has at least one face.
            uint32_t low = UINT32_MAX, high = 0;
            while (f < faceCount_ && attributes_[f] == range.attributeId) {
                for (uint32_t k = 0; k < 3; ++k) {
                    low = std::min(low, faces[f * 3 + k]);
                    high = std::max(high, faces[f * 3 + k]);
                }
                ++f;
            }
            range.faceCount = f - range.faceStart;
            range.vertexStart = low;
            // Counts the whole span from lowest to highest index, including vertices of other
            // subsets between them: indices 4 to 9 give 6.
            range.vertexCount = high - low + 1;
            attributeTable_.push_back(range);
        }
    }
    return DeviceResult::Ok;
}

void Mesh::ComputeBounds(Vector3& minimum, Vector3& maximum) const {
    if (vertexCount_ == 0) {
        minimum = maximum = Vector3{};
        return;
    }
    // Starts from a real vertex, since starting from zero would pull the origin into the box.
    minimum = maximum = Position(0);
    for (uint32_t v = 1; v < vertexCount_; ++v) {
        Vector3 p = Position(v);
        minimum = Vec3Minimize(minimum, p);
        maximum = Vec3Maximize(maximum, p);
    }
}
