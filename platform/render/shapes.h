#pragma once
// Primitive shape meshes: position and normal per vertex (Fvf::Xyz | Fvf::Normal), one
// subset (attribute 0), faces clockwise as seen from outside, left-handed axes. Each
// returns nullptr for dimensions or counts it cannot make (a negative size, too few
// sides, or more vertices than 16-bit indices address).
//
//   box       centred on the origin, width along x, height along y, depth along z
//   cylinder  along z, centred: radius1 at z = -length/2, radius2 at z = +length/2, with
//             end caps; slices around, stacks along
//   polygon   a regular polygon of `sides` sides of the given length, centred in the xy
//             plane, facing +z (first corner on +x)
//   sphere    centred, poles on the z axis; slices around z, stacks from pole to pole
//   torus     centred in the xy plane around the z axis: the tube's centre circle has
//             radius outerRadius, the tube radius innerRadius; `sides` around the tube,
//             `rings` around the axis
//   teapot    the teapot, y up, spout towards +x, about 3 units long and 1.6 high,
//             centred on the origin

#include "platform/render/mesh.h"

MeshPtr CreateBox(Device& device, float width, float height, float depth);
MeshPtr CreateCylinder(Device& device, float radius1, float radius2, float length, uint32_t slices, uint32_t stacks);
MeshPtr CreatePolygon(Device& device, float length, uint32_t sides);
MeshPtr CreateSphere(Device& device, float radius, uint32_t slices, uint32_t stacks);
MeshPtr CreateTorus(Device& device, float innerRadius, float outerRadius, uint32_t sides, uint32_t rings);
MeshPtr CreateTeapot(Device& device);
