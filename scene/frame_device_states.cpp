/*
 * Puts the render device into the state that drawing starts from and derives the two shared
 * viewports from the device's current one. SetFillMode is separate and depends on RenderMode
 * alone, so it can be called again without repeating the rest.
 */
#include "scene/frame_device_states.h"

#include "platform/render/device.h"
#include "scene/globals.h"
#include "scene/scene.h"

void SetFrameDeviceStates(Device& device, double fieldOfView, double fogStart, double fogEnd) {
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetRenderState(RenderState::Ambient, 0x0A0A0A0A);
    device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device.SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device.SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
    device.SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
    device.SetTextureStageState(0, TextureStageState::MipFilter, TextureFilter::None);
    device.SetRenderState(RenderState::DitherEnable, 1);
    // Scaling in a world matrix also scales the normals, which would change the brightness of lit
    // vertices without this.
    device.SetRenderState(RenderState::NormalizeNormals, 1);

    const uint32_t width = device.BackBufferWidth();
    const uint32_t height = device.BackBufferHeight();
    // The casts keep the fraction, so 1600 by 1200 gives 1.333 and not 1. A height of zero gives
    // 1.0 instead of a division by zero.
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    device.SetTransform(TransformState::Projection,
                        MatrixPerspectiveFovLH(static_cast<float>(fieldOfView), aspect, kNearPlaneDistance, 10000.0f));

    device.SetRenderState(RenderState::FogVertexMode, FogMode::Linear);
    device.SetRenderStateFloat(RenderState::FogStart, static_cast<float>(fogStart));
    device.SetRenderStateFloat(RenderState::FogEnd, static_cast<float>(fogEnd));
    device.SetRenderState(RenderState::FogColor, kSceneFogColour);

    // Takes whichever viewport is active at the call, so call this while that is the full one.
    // From 1200 by 900, the zoom viewport starts at X 800 and measures 400 by 300.
    MainViewport = device.GetViewport();
    ZoomViewport.X = 2 * MainViewport.Width / 3;
    ZoomViewport.Y = 0;
    ZoomViewport.Width = MainViewport.Width / 3;
    ZoomViewport.Height = MainViewport.Height / 3;
    ZoomViewport.MinZ = MainViewport.MinZ;
    ZoomViewport.MaxZ = MainViewport.MaxZ;
}

void SetFillMode(Device& device) {
    switch (RenderMode) {
        case 1:
            // Dots and wireframe leave the shade mode as it was; the solid modes set both states,
            // since either may have been changed before.
            device.SetRenderState(RenderState::FillMode, FillMode::Point);
            break;
        case 2:
            device.SetRenderState(RenderState::FillMode, FillMode::Wireframe);
            break;
        case 3:
            device.SetRenderState(RenderState::FillMode, FillMode::Solid);
            device.SetRenderState(RenderState::ShadeMode, ShadeMode::Flat);
            break;
        default:
            device.SetRenderState(RenderState::FillMode, FillMode::Solid);
            device.SetRenderState(RenderState::ShadeMode, ShadeMode::Gouraud);
            break;
    }
}
