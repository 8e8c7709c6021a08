#pragma once
// Small helpers that the placement and drawing of 3D objects share: reading a key's value,
// narrowing it to single precision, the placement matrix, fog, materials and the flat
// shadow.

#include "expr/math_line.h"
#include "platform/math/math3d.h"
#include "platform/render/device.h"

#include <cstdint>
#include <memory>

// Degrees to radians in single precision, as the rotation keys are turned.
constexpr float kDegreesToRadians = 0.017453292f;

// The key's value now; an object made without the key (built by hand) reads fallback.
double EvaluateKey(const std::unique_ptr<MathLine>& key, double fallback);

// A double rounded to single precision; beyond the float range it becomes an infinity of
// its sign (never undefined behaviour), NaN stays NaN.
float NarrowToFloat(double value);

// W = S(scale) * Rz(rotation.z) * Ry(rotation.y) * Rx(rotation.x) * T(position) * instance.
Matrix PlacementMatrix(const Vector3& scale, const Vector3& rotation, const Vector3& position, const Matrix& instance);

// Fog off while the instance asks for it, on otherwise.
void SetFogForObject(Device& device, uint8_t fogOff);

// Specular highlights of a material: on (specular white, power 40) when wanted, else power
// 0; the device's specular switch follows.
void ApplyHighlight(Device& device, Material& material, bool wanted);

// The flat shadow: world = W * S(1, 0, 1) (everything pressed onto the ground plane y = 0),
// black material, no specular, no texture; drawGeometry draws the same geometry again;
// the world transform is W again afterwards.
void BeginFlatShadow(Device& device, const Matrix& world);
void EndFlatShadow(Device& device, const Matrix& world);

template <typename DrawGeometry>
void DrawFlatShadow(Device& device, const Matrix& world, DrawGeometry&& drawGeometry) {
    BeginFlatShadow(device, world);
    drawGeometry();
    EndFlatShadow(device, world);
}
