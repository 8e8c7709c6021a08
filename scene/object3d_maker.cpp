/*
 * Builds one model 3D object from a section of the model's file and offers that builder to model
 * code through the MakeObject3D hook. The object is numbered last, so it takes its registry number
 * only after Load has returned.
 */
#include "scene/object3d_maker.h"

#include "model/model.h"
#include "scene/object3d.h"
#include "scene/object3d_registry.h"

std::unique_ptr<ModelObject3D> MakeSceneObject3D(const Model& owner, const std::string& section,
                                                 int32_t indexInModel) {
    SkipRenderLists lists;
    lists.lists = {&owner.SkipRenderOnLowDetail, &owner.SkipRenderOnHighDetail, &owner.SkipRenderOnDistance,
                   &owner.SkipRenderOnShadow,    &owner.SkipRenderOnZoom,       &owner.SkipRenderOnLowFrames};
    auto object = std::make_unique<Object3D>();
    object->Load(section, owner.dataFilePath, &lists);
    object->IndexInModel = indexInModel;
    NumberObject3D(*object);
    return object;
}

void InstallObject3DMaker() { MakeObject3D = &MakeSceneObject3D; }
