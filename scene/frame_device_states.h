#pragma once
// The device states the application sets after each device creation and reset: depth
// test, a faint global ambient light, texture stage 0 modulating the texture by the lit
// colour with linear filtering, dithering, renormalised normals, the projection for the
// field of view and the back buffer's aspect, linear vertex fog, and the two viewports
// (MainViewport the whole back buffer, ZoomViewport its top-right third). The lights are
// the scene's own (Scene::SetLights).

class Device;

void SetFrameDeviceStates(Device& device, double fieldOfView, double fogStart, double fogEnd);

// The fill and shade mode of RenderMode: 1 dots, 2 wireframe, 3 flat, anything else smooth.
void SetFillMode(Device& device);
