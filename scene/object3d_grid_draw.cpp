// Textured grids (billboards, static billboards, backgrounds, foregrounds): drawn at once
// when opaque, queued in the scene's render list when blended, turned towards the camera
// when they are billboards.

#include "expr/multiplayer_client.h"
#include "model/frame_matrix.h"
#include "platform/render/material.h"
#include "scene/globals.h"
#include "scene/object3d.h"
#include "scene/object3d_draw_support.h"
#include "scene/scene.h"
#include "scene/view_culling.h"

#include <cmath>
#include <numbers>

namespace {

// The heading that turns a billboard towards L, the camera in the billboard's facing frame
// (its first axis looks along world -z). With the camera straight above or below the
// origin the heading is 0.
double BillboardHeading(const Vector3& camera) {
    if (camera.x == 0.0f && camera.z == 0.0f) return 0.0;
    double heading = -std::atan(static_cast<double>(camera.z) / static_cast<double>(camera.x));
    if (camera.x < 0.0f) heading += static_cast<double>(180.0f * kDegreesToRadians);
    return heading;
}

// The tilt of a Billboard3D towards L: the camera's elevation over the frame's XZ plane;
// straight above or below it is a quarter turn, on the origin itself none.
double BillboardTilt(const Vector3& camera) {
    const double across = std::sqrt(static_cast<double>(camera.x) * camera.x + static_cast<double>(camera.z) * camera.z);
    if (across == 0.0) return camera.y > 0.0f ? std::numbers::pi / 2 : camera.y < 0.0f ? -std::numbers::pi / 2 : 0.0;
    return std::atan(static_cast<double>(camera.y) / across);
}

bool DrawnInPass(int32_t mode, uint8_t pass) {
    if (mode == GridTransparency::None) return pass == 0;
    return pass != 0 && mode >= GridTransparency::Black && mode <= GridTransparency::ThreeD;
}

}  // namespace

void Object3D::RenderGrid(Device& device, const Matrix& instance, uint8_t pass, uint8_t fogOff,
                          const PartState* remote, bool report) {
    if (!DrawnInPass(TransparencyMode, pass)) return;
    if (remote) {
        LastPosition = {remote->position[0], remote->position[1], remote->position[2]};
    } else {
        LastPosition.x = NarrowToFloat(EvaluateKey(PositionX, 0.0));
        LastPosition.y = NarrowToFloat(EvaluateKey(PositionY, 0.0));
        LastPosition.z = NarrowToFloat(EvaluateKey(PositionZ, 0.0));
    }
    ReportPlacement(report);
    if (TransparencyMode == GridTransparency::None) {
        PlaceAndDrawGrid(device, instance, fogOff);
        return;
    }
    if (!CurrentScene) return;
    const Matrix anchorMatrix = MatrixTranslation(LastPosition) * instance;
    const double dx = static_cast<double>(CurrentScene->eye.x) - anchorMatrix.m[3][0];
    const double dy = static_cast<double>(CurrentScene->eye.y) - anchorMatrix.m[3][1];
    const double dz = static_cast<double>(CurrentScene->eye.z) - anchorMatrix.m[3][2];
    double distance = static_cast<double>(NarrowToFloat(std::sqrt(dx * dx + dy * dy + dz * dz)));
    // A position that is not a number (a damaged remote record) sorts as the nearest, so
    // the render list's order stays well defined.
    if (std::isnan(distance)) distance = 0.0;
    CurrentScene->renderList.emplace_back(this, distance, instance, fogOff);
}

void Object3D::PlaceAndDrawGrid(Device& device, const Matrix& instance, uint8_t fogOff) {
    DrawKeptMeshes(device);
    SetFogForObject(device, fogOff);
    Vector3 position, scale, rotation;
    position.z = NarrowToFloat(EvaluateKey(PositionZ, 0.0));
    position.y = NarrowToFloat(EvaluateKey(PositionY, 0.0));
    position.x = NarrowToFloat(EvaluateKey(PositionX, 0.0));
    scale.x = NarrowToFloat(EvaluateKey(ScaleX, 1.0));
    scale.y = NarrowToFloat(EvaluateKey(ScaleY, 1.0));
    scale.z = NarrowToFloat(EvaluateKey(ScaleZ, 1.0));
    const double k = kDegreesToRadians;
    rotation.x = NarrowToFloat(EvaluateKey(RotationX, 0.0) * k);
    rotation.y = NarrowToFloat(EvaluateKey(RotationY, 0.0) * k);
    rotation.z = NarrowToFloat(EvaluateKey(RotationZ, 0.0) * k);
    Matrix world = PlacementMatrix(scale, rotation, position, instance);

    if (Kind == Object3DKind::Billboard || Kind == Object3DKind::Billboard3D) {
        // Only the placed origin, the diagonal of the placement and the object's own
        // RotationZ survive; the billboard then faces the camera.
        const Vector3 origin{world.m[3][0], world.m[3][1], world.m[3][2]};
        const Matrix size = MatrixScaling(world.m[0][0], world.m[1][1], world.m[2][2]);
        const Matrix facing =
            BuildFrameMatrix(origin, origin + Vector3{0.0f, 0.0f, -1.0f}, origin + Vector3{0.0f, 1.0f, 0.0f});
        const Vector3 camera = Vec3TransformCoord(CameraPosition, facing);
        const Matrix turn = MatrixRotationY(static_cast<float>(BillboardHeading(camera)));
        const Matrix tilt = Kind == Object3DKind::Billboard3D ? MatrixRotationX(static_cast<float>(BillboardTilt(camera)))
                                                              : MatrixIdentity();
        world = size * MatrixRotationZ(rotation.z) * tilt * turn * MatrixTranslation(origin);
    }

    WorldBoundsMin = Vec3TransformCoord(BoundsMin, world);
    WorldBoundsMax = Vec3TransformCoord(BoundsMax, world);
    RecordPlacement(world, 0);
    DrawGrid(device, world);
}

void Object3D::DrawGrid(Device& device, const Matrix& world) {
    device.SetTransform(TransformState::World, world);
    if (OutsideView(device, DrawBox, world, false)) return;
    Material material;
    MakeMaterial(material, 1.0f, 1.0f, 1.0f, 1.0f);
    material.Power = 40.0f;
    switch (TransparencyMode) {
    case GridTransparency::ThreeD:
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device.SetRenderState(RenderState::SrcBlend, Blend::SrcColor);
        device.SetRenderState(RenderState::DestBlend, Blend::InvSrcColor);
        break;
    case GridTransparency::Black:
    case GridTransparency::White:
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        device.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        break;
    default: device.SetRenderState(RenderState::AlphaBlendEnable, 0); break;
    }
    device.SetRenderState(RenderState::SpecularEnable, 0);
    device.SetRenderState(RenderState::Wrap0, 0);
    device.SetTexture(0, GridTexture);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    device.SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    device.SetMaterial(material);
    if (!GridVertexBuffer || !GridIndexBuffer || GridIndexCount < 3) return;
    device.SetVertexFormat(kGridVertexFvf);
    device.SetStreamSource(GridVertexBuffer, sizeof(GridVertex));
    device.SetIndices(GridIndexBuffer, 0);
    device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, static_cast<uint32_t>(GridVertexCount), 0,
                                static_cast<uint32_t>(GridIndexCount / 3));
}
