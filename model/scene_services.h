#pragma once
// What models and their components need of the scene they live in. The scene (a higher
// layer) implements ModelScene and sets CurrentModelScene while it is the current scene;
// it is null when there is none, and tests install doubles.

#include "platform/math/math3d.h"

#include <memory>

class Model;

class ModelScene {
public:
    virtual ~ModelScene() = default;

    // The wind at a world point, in world axes: the sum of every instance's wind zones
    // (each instance made current while its zones are evaluated) and of the scene's own
    // zones. The current model instance may be changed; callers that care restore it.
    virtual Vector3 GetWind(const Vector3& point) = 0;

    // Whether a sphere touches a collider of another instance (instances driven by other
    // players only when includeRemote is set) or of the scene. The asking instance marks
    // itself so that it is skipped. The current model instance may be changed.
    virtual bool FindCollision(const Vector3& centre, double radius, bool includeRemote) = 0;

    // Takes over a loaded model: into the slot of its ModelNumber (which the loader keeps
    // within 0..1023), replacing and destroying the occupant...
    virtual Model* SetModel(std::unique_ptr<Model> model) = 0;
    // ...or into the next free slot. Returns the model as placed; null when the scene did
    // not keep it (it is destroyed then).
    virtual Model* AddModel(std::unique_ptr<Model> model) = 0;

    // The distance from the camera's eye to its target (sounds shift their frequency by
    // its rate of change). 0 for a scene without a camera.
    virtual float CameraTargetDistance() const { return 0.0f; }
};

extern ModelScene* CurrentModelScene;
