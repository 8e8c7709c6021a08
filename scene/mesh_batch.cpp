#include "scene/mesh_batch.h"

#include "scene/object3d.h"

void MeshBatch::Open() {
    placed_.clear();
    open_ = true;
}

void MeshBatch::Flush(Device& device) {
    // Taken object by object: each pass over the rest picks the placements of the first
    // object left and keeps the others in order for the next pass.
    while (!placed_.empty()) {
        Object3D* object = placed_.front().object;
        sameObject_.clear();
        size_t kept = 0;
        for (const PlacedMesh& placed : placed_) {
            if (placed.object == object)
                sameObject_.push_back(placed);
            else
                placed_[kept++] = placed;
        }
        placed_.resize(kept);
        object->DrawPlacements(device, sameObject_);
    }
}

void MeshBatch::Close(Device& device) {
    Flush(device);
    open_ = false;
}
