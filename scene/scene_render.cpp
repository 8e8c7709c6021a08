// One frame of the live scene: fill mode, camera, clear, the recording's frame header, every
// instance in an opaque and a blended pass, the queued grids farthest first, the screen
// texts, and in the zoom-window view mode the flown (or followed) model again in a small
// inset at the top right.

#include "expr/globals.h"
#include "model/frame_matrix.h"
#include "model/globals.h"
#include "platform/render/device.h"
#include "platform/render/glyph_font.h"
#include "platform/system/messages.h"
#include "scene/frame_device_states.h"
#include "scene/globals.h"
#include "scene/render_list.h"
#include "scene/scene.h"
#include "scene/scene_hooks.h"
#include "scene/screen_text.h"
#include "scene/view_camera.h"

#include <cmath>

namespace {

const Vector3 kUp{0.0f, 1.0f, 0.0f};


// The point on the line from the point looked at towards the eye whose distance from the
// point looked at the function chooses (given the eye's distance). Found in the camera frame
// around the point looked at, where the eye is (d, 0, 0). A frame that cannot be inverted
// leaves the eye as it is.
template <typename ChooseDistance>
Vector3 CameraOnEyeLine(const Vector3& lookedAt, const Vector3& eye, ChooseDistance choose) {
    const Matrix toFrame = BuildFrameMatrix(lookedAt, eye, lookedAt + kUp);
    Matrix fromFrame;
    if (!IsFinite(lookedAt) || !MatrixInverse(toFrame, fromFrame)) return eye;
    Vector3 local = Vec3TransformCoord(eye, toFrame);
    local.x = choose(local.x);
    const Vector3 camera = Vec3TransformCoord(local, fromFrame);
    return IsFinite(camera) ? camera : eye;
}

// A look-at that gives a proper view: finite, the eye off its target and not straight above
// or below it.
bool LookAtUsable(const Vector3& eye, const Vector3& target, const Vector3& up) {
    if (!IsFinite(eye) || !IsFinite(target) || !IsFinite(up)) return false;
    const Vector3 towards = target - eye;
    if (!(Vec3LengthSq(towards) > 1e-12f)) return false;
    return Vec3LengthSq(Vec3Cross(up, Vec3Normalize(towards))) > 1e-10f;
}

// ViewMatrix and CameraPosition for a camera at eye looking at target. A degenerate view
// keeps the previous view matrix, so the picture stays where it was for that frame.
void PlaceView(const Vector3& eye, const Vector3& target, const Vector3& up) {
    if (LookAtUsable(eye, target, up)) ViewMatrix = MatrixLookAtLH(eye, target, up);
    if (IsFinite(eye)) CameraPosition = eye;
}

// The camera of the flown model's own view at its eye, or straight above it where the eye
// stands so low (beside the wheels, or in the ground after a crash) that the projection's
// near plane would reach into the ground: the picture's lowest rows would show the
// background there. Raised as little as the ground asks, it keeps the view's direction and
// up vector.
void PlaceViewOverGround(const Vector3& eye, const Vector3& target, const Vector3& up, const Matrix& projection) {
    Vector3 lift;
    if (LookAtUsable(eye, target, up))
        lift.y = RiseToClearTheGround(MatrixLookAtLH(eye, target, up), projection, kNearPlaneGroundClearance);
    PlaceView(eye + lift, target + lift, up);
}

// The inset's frame: one pixel along each edge of its viewport, so it stands apart from the
// main view behind it. Each edge is cleared through a viewport of its own.
void DrawInsetBorder(Device& device, const Viewport& inset) {
    if (inset.Width < 3 || inset.Height < 3) return;
    const uint32_t right = inset.X + inset.Width - 1, bottom = inset.Y + inset.Height - 1;
    const Viewport edges[] = {
        {inset.X, inset.Y, inset.Width, 1, inset.MinZ, inset.MaxZ},
        {inset.X, bottom, inset.Width, 1, inset.MinZ, inset.MaxZ},
        {inset.X, inset.Y, 1, inset.Height, inset.MinZ, inset.MaxZ},
        {right, inset.Y, 1, inset.Height, inset.MinZ, inset.MaxZ},
    };
    for (const Viewport& edge : edges) {
        device.SetViewport(edge);
        device.Clear(ClearFlags::Target, kInsetBorderColour, 1.0f, 0);
    }
}

void DrawText(float x, float y, const std::string& text) {
    if (ScreenFont) ScreenFont->DrawString(x, y, kScreenTextColour, text.c_str(), 0);
}

}  // namespace

Vector3 Scene::LookedAtPoint() const {
    return FollowParticipant && PlayerViews ? PlayerViews->ViewedPosition() : target;
}

void Scene::PlaceMainCamera(const Vector3& lookedAt, const Matrix& projection) {
    if (!groundViewer) {
        PlaceViewOverGround(viewEye, viewTarget, viewUp, projection);
        return;
    }
    Vector3 camera = eye;
    if (ViewMode == 1) {
        const double farthest = ZoomActiveDistanceDefault;
        camera = CameraOnEyeLine(lookedAt, eye, [farthest](float distance) {
            return distance > farthest ? static_cast<float>(farthest) : distance;
        });
    }
    // The auto-zoom camera stands on the line from a model down on the ground to an eye far
    // out at the pilot's height, so a few centimetres over the ground: the near plane would
    // then cut away the ground under it and leave the picture's lowest rows empty. It keeps
    // the eye's lowest height, as the eye does. An eye zoomed in on a wreck lying on the
    // ground looks down from that height steeply enough for the near plane to reach into the
    // ground all the same: that camera rises, as a model's view at the ground does.
    if (camera.y < kMinimumEyeHeight) camera.y = kMinimumEyeHeight;
    PlaceViewOverGround(camera, lookedAt, kUp, projection);
}

void Scene::WriteFrameHeader() {
    if (RecordingState != 1) return;
    RecordingClock += FrameDeltaSeconds;
    if (CurrentRecording && !CurrentRecording->RecordFrameHeader(ViewMatrix, RecordingClock)) {
        ShowMessageBox("Please stop your Recording", "System Memory Overflow");
        RecordingState = 0;
    }
}

void Scene::DrawScreenTexts() {
    if (!ScreenFont) return;
    DrawText(2.0f, 0.0f, CutScreenText(ScreenDisplayText));
    const std::string status = StatusLineText();
    int width = 0, height = 0;
    ScreenFont->MeasureText(status.c_str(), &width, &height);
    DrawText(2.0f, static_cast<float>(TextAreaHeight - height - 4), status);
}

void Scene::Render(Device& device) {
    SetFillMode(device);
    const Vector3 lookedAt = LookedAtPoint();
    PlaceMainCamera(lookedAt, device.GetTransform(TransformState::Projection));

    device.SetTransform(TransformState::View, ViewMatrix);
    device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, backgroundColour, 1.0f, 0);
    device.BeginScene();
    WriteFrameHeader();

    device.SetRenderState(RenderState::SpecularEnable, 1);
    device.SetRenderState(RenderState::EdgeAntialias, 1);
    device.SetRenderState(RenderState::MultisampleAntialias, 1);
    device.SetRenderState(RenderState::FogEnable, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    device.SetTexture(0, nullptr);
    device.SetRenderState(RenderState::ZEnable, 1);

    renderList.clear();
    ZoomWindowPass = 0.0;
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    DrawOpaquePass(device);
    for (ModelSpawn& instance : instances) instance.Render(&device, 1, fogOff);
    DrawRenderList(device, renderList);
    DrawScreenTexts();
    device.EndScene();

    if (ViewMode == 2 && groundViewer) DrawZoomWindow(device, lookedAt);
}

void Scene::DrawOpaquePass(Device& device) {
    // Instances of one model that follow each other in the list share their meshes' drawing
    // (the batch keeps their placements until the row ends).
    const Model* rowModel = nullptr;
    if (batchMeshes) meshBatch.Open();
    for (ModelSpawn& instance : instances) {
        if (instance.model != rowModel) meshBatch.Flush(device);
        rowModel = instance.model;
        instance.Render(&device, 0, fogOff);
    }
    meshBatch.Close(device);
}

void Scene::DrawZoomWindow(Device& device, const Vector3& lookedAt) {
    const float distance = Vec3Length(eye - lookedAt);
    if (!(distance > PlayerZoomActiveDistance)) return;

    const double viewDistance = PlayerZoomViewDistance;
    const Vector3 camera =
        CameraOnEyeLine(lookedAt, eye, [viewDistance](float) { return static_cast<float>(viewDistance); });
    PlaceView(camera, lookedAt, kUp);
    device.SetTransform(TransformState::View, ViewMatrix);

    device.SetViewport(ZoomViewport);
    if (zoomBackgroundColour != 0)
        device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, zoomBackgroundColour, 1.0f, 0);
    device.BeginScene();
    renderList.clear();
    ZoomWindowPass = 1.0;
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);

    // The followed participant's aircraft, else the flown model. The inset shows it alone,
    // without the ground: its flat shadow would float in the sky, so none is drawn there.
    const ModelSpawn* shown = FollowParticipant && PlayerViews ? PlayerViews->CurrentState() : mainInstance;
    const uint8_t shadows = Shadows;
    Shadows = 0;
    for (uint8_t pass = 0; pass < 2; ++pass)
        for (ModelSpawn& instance : instances)
            if (&instance == shown) instance.Render(&device, pass, 1);
    Shadows = shadows;
    DrawRenderList(device, renderList);
    DrawInsetBorder(device, ZoomViewport);
    device.EndScene();
    device.SetViewport(MainViewport);
}
