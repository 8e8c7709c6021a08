#pragma once
// The geometry steps of the mesh importer: file axes to program axes, and texture
// coordinates projected from a material's mapping (planar, cylindrical, spherical).

#include "platform/math/math3d.h"
#include "scene/mesh_tables.h"

// The file-to-program axis conversion: Scaling(1, 1, -1) then a rotation of 90 degrees
// about X, which takes a file point (x, y, z) to (x, z, y) up to rounding.
const Matrix& MeshAxisConversion();

// The angle of (x, z) in [0, 2 pi), in single precision with a dead band of 1e-5.
float MappingAngle(float x, float z);

// Writes u and v of every vertex of the part from the material's mapping. The part's
// stored box (file axes) gives the centre of the projection. Mapping types other than
// 1, 2 and 3 leave the coordinates as they are.
void GenerateTextureCoordinates(Object3DMesh& part, const ObjectTexture& material);
