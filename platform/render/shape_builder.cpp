/*
 * Gathers positions, normals and index triples in growing arrays, then copies them into a device
 * mesh in one go. Add returns the index that Triangle and Quad take, and vertices must be added
 * before the faces that name them, because Triangle reads their positions and normals at once to
 * settle the winding. Build leaves the arrays as they are and covers the whole mesh with one
 * attribute range.
 */
#include "platform/render/shape_builder.h"

uint32_t ShapeBuilder::Add(const Vector3& position, const Vector3& normal) {
    positions_.push_back(position);
    normals_.push_back(normal);
    return static_cast<uint32_t>(positions_.size() - 1);
}

void ShapeBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
    Vector3 facing = Vec3Cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
    Vector3 wanted = normals_[a] + normals_[b] + normals_[c];
    // For corners (0,0,0), (1,0,0), (0,1,0) the cross product is +z; with normals along -z the dot
    // product is negative and b and c trade places.
    if (Vec3Dot(facing, wanted) < 0.0f) std::swap(b, c);
    faces_.insert(faces_.end(), {a, b, c});
}

void ShapeBuilder::Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
}

void ShapeBuilder::Transform(const Matrix& m) {
    for (auto& p : positions_) p = Vec3TransformCoord(p, m);
    for (auto& n : normals_) n = Vec3Normalize(Vec3TransformNormal(n, m));
}

MeshPtr ShapeBuilder::Build(Device& device, bool allowWideIndices) const {
    if (faces_.empty() || positions_.empty()) return nullptr;
    if (!allowWideIndices && positions_.size() > 65535) return nullptr;
    MeshPtr mesh = Mesh::Create(device, FaceCount(), VertexCount(), Fvf::Xyz | Fvf::Normal);
    if (!mesh) return nullptr;
    for (uint32_t v = 0; v < VertexCount(); ++v) {
        mesh->SetPosition(v, positions_[v]);
        mesh->SetNormal(v, normals_[v]);
    }
    mesh->Vertices()->Unlock();
    for (uint32_t f = 0; f < FaceCount(); ++f) mesh->SetFace(f, faces_[f * 3], faces_[f * 3 + 1], faces_[f * 3 + 2]);
    mesh->Indices()->Unlock();
    mesh->SetAttributeTable({AttributeRange{0, 0, FaceCount(), 0, VertexCount()}});
    return mesh;
}
