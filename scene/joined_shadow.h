#pragma once
// The flat shadow of a .3df mesh in one draw: the parts that a pass shadows, joined in one
// vertex buffer and one 16-bit index buffer. Drawn one by one, each part would be a draw of
// its own in the same black at the same place; joined, the triangles come in the same order.
// Vertices at the same place are taken once, whatever their normals and coordinates.

#include "platform/render/device.h"
#include "scene/object3d_mesh.h"

#include <cstdint>
#include <vector>

struct JoinedShadow {
    uint8_t key = 0;      // the pass and detail settings it was made for (the maker's choice)
    bool usable = false;  // false: the parts are drawn one by one
    VertexBufferPtr vertices;
    IndexBufferPtr indices;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;  // 0: nothing is shadowed
};

// Joins the parts whose entry in chosen is set. Not usable when a chosen part could not be
// drawn on its own (no buffers, an index past its vertices), when the parts do not fit one
// 16-bit index buffer, or when the device makes no buffer.
JoinedShadow JoinShadowParts(Device& device, const std::vector<Object3DMesh>& parts, const std::vector<bool>& chosen,
                             uint8_t key);
