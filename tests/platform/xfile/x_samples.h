#pragma once
// Small .x files described as data, for the reader tests.

#include "tools/meshwriters/x_writer.h"

#include <cstdint>
#include <span>
#include <string>

// A unit quad in the z = 0 plane as one four-corner face, with normals, texture
// coordinates and one textured material.
inline XWriteMesh QuadMesh() {
    XWriteMesh mesh;
    mesh.name = "Quad";
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    mesh.faces = {{0, 1, 2, 3}};
    mesh.normals = {{0, 0, -1}};
    mesh.faceNormals = {{0, 0, 0, 0}};
    mesh.texCoords = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    XWriteMaterial material;
    material.name = "Paint";
    material.diffuse[0] = 0.5f;
    material.diffuse[3] = 0.75f;
    material.power = 12.0f;
    material.specular[1] = 0.25f;
    material.emissive[2] = 0.125f;
    material.textureFilename = "wood.bmp";
    mesh.faceMaterials = {0};
    mesh.materials = {material};
    return mesh;
}

// A triangle without normals, texture coordinates or materials.
inline XWriteMesh BareTriangle() {
    XWriteMesh mesh;
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    mesh.faces = {{0, 1, 2}};
    return mesh;
}

inline std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string TextHeader() { return "xof 0303txt 0032\n"; }
