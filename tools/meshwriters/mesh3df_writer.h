#pragma once
// Writes binary mesh files (*.3df): a 24-byte header whose last two bytes count the
// records, then the records, each a 16-bit type and its body. Everything little-endian,
// nothing padded. Used to make the sample meshes, the test meshes and the fuzz seeds.
//
// File axes differ from the program's: the importer takes a file point (x, y, z) to the
// program point (x, z, y) and reverses the winding of each face. PartFromProgramMesh
// does the opposite, so meshes can be authored in program axes.

#include "platform/math/math3d.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct Mesh3dfPart {
    uint16_t type = 0;  // 0: with geometry; 1: geometry that readers discard
    // Written into a 34-byte field: cut at 34 bytes, padded with NUL bytes (a name of 34
    // bytes or more therefore has no NUL in the file).
    std::string name;
    std::vector<Vector3> positions;  // file axes
    std::vector<Vector3> normals;    // file axes; missing ones are written as (0, 0, 1)
    std::vector<std::array<uint16_t, 3>> faces;
    Vector3 boundsMin, boundsMax;  // file axes, written as given
    uint16_t materialIndex = 0;
    // Header counts; by default the sizes of positions and faces.
    int32_t vertexCountOverride = -1;
    int32_t faceCountOverride = -1;
    std::array<std::vector<uint16_t>, 32> indexLists;  // written and discarded by readers
};

struct Mesh3dfMaterial {
    uint16_t index = 0;
    uint8_t red = 255, green = 255, blue = 255;
    uint16_t unused37 = 0, unused39 = 0;
    float shininess41 = 1.0f;  // not 1.0: shiny
    float unused45 = 0.0f, unused49 = 0.0f;
    float blend53 = 0.0f;  // not 0.0: colour blended
    float unused57 = 0.0f;
    float reflect61 = 0.0f;  // not 0.0: reflective
    float unused65 = 0.0f;
    uint16_t mappingType = 0;  // 0 none, 1 planar, 2 cylindrical, 3 spherical
    uint16_t mapIndex = 0;
    uint16_t repeatU = 1, repeatV = 1;
    float o77 = 0.0f, o81 = 0.0f, o85 = 0.0f;
    float s89 = 1.0f, s93 = 1.0f, s97 = 1.0f;
    float angleA = 0.0f, angleB = 0.0f, angleC = 0.0f;  // radians
};

struct Mesh3dfMap {
    uint16_t index = 0;
    std::string textureName;  // 65-byte field, cut and padded like part names
};

// Any other record: its type and the body bytes as they stand.
struct Mesh3dfRaw {
    uint16_t type = 0;
    std::string body;
};

using Mesh3dfRecord = std::variant<Mesh3dfPart, Mesh3dfMaterial, Mesh3dfMap, Mesh3dfRaw>;

struct Mesh3dfFile {
    std::vector<Mesh3dfRecord> records;
    int32_t recordCountOverride = -1;  // the header's count; by default records.size()
};

std::string Write3df(const Mesh3dfFile& file);

// A part from a mesh in program axes with clockwise front faces (as the device draws):
// positions and normals swapped to file axes, faces reversed, bounds computed.
Mesh3dfPart PartFromProgramMesh(std::string name, const std::vector<Vector3>& positions,
                                const std::vector<Vector3>& normals,
                                const std::vector<std::array<uint16_t, 3>>& faces, uint16_t materialIndex);

// Little-endian helpers shared by the writers.
void AppendU16(std::string& out, uint32_t value);
void AppendU32(std::string& out, uint32_t value);
void AppendF32(std::string& out, float value);
void AppendF64(std::string& out, double value);
