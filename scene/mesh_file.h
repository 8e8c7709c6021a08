#pragma once
// The binary mesh file (*.3df) importer. The file is read whole and parsed from memory
// through a bounds-checked cursor:
//
//   header    24 bytes: a text naming the writer (ours writes "Volantis mesh file"), NUL
//             bytes to byte 22, then the record count (u16)
//   record    u16 type and a body: 0 part with geometry, 1 part without (discarded),
//             10/20 skipped (89 bytes and two u16 lists), 30 map, 40 material,
//             50/60/80/100 skipped (79, 12, 334, 256 bytes); any other type has no body
//
// Parts go to MeshPartTable (converted to program axes, winding reversed, skip flags set
// from the owner's lists); material and map records to MaterialTable and MapTable by
// their index. After the last record each part takes its material's colour and flags
// and, when the material maps a texture, the texture name and generated coordinates.
//
// What a file cannot do: a header whose first 22 bytes do not start with a text (at
// least four printable characters, then text characters up to a NUL byte or the field's
// end) is no mesh file, and nothing of it is read; a record cut short ends the reading
// (the parts read whole so far stay); a face index at or past its part's vertex count, a
// 301st part, and a material or map index of 300 or more drop that record. Each such file is reported
// once ("3D MeshFile %s is damaged: ..."). Names are read within their fields, with or
// without an end mark. A part whose material index names no material is untextured
// white; a textured material whose map index names no map leaves its parts untextured.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The six skip-render lists of the model that owns the 3D object, in the order
// LowDetail, HighDetail, Distance, Shadow, Zoom, LowFrames; a missing list is empty.
struct SkipRenderLists {
    std::array<const std::vector<std::string>*, 6> lists{};
};

// 0 when the file was read (MeshPartTable then holds its parts), 1 when it cannot be
// read (no parts; said as notFound, or as "3D MeshFile %s not found" when notFound is
// empty). askedBy is added to the messages: who asks for the mesh (see
// Object3D::MeshFileAskedBy).
int ImportMeshFile(const std::string& path, const SkipRenderLists* owner, const std::string& askedBy = {},
                   const std::string& notFound = {});

// The same on bytes in memory; path is the data-file path the parts keep (their
// textures are found beside it) and the name in messages.
int ImportMeshBytes(std::span<const uint8_t> bytes, const std::string& path, const SkipRenderLists* owner,
                    const std::string& askedBy = {});
