#pragma once
// Helpers for draws that the OpenGL device cannot hand to OpenGL as they are: the
// vertices a draw reads, in draw order, copied into one block so that they can be
// changed, and the texture-coordinate wrap of the Wrap0/Wrap1 render states, which
// OpenGL does not have: with wrapping on for u (or v), a triangle whose coordinates lie
// more than half the texture apart takes the shorter way round, as if the texture were
// wrapped around a cylinder.

#include "platform/render/device_types.h"

#include <array>
#include <cstdint>
#include <vector>

// The three corners of every triangle of a triangle list, strip or fan, given the vertex
// of each element of the draw (elements[i] is the vertex of element i). Strip triangles
// keep the winding of the first one.
std::vector<uint32_t> TriangleCorners(PrimitiveType type, const std::vector<uint32_t>& elements);

// Copies the listed vertices (each `layout.stride` bytes, read from vertices + index *
// stride) one after the other into a new block.
std::vector<uint8_t> GatherVertices(const uint8_t* vertices, uint32_t stride, const FvfLayout& layout,
                                    const std::vector<uint32_t>& order);

// Applies the wrap flags (Wrap::U, Wrap::V per texture-coordinate set) to a block of
// whole triangles made by GatherVertices: the second and third corner of each triangle
// are moved by whole units so that they lie within half a unit of the first.
void WrapTriangleTexCoords(std::vector<uint8_t>& block, const FvfLayout& layout,
                           const std::array<uint32_t, kMaxTexCoordSets>& wrapFlags);
