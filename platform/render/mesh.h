#pragma once
// A triangle mesh on a drawing device: a vertex buffer, an index buffer (three indices a
// face), an attribute per face that names its subset (its material), and an attribute
// table that gives each subset's range of faces and vertices once the faces are sorted
// by attribute. Drawn one subset at a time.
//
// Faces are clockwise as seen from their front, like everything the device draws.

#include "platform/math/math3d.h"
#include "platform/render/device.h"

#include <cstdint>
#include <memory>
#include <vector>

struct AttributeRange {
    uint32_t attributeId = 0;
    uint32_t faceStart = 0;
    uint32_t faceCount = 0;
    uint32_t vertexStart = 0;
    uint32_t vertexCount = 0;
};

namespace MeshOptimize {
enum : uint32_t {
    Compact = 1,        // drop vertices that no face uses
    AttributeSort = 2,  // sort faces by attribute (stable) and build the attribute table
    VertexCache = 4,    // accepted; the order of the faces within a subset is kept
};
}

constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;

class Mesh;
using MeshPtr = std::unique_ptr<Mesh>;

class Mesh {
public:
    // A mesh of zeroed vertices and faces on the device. Indices are 16-bit unless there
    // are more than 65535 vertices or index32 is asked for. nullptr when the format has no
    // Xyz position, a count is 0, or the buffers would be too large.
    static MeshPtr Create(Device& device, uint32_t faceCount, uint32_t vertexCount, uint32_t fvf, bool index32 = false);

    uint32_t Fvf() const { return fvf_; }
    uint32_t Stride() const { return layout_.stride; }
    const FvfLayout& Layout() const { return layout_; }
    uint32_t VertexCount() const { return vertexCount_; }
    uint32_t FaceCount() const { return faceCount_; }
    const VertexBufferPtr& Vertices() const { return vertices_; }
    const IndexBufferPtr& Indices() const { return indices_; }

    // Vertex and face access (indices are checked: out of range reads give 0).
    Vector3 Position(uint32_t vertex) const;
    void SetPosition(uint32_t vertex, const Vector3& position);
    Vector3 Normal(uint32_t vertex) const;  // (0, 0, 0) without normals
    void SetNormal(uint32_t vertex, const Vector3& normal);
    Vector2 TexCoord(uint32_t vertex, uint32_t set = 0) const;
    void SetTexCoord(uint32_t vertex, uint32_t set, const Vector2& uv);
    uint32_t FaceVertex(uint32_t face, uint32_t corner) const;
    void SetFace(uint32_t face, uint32_t a, uint32_t b, uint32_t c);
    uint8_t* VertexData(uint32_t vertex);  // nullptr out of range
    const uint8_t* VertexData(uint32_t vertex) const;

    std::vector<uint32_t>& Attributes() { return attributes_; }
    const std::vector<uint32_t>& Attributes() const { return attributes_; }
    const std::vector<AttributeRange>& AttributeTable() const { return attributeTable_; }
    void SetAttributeTable(std::vector<AttributeRange> table) { attributeTable_ = std::move(table); }

    // Draws the faces of one subset: through the attribute table when there is one (a
    // subset it does not list draws nothing), else every run of faces with that
    // attribute. Sets the vertex format, stream source and indices of the device, which
    // stay set afterwards.
    int DrawSubset(Device& device, uint32_t attributeId) const;

    // A copy in another vertex format on the device: components both formats have are
    // copied, new ones are zero (diffuse colours white). Faces, attributes and the
    // attribute table are kept. nullptr when the format is not valid.
    MeshPtr CloneFvf(Device& device, uint32_t fvf) const;

    // Vertex normals: the normalised sum of the (area-weighted) normals of the faces that
    // use each vertex. InvalidCall when the format has no normals.
    int ComputeNormals();

    // For each face edge (a-b, b-c, c-a) the other face that shares it, or kNoNeighbour.
    // Vertices within epsilon of each other in every coordinate count as the same point.
    std::vector<uint32_t> GenerateAdjacency(float epsilon) const;

    // Reorders the mesh (MeshOptimize:: flags). adjacencyIn (3 per face, may be null) is
    // carried over to adjacencyOut in the new face order; faceRemap receives for each new
    // face its old number.
    int OptimizeInplace(uint32_t flags, const std::vector<uint32_t>* adjacencyIn, std::vector<uint32_t>* adjacencyOut,
                        std::vector<uint32_t>* faceRemap = nullptr);

    // The box around all vertices ((0, 0, 0) twice for an empty mesh).
    void ComputeBounds(Vector3& minimum, Vector3& maximum) const;

private:
    Mesh() = default;
    uint32_t fvf_ = 0;
    FvfLayout layout_;
    uint32_t vertexCount_ = 0;
    uint32_t faceCount_ = 0;
    VertexBufferPtr vertices_;
    IndexBufferPtr indices_;
    std::vector<uint32_t> attributes_;
    std::vector<AttributeRange> attributeTable_;
};
