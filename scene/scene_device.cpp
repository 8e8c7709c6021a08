// The scene's share of the drawing device's set-up: lights, fog states and the device
// resources of the models' 3D objects.

#include "model/model.h"
#include "platform/render/device.h"
#include "scene/scene.h"

void Scene::SetLights(Device& device) {
    uint32_t index = 0;
    for (const Light& light : lights) light.Apply(device, index++);
}

int Scene::CreateDeviceObjects(Device& device) {
    for (auto& model : modelSlots)
        if (model) model->CreateDeviceObjects(device);
    device.SetRenderState(RenderState::FogVertexMode, FogMode::Linear);
    device.SetRenderStateFloat(RenderState::FogStart, static_cast<float>(fogStart));
    device.SetRenderStateFloat(RenderState::FogEnd, static_cast<float>(fogEnd));
    device.SetRenderState(RenderState::FogColor, kSceneFogColour);
    return 0;
}

int Scene::ReleaseDeviceObjects() {
    for (auto& model : modelSlots)
        if (model) model->ReleaseDeviceObjects();
    return 0;
}
