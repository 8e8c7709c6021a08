// The application object's frames and device hooks.

#include "app/globals.h"
#include "app/outside_programs/outside_programs.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "model/globals.h"
#include "platform/render/device.h"
#include "platform/render/texture_file.h"
#include "scene/frame_device_states.h"
#include "scene/globals.h"
#include "scene/screen_text.h"

#include <cmath>

namespace {

constexpr double kLongestStep = 0.125;

}  // namespace

FrameworkStatus Volantis::UpdateScene() {
    // What the desktop could not open is said between frames.
    ReportFailedDesktopPrograms();
    ReportMicrophoneSignal();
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

void Volantis::ReportMicrophoneSignal() {
    // The reader holds the channels at their last values while the signal is gone; the
    // pilot is told so, and told again when it is back.
    const MicrophoneInput& microphone = *services_.microphone;
    const uint64_t losses = microphone.SignalLosses();
    if (losses != microphoneLosses_) {
        microphoneLosses_ = losses;
        microphoneLostShown_ = true;
        StatusText = kMicrophoneSignalLostStatus;
    } else if (microphoneLostShown_ && (microphone.SignalPresent() || !microphone.Running())) {
        microphoneLostShown_ = false;
        if (StatusText == kMicrophoneSignalLostStatus)
            StatusText = microphone.Running() ? kMicrophoneSignalBackStatus : kNormalStatus;
    }
}

FrameworkStatus Volantis::DrawScene() {
    if (!scene_) return 0;
    Device* device = GetDevice();
    if (device) {
        if (RecordingState == 2)
            RunPlaybackStep(*device);
        else
            scene_->Render(*device);
    }
    CheckRecordingWrites();
    if (services_.stickDisplay->IsOpen()) services_.stickDisplay->Redraw();
    ++framesDrawn_;
    return 0;
}

bool Volantis::RedrawScene() {
    // A recording would take the drawing as one more frame, and a playback draws from its
    // file: the presented frame is kept then.
    Device* device = GetDevice();
    if (!scene_ || !device || RecordingState != 0) return false;
    scene_->Render(*device);
    return true;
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

    if (scene_) scene_->SetLights(*device);
    SetFrameDeviceStates(*device, scene_ ? scene_->FieldOfView() : 0.75, scene_ ? scene_->FogStart() : 5.0,
                         scene_ ? scene_->FogEnd() : 100.0);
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
