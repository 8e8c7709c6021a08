/*
 * Turns a list of mesh records into the bytes of a .3df file, and converts program meshes into
 * part records. Write3df writes the header and hands each record to the writer for its type, which
 * appends to one shared string. Records carry no overall length, so field order and widths are the
 * only thing that keeps a reader in step. The little-endian helpers at the top also serve the
 * other mesh and picture writers.
 */
#include "tools/meshwriters/mesh3df_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Only the low 16 bits are written; a caller that must not lose the rest checks the range first,
// as WritePart does for its sizes.
void AppendU16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void AppendU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendF32(std::string& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    AppendU32(out, bits);
}

void AppendF64(std::string& out, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    // The low half goes first, so the eight bytes together are one little-endian value.
    AppendU32(out, static_cast<uint32_t>(bits));
    AppendU32(out, static_cast<uint32_t>(bits >> 32));
}

namespace {

void AppendField(std::string& out, const std::string& text, size_t width) {
    std::string field = text.substr(0, std::min(text.size(), width));
    field.resize(width, '\0');
    out += field;
}

void AppendVector(std::string& out, const Vector3& v) {
    AppendF32(out, v.x);
    AppendF32(out, v.y);
    AppendF32(out, v.z);
}

void WritePart(std::string& out, const Mesh3dfPart& part) {
    // The real sizes are checked before any byte of the part is written, because their header
    // counts have 16 bits.
    if (part.positions.size() > 0xFFFF || part.faces.size() > 0xFFFF)
        throw std::length_error("a part holds at most 65535 vertices and 65535 faces");
    AppendU16(out, part.type);
    // A negative override means the real size. An override of 0 or more changes only the count in
    // the header; the loops below still write every real element, so the two can disagree on
    // purpose.
    uint32_t vertexCount = part.vertexCountOverride >= 0 ? static_cast<uint32_t>(part.vertexCountOverride)
                                                         : static_cast<uint32_t>(part.positions.size());
    uint32_t faceCount = part.faceCountOverride >= 0 ? static_cast<uint32_t>(part.faceCountOverride)
                                                     : static_cast<uint32_t>(part.faces.size());
    AppendField(out, part.name, 34);
    AppendU16(out, vertexCount);
    AppendU16(out, faceCount);
    AppendVector(out, part.boundsMin);
    AppendVector(out, part.boundsMax);
    AppendU16(out, part.materialIndex);
    AppendU16(out, 0);
    for (size_t i = 0; i < part.positions.size(); ++i) {
        AppendVector(out, part.positions[i]);
        // A vertex takes 24 bytes in a type 0 part, position and normal, but 12 in a type 1 part,
        // which has no normals.
        if (part.type == 0) AppendVector(out, i < part.normals.size() ? part.normals[i] : Vector3{0, 0, 1});
    }
    for (const auto& face : part.faces) {
        for (uint16_t index : face) AppendU16(out, index);
        // Type 1 faces carry 12 extra bytes after their three indices, 18 in all.
        if (part.type == 1) out.append(12, '\0');
    }
    // All 32 lists are written even when empty, each with its own count, so a part without any
    // still ends in 64 zero bytes.
    for (const auto& list : part.indexLists) {
        AppendU16(out, static_cast<uint32_t>(list.size()));
        for (uint16_t value : list) AppendU16(out, value);
    }
}

void WriteMaterial(std::string& out, const Mesh3dfMaterial& m) {
    AppendU16(out, 40);
    out.append(32, '\0');
    AppendU16(out, m.index);
    out += static_cast<char>(m.red);
    out += static_cast<char>(m.green);
    out += static_cast<char>(m.blue);
    // The numbers in the field names are byte offsets in the body after the 16-bit type: 32 + 2 +
    // 3 = 37 here, and 41 for shininess41. Moving or resizing a field would shift all that follow.
    AppendU16(out, m.unused37);
    AppendU16(out, m.unused39);
    for (float f : {m.shininess41, m.unused45, m.unused49, m.blend53, m.unused57, m.reflect61, m.unused65})
        AppendF32(out, f);
    AppendU16(out, m.mappingType);
    AppendU16(out, m.mapIndex);
    AppendU16(out, m.repeatU);
    AppendU16(out, m.repeatV);
    for (float f : {m.o77, m.o81, m.o85, m.s89, m.s93, m.s97, m.angleA, m.angleB, m.angleC}) AppendF32(out, f);
}

void WriteMap(std::string& out, const Mesh3dfMap& map) {
    AppendU16(out, 30);
    AppendField(out, map.textureName, 65);
    AppendU16(out, map.index);
}

}  // namespace

std::string Write3df(const Mesh3dfFile& file) {
    // The text fills 18 of the 22 bytes and the rest stay NUL; the count then completes the
    // 24-byte header.
    std::string out(22, '\0');
    std::memcpy(out.data(), "Volantis mesh file", 18);
    uint32_t count = file.recordCountOverride >= 0 ? static_cast<uint32_t>(file.recordCountOverride)
                                                    : static_cast<uint32_t>(file.records.size());
    AppendU16(out, count);
    for (const Mesh3dfRecord& record : file.records) {
        if (const auto* part = std::get_if<Mesh3dfPart>(&record)) {
            WritePart(out, *part);
        } else if (const auto* material = std::get_if<Mesh3dfMaterial>(&record)) {
            WriteMaterial(out, *material);
        } else if (const auto* map = std::get_if<Mesh3dfMap>(&record)) {
            WriteMap(out, *map);
        } else if (const auto* raw = std::get_if<Mesh3dfRaw>(&record)) {
            // The body goes out without a length or a check, which lets a caller write unknown or
            // malformed records.
            AppendU16(out, raw->type);
            out += raw->body;
        }
    }
    return out;
}

Mesh3dfPart PartFromProgramMesh(std::string name, const std::vector<Vector3>& positions,
                                const std::vector<Vector3>& normals,
                                const std::vector<std::array<uint16_t, 3>>& faces, uint16_t materialIndex) {
    Mesh3dfPart part;
    part.name = std::move(name);
    part.materialIndex = materialIndex;
    // Swapping y and z is its own inverse: (1, 2, 3) becomes (1, 3, 2) and back. It also mirrors
    // the mesh, which is why the faces are turned below, (0, 1, 2) to (0, 2, 1).
    auto toFile = [](const Vector3& v) { return Vector3{v.x, v.z, v.y}; };
    for (const Vector3& p : positions) part.positions.push_back(toFile(p));
    for (const Vector3& n : normals) part.normals.push_back(toFile(n));
    for (const auto& face : faces) part.faces.push_back({face[0], face[2], face[1]});
    // Bounds start from a real vertex, so the origin is not drawn in when the mesh lies away from
    // it. They are taken from the swapped positions and so are in file axes; an empty mesh keeps
    // the default bounds.
    if (!part.positions.empty()) {
        part.boundsMin = part.boundsMax = part.positions.front();
        for (const Vector3& p : part.positions) {
            part.boundsMin = Vec3Minimize(part.boundsMin, p);
            part.boundsMax = Vec3Maximize(part.boundsMax, p);
        }
    }
    return part;
}
