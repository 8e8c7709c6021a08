#pragma once
// Collects the vertices and faces of a generated mesh before it goes to the device. Faces
// are turned to be clockwise as seen from the side their vertex normals point to.

#include "platform/math/math3d.h"
#include "platform/render/mesh.h"

#include <cstdint>
#include <vector>

class ShapeBuilder {
public:
    uint32_t Add(const Vector3& position, const Vector3& normal);
    // A face of three vertices, wound clockwise towards its normals whatever order it is
    // given in.
    void Triangle(uint32_t a, uint32_t b, uint32_t c);
    // Two faces a-b-c and a-c-d.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    void Transform(const Matrix& m);  // positions as points, normals as directions
    uint32_t VertexCount() const { return static_cast<uint32_t>(positions_.size()); }
    uint32_t FaceCount() const { return static_cast<uint32_t>(faces_.size() / 3); }
    // nullptr when empty, or beyond 65535 vertices unless wide indices are allowed.
    MeshPtr Build(Device& device, bool allowWideIndices = false) const;

private:
    std::vector<Vector3> positions_;
    std::vector<Vector3> normals_;
    std::vector<uint32_t> faces_;
};
