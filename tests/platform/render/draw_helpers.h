#pragma once
// Small helpers for drawing test geometry through a Device.

#include "platform/render/device.h"

#include <cstring>
#include <vector>

struct ColorVertex {  // Fvf::Xyz | Fvf::Diffuse
    float x, y, z;
    Argb color;
};

struct TexturedVertex {  // Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1 (the grid vertex)
    float x, y, z;
    Argb color;
    float u, v;
};

struct ScreenVertex {  // Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1 (the glyph vertex)
    float x, y, z, rhw;
    Argb color;
    float u, v;
};

// Puts the vertices into a new buffer, binds it and draws them as a plain list.
template <typename Vertex>
int DrawVertices(Device& device, uint32_t fvf, const std::vector<Vertex>& vertices,
                 PrimitiveType type = PrimitiveType::TriangleList) {
    auto buffer = device.CreateVertexBuffer(static_cast<uint32_t>(vertices.size() * sizeof(Vertex)), fvf);
    std::memcpy(buffer->Lock(), vertices.data(), vertices.size() * sizeof(Vertex));
    buffer->Unlock();
    device.SetVertexFormat(fvf);
    device.SetStreamSource(buffer, sizeof(Vertex));
    uint32_t count = static_cast<uint32_t>(vertices.size());
    uint32_t primitives = type == PrimitiveType::TriangleList ? count / 3
                          : type == PrimitiveType::TriangleStrip || type == PrimitiveType::TriangleFan ? count - 2
                                                                                                         : count;
    return device.DrawPrimitive(type, 0, primitives);
}

// Two triangles covering the rectangle (x0, y0)-(x1, y1) at depth z, clockwise as seen
// from a camera looking along +z with y up.
inline std::vector<ColorVertex> ColorQuad(float x0, float y0, float x1, float y1, float z, Argb color) {
    return {{x0, y0, z, color}, {x0, y1, z, color}, {x1, y1, z, color},
            {x0, y0, z, color}, {x1, y1, z, color}, {x1, y0, z, color}};
}

inline std::vector<TexturedVertex> TexturedQuad(float x0, float y0, float x1, float y1, float z, Argb color,
                                                float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    // v0 at the top edge (y1), v1 at the bottom edge (y0).
    return {{x0, y0, z, color, u0, v1}, {x0, y1, z, color, u0, v0}, {x1, y1, z, color, u1, v0},
            {x0, y0, z, color, u0, v1}, {x1, y1, z, color, u1, v0}, {x1, y0, z, color, u1, v1}};
}
