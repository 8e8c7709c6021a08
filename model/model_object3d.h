#pragma once
// The 3D objects of a model as the model sees them. What an object is, how it reads its
// section and how it is drawn belong to the scene layer, which installs the maker below;
// the model makes one object per line of its "3DObjects" list while it reads its file
// (after the skip-render lists, before the colliders), keeps them in file order and hands
// them the drawing device. Without a maker (programs and tests that draw nothing) a model
// keeps only the section names.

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
};

// Makes and reads the object of the list line at indexInModel (from 0), named section, of
// the owner's file; the owner's skip-render lists are complete by then. The maker also
// gives the object its recording number.
using Object3DMaker = std::unique_ptr<ModelObject3D> (*)(const Model& owner, const std::string& section,
                                                          int32_t indexInModel);

// The installed maker, or null.
extern Object3DMaker MakeObject3D;
