#pragma once
// The opaque pass of a row of instances of one model, drawn part by part. While the scene
// draws the row, every placed .3df mesh is kept (its world matrix and what its keys gave);
// when the row ends, each part is drawn for all the kept placements one after the other,
// then their shadows. Consecutive draws then share a texture, where drawing instance after
// instance would change the texture at nearly every part. Placing, reporting and recording
// still happen instance by instance, as the keys are evaluated.
//
// For a single instance the order of the draws is the one of drawing at once; an object
// that draws at once (a shape, an .x mesh, an opaque grid) first draws what is kept, so no
// draw passes another of a different kind.

#include "platform/math/math3d.h"
#include "platform/render/device.h"

#include <cstdint>
#include <vector>

class Object3D;

// One placement of a .3df mesh, ready to draw.
struct PlacedMesh {
    Object3D* object = nullptr;
    Matrix world;
    Vector3 reflectionAxes[3];
    double lighting = 1.0;  // the lighting key's value at the placement
    uint8_t shadow = 0;     // the flat shadow is drawn
    uint8_t fogOff = 0;
};

class MeshBatch {
public:
    // Placements are kept from now on (an open batch starts empty).
    void Open();
    bool IsOpen() const { return open_; }
    void Add(const PlacedMesh& placed) { placed_.push_back(placed); }
    // Draws what is kept, object by object in the order they were first kept, and empties
    // the batch; it stays open.
    void Flush(Device& device);
    // Flushes and stops keeping placements.
    void Close(Device& device);

private:
    std::vector<PlacedMesh> placed_;
    std::vector<PlacedMesh> sameObject_;  // the placements of one object, while drawn
    bool open_ = false;
};
