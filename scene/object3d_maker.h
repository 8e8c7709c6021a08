#pragma once
// The scene layer's maker of model 3D objects (model/model_object3d.h): an Object3D read
// from the model's file with the model's skip-render lists, its place in the model set and
// its recording number given (object3d_registry.h).

#include "model/model_object3d.h"

std::unique_ptr<ModelObject3D> MakeSceneObject3D(const Model& owner, const std::string& section,
                                                 int32_t indexInModel);

// Installs MakeSceneObject3D as the models' maker; once at start-up, before models load.
void InstallObject3DMaker();
