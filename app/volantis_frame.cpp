// The application object's frames and device hooks.

#include "app/globals.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "platform/render/device.h"
#include "platform/render/texture_file.h"
#include "scene/globals.h"

#include <cmath>

namespace {

constexpr double kLongestStep = 0.125;

}  // namespace

FrameworkStatus Volantis::UpdateScene() {
    const double now = clock_.Now();
    if (!stepClockStarted_) {
        lastStepTime_ = now;
        stepClockStarted_ = true;
    }
    FrameDeltaSeconds = now - lastStepTime_;
    lastStepTime_ = now;
    if (!(FrameDeltaSeconds > 0.0)) FrameDeltaSeconds = 0.0;
    if (FrameDeltaSeconds > kLongestStep) FrameDeltaSeconds = kLongestStep;

    lastStepSeconds_ = 0.0;
    if (FrameDeltaSeconds != 0.0 && SkipNextStep == 0 && scene_) {
        // A time factor of 0 (or not a number) would make an endless step: no step then.
        const double step = FrameDeltaSeconds / scene_->TimeFactor();
        if (std::isfinite(step) && step >= 0.0) {
            scene_->FrameMove(step);
            lastStepSeconds_ = step;
            simulatedSeconds_ += step;
        }
    }
    SkipNextStep = 0;
    return 0;
}

FrameworkStatus Volantis::DrawScene() {
    if (!scene_) return 0;
    Device* device = GetDevice();
    if (device) {
        if (RecordingState == 2)
            services_.recorder->PlaybackFrame(*device);
        else
            scene_->Render(*device);
    }
    if (services_.stickDisplay->IsOpen()) services_.stickDisplay->Redraw();
    ++framesDrawn_;
    return 0;
}

FrameworkStatus Volantis::CreateDeviceResources() {
    Device* device = GetDevice();
    if (!device) return 0;
    scenes_->CreateFontTexture(*device);
    BackgroundTexturePath = MapsFolder + "/BGROUND.BMP";
    LoadTextureFile(*device, BackgroundTexturePath, BackgroundTexture);  // a missing file leaves none
    if (scene_) scene_->CreateDeviceObjects(*device);
    return 0;
}

FrameworkStatus Volantis::RestoreDeviceResources() {
    Device* device = GetDevice();
    if (!device) return 0;
    scenes_->RestoreFontBuffers(*device);
    // The status line sits at the bottom of the drawn area.
    TextAreaHeight = BackBuffer().height;

    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::Ambient, 0x0A0A0A0A);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
    device->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
    device->SetTextureStageState(0, TextureStageState::MipFilter, TextureFilter::None);
    device->SetRenderState(RenderState::DitherEnable, 1);
    device->SetRenderState(RenderState::NormalizeNormals, 1);

    const uint32_t width = device->BackBufferWidth();
    const uint32_t height = device->BackBufferHeight();
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const float fov = scene_ ? static_cast<float>(scene_->FieldOfView()) : 0.75f;
    device->SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(fov, aspect, 0.5f, 10000.0f));

    if (scene_) scene_->SetLights(*device);
    device->SetRenderState(RenderState::FogVertexMode, FogMode::Linear);
    device->SetRenderStateFloat(RenderState::FogStart, scene_ ? static_cast<float>(scene_->FogStart()) : 5.0f);
    device->SetRenderStateFloat(RenderState::FogEnd, scene_ ? static_cast<float>(scene_->FogEnd()) : 100.0f);
    device->SetRenderState(RenderState::FogColor, 0x00B5B5FF);

    MainViewport = device->GetViewport();
    ZoomViewport.X = 2 * MainViewport.Width / 3;
    ZoomViewport.Y = 0;
    ZoomViewport.Width = MainViewport.Width / 3;
    ZoomViewport.Height = MainViewport.Height / 3;
    ZoomViewport.MinZ = MainViewport.MinZ;
    ZoomViewport.MaxZ = MainViewport.MaxZ;
    return 0;
}

FrameworkStatus Volantis::ReleaseDeviceResources() {
    scenes_->ReleaseFontBuffers();
    if (scene_) scene_->InvalidateDeviceObjects();
    return 0;
}

FrameworkStatus Volantis::DestroyDeviceResources() {
    scenes_->DestroyFontTexture();
    if (scene_) scene_->ReleaseDeviceObjects();
    BackgroundTexture.reset();
    return 0;
}

FrameworkStatus Volantis::ShutdownScene() {
    if (!fontDeleted_) scenes_->DeleteFont();
    fontDeleted_ = true;
    return 0;
}
