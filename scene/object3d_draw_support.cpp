/*
 * Shared steps for placing and drawing 3D objects. BeginFlatShadow and EndFlatShadow enclose the
 * shadow draws; the end restores only the world transform, so texture, material and specular state
 * must be set again before further drawing.
 */
#include "scene/object3d_draw_support.h"

#include "platform/render/material.h"

#include <cfloat>
#include <cmath>

double EvaluateKey(const std::unique_ptr<MathLine>& key, double fallback) {
    return key ? key->Evaluate() : fallback;
}

float NarrowToFloat(double value) {
    // Doubles beyond the float range become infinities here, since casting them is undefined; NaN
    // passes through.
    if (value > static_cast<double>(FLT_MAX)) return INFINITY;
    if (value < -static_cast<double>(FLT_MAX)) return -INFINITY;
    return static_cast<float>(value);
}

Matrix PlacementMatrix(const Vector3& scale, const Vector3& rotation, const Vector3& position, const Matrix& instance) {
    // The leftmost factor acts first: scale, rotations about Z, Y and X, position, then the
    // instance.
    Matrix world = MatrixScaling(scale.x, scale.y, scale.z);
    world = world * MatrixRotationZ(rotation.z);
    world = world * MatrixRotationY(rotation.y);
    world = world * MatrixRotationX(rotation.x);
    world = world * MatrixTranslation(position);
    return world * instance;
}

void SetFogForObject(Device& device, uint8_t fogOff) { device.SetRenderState(RenderState::FogEnable, fogOff ? 0u : 1u); }

void ApplyHighlight(Device& device, Material& material, bool wanted) {
    if (wanted) {
        material.Specular.r = material.Specular.g = material.Specular.b = 1.0f;
        material.Power = 40.0f;
        device.SetRenderState(RenderState::SpecularEnable, 1);
    } else {
        material.Power = 0.0f;
        device.SetRenderState(RenderState::SpecularEnable, 0);
    }
}

void BeginFlatShadow(Device& device, const Matrix& world) {
    // Scaling y by 0 after the world matrix flattens onto the world plane y = 0: (3, 5, 2) lands
    // at (3, 0, 2).
    device.SetTransform(TransformState::World, world * MatrixScaling(1.0f, 0.0f, 1.0f));
    Material black;
    MakeMaterial(black, 0.0f, 0.0f, 0.0f, 1.0f);
    device.SetRenderState(RenderState::SpecularEnable, 0);
    device.SetTexture(0, nullptr);
    device.SetMaterial(black);
}

void EndFlatShadow(Device& device, const Matrix& world) { device.SetTransform(TransformState::World, world); }
