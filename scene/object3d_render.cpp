// The entry point of drawing a 3D object for one model instance and one pass: visibility,
// the report of the player's own parts, the placement of meshes and shapes, the record of
// each placement while a recording is made, and the playback of recorded placements.

#include "expr/globals.h"
#include "expr/multiplayer_client.h"
#include "platform/system/messages.h"
#include "scene/object3d.h"
#include "scene/object3d_draw_support.h"
#include "scene/scene_hooks.h"

namespace {

Vector3 VectorOf(const float (&values)[3]) { return {values[0], values[1], values[2]}; }

// The placement of a mesh or a shape from its keys, evaluated in the order the keys are
// read (the lighting key for meshes only), or from another player's part record.
void TakePlacement(Object3D& object, const PartState* remote, bool mesh) {
    if (remote) {
        if (mesh) object.LightingValue = remote->lightingFactor;
        object.ShadowOn = remote->shadow;
        object.LastPosition = VectorOf(remote->position);
        object.LastScale = VectorOf(remote->scale);
        object.LastRotation = VectorOf(remote->rotation);
        return;
    }
    if (mesh) object.LightingValue = EvaluateKey(object.LightingFactor, 1.0);
    object.ShadowOn = EvaluateKey(object.Shadow, 0.0) != 0.0 ? 1 : 0;
    object.LastPosition.x = NarrowToFloat(EvaluateKey(object.PositionX, 0.0));
    object.LastPosition.y = NarrowToFloat(EvaluateKey(object.PositionY, 0.0));
    object.LastPosition.z = NarrowToFloat(EvaluateKey(object.PositionZ, 0.0));
    object.LastScale.x = NarrowToFloat(EvaluateKey(object.ScaleX, 1.0));
    object.LastScale.y = NarrowToFloat(EvaluateKey(object.ScaleY, 1.0));
    object.LastScale.z = NarrowToFloat(EvaluateKey(object.ScaleZ, 1.0));
    const double k = kDegreesToRadians;
    object.LastRotation.x = NarrowToFloat(EvaluateKey(object.RotationX, 0.0) * k);
    object.LastRotation.y = NarrowToFloat(EvaluateKey(object.RotationY, 0.0) * k);
    object.LastRotation.z = NarrowToFloat(EvaluateKey(object.RotationZ, 0.0) * k);
}

}  // namespace

void Object3D::Render(Device* device, const Matrix& world, uint8_t pass, uint8_t fogOff, const PartState* partState,
                      bool isPlayer) {
    if (!device) return;
    // Objects past the part records are neither reported nor looked up; they are drawn.
    const bool report = isPlayer && HasPartState();
    const PartState* remote = HasPartState() ? partState : nullptr;
    if (!remote) {
        ConditionValue = EvaluateKey(Condition, 1.0);
        if (report && MultiplayerClient) MultiplayerClient->SendPartFlag(IndexInModel, ConditionValue != 0.0 ? 1 : 0);
        if (ConditionValue == 0.0) return;
    } else if (remote->visible == 0) {
        return;
    }
    if (Kind == Object3DKind::Mesh3D)
        PlaceAndDrawMesh(*device, world, pass, fogOff, remote, report);
    else if (IsGridKind(Kind))
        RenderGrid(*device, world, pass, fogOff, remote, report);
    else if (IsShapeKind(Kind))
        PlaceAndDrawShape(*device, world, pass, fogOff, remote, report);
}

void Object3D::PlaceAndDrawMesh(Device& device, const Matrix& instance, uint8_t pass, uint8_t fogOff,
                                const PartState* remote, bool report) {
    SetFogForObject(device, fogOff);
    TakePlacement(*this, remote, true);
    ReportPlacement(report);
    const Matrix world = PlacementMatrix(LastScale, LastRotation, LastPosition, instance);
    WorldBoundsMin = Vec3TransformCoord(BoundsMin, world);
    WorldBoundsMax = Vec3TransformCoord(BoundsMax, world);
    RecordPlacement(world, ShadowOn);
    if (!KeepInOpenBatch(device, world, pass, fogOff)) DrawMesh(device, world, ShadowOn, pass);
}

void Object3D::PlaceAndDrawShape(Device& device, const Matrix& instance, uint8_t pass, uint8_t fogOff,
                                 const PartState* remote, bool report) {
    DrawKeptMeshes(device);
    SetFogForObject(device, fogOff);
    TakePlacement(*this, remote, false);
    ReportPlacement(report);
    const Matrix world = PlacementMatrix(LastScale, LastRotation, LastPosition, instance);
    WorldBoundsMin = Vec3TransformCoord(BoundsMin, world);
    WorldBoundsMax = Vec3TransformCoord(BoundsMax, world);
    RecordPlacement(world, 0);
    DrawShape(device, world, ShadowOn, pass, remote);
}

void Object3D::ReportPlacement(bool report) {
    if (!report || !MultiplayerClient) return;
    const float scale[3] = {LastScale.x, LastScale.y, LastScale.z};
    const float rotation[3] = {LastRotation.x, LastRotation.y, LastRotation.z};
    const float position[3] = {LastPosition.x, LastPosition.y, LastPosition.z};
    MultiplayerClient->SendPartState(IndexInModel, ConditionValue != 0.0 ? 1 : 0, ShadowOn, LightingValue, scale,
                                     rotation, position, 1.0f, 1.0f, 1.0f);
}

void Object3D::RecordPlacement(const Matrix& world, uint8_t flag) {
    if (RecordingState != 1 || !CurrentRecording) return;
    if (!CurrentRecording->RecordMesh(world, RecordNumber, flag)) {
        ShowMessageBox("Please stop your Recording", "System Memory Overflow");
        RecordingState = 0;
    }
}

void Object3D::DrawRecorded(Device& device, const Matrix& world, uint8_t flag) {
    LightingValue = 1.0;
    if (Kind == Object3DKind::Mesh3D) {
        // A recorded placement carries no scale of its own: the reflection axes use 1.
        LastScale = {1.0f, 1.0f, 1.0f};
        DrawMesh(device, world, flag, 0);
        DrawMesh(device, world, flag, 1);
    } else if (IsGridKind(Kind)) {
        DrawGrid(device, world);
    }
}
