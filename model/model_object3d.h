#pragma once
// The 3D objects of a model as the model sees them. What an object is, how it reads its
// section and how it is drawn belong to the scene layer, which installs the maker below;
// the model makes one object per line of its "3DObjects" list while it reads its file
// (after the skip-render lists, before the colliders), keeps them in file order and hands
// them the drawing device. Without a maker (programs and tests that draw nothing) a model
// keeps only the section names.

#include "expr/participant_slot.h"
#include "platform/math/math3d.h"

#include <cstdint>
#include <memory>
#include <string>

class Device;
class Model;

class ModelObject3D {
public:
    virtual ~ModelObject3D() = default;
    // Device resources: made while a device exists, released before it goes.
    virtual int CreateDeviceObjects(Device& device) = 0;
    virtual int ReleaseDeviceObjects() = 0;

    // The object's place among the model's 3D objects (its list position): the number of
    // its part record in a participant slot.
    virtual int32_t PartIndex() const = 0;

    // Draws the object in one drawing pass at the instance's world matrix. partState is
    // the participant's record of this part for another player's aircraft (null
    // otherwise); isPlayer is set for the flown instance. Objects that are not drawn yet
    // draw nothing.
    virtual void Render(Device* device, const Matrix& world, uint8_t pass, uint8_t fogOff, const PartState* partState,
                        bool isPlayer) {}

    // The object has something to draw once its device resources are made: false for a
    // mesh from a binary mesh file that gave no triangles (not found, damaged, or without
    // geometry). Kinds whose drawing is only known on the device (.x meshes) count as
    // drawing; the Condition is not asked.
    virtual bool HasSomethingToDraw() const { return true; }

    // The world box of the object as drawn last.
    virtual Vector3 DrawnBoundsMin() const { return {}; }
    virtual Vector3 DrawnBoundsMax() const { return {}; }
};

// Makes and reads the object of the list line at indexInModel (from 0), named section, of
// the owner's file; the owner's skip-render lists are complete by then. The maker also
// gives the object its recording number.
using Object3DMaker = std::unique_ptr<ModelObject3D> (*)(const Model& owner, const std::string& section,
                                                          int32_t indexInModel);

// The installed maker, or null.
extern Object3DMaker MakeObject3D;
