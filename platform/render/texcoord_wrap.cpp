/*
 * Turns a draw into separate triangles and shifts their texture coordinates across the wrap seam.
 * The indices from TriangleCorners serve as the order for GatherVertices, which gives each corner
 * its own copy of its vertex. WrapTriangleTexCoords needs those copies: a vertex shared by two
 * triangles may have to move in one and stay in the other.
 */
#include "platform/render/texcoord_wrap.h"

#include <cmath>
#include <cstring>

std::vector<uint32_t> TriangleCorners(PrimitiveType type, const std::vector<uint32_t>& e) {
    std::vector<uint32_t> corners;
    size_t n = e.size();
    switch (type) {
        case PrimitiveType::TriangleList:
            // Left-over elements that make no whole triangle are dropped: 7 elements give 6
            // corners.
            corners.assign(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(n - n % 3));
            break;
        case PrimitiveType::TriangleStrip:
            for (size_t i = 0; i + 2 < n; ++i) {
                // Odd triangles swap their first two corners to keep the winding: elements 0 to 3
                // give 0,1,2 and then 2,1,3.
                if (i % 2 == 0) corners.insert(corners.end(), {e[i], e[i + 1], e[i + 2]});
                else corners.insert(corners.end(), {e[i + 1], e[i], e[i + 2]});
            }
            break;
        case PrimitiveType::TriangleFan:
            for (size_t i = 1; i + 1 < n; ++i) corners.insert(corners.end(), {e[0], e[i], e[i + 1]});
            break;
        default: break;
    }
    return corners;
}

std::vector<uint8_t> GatherVertices(const uint8_t* vertices, uint32_t stride, const FvfLayout& layout,
                                    const std::vector<uint32_t>& order) {
    std::vector<uint8_t> block(order.size() * layout.stride);
    for (size_t i = 0; i < order.size(); ++i)
        std::memcpy(block.data() + i * layout.stride, vertices + static_cast<size_t>(order[i]) * stride, layout.stride);
    return block;
}

namespace {

// Copies the bytes because a float inside a vertex block need not be aligned.
float ReadFloat(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteFloat(uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// Moves b by whole units to within half a unit of a.
float Nearest(float a, float b) {
    // NaN and infinity have no nearest copy and stay as they are. Otherwise, with a = 0.9 and b =
    // 0.1, floor(0.8 + 0.5) is 1 and b becomes 1.1.
    if (!std::isfinite(a) || !std::isfinite(b)) return b;
    return b + std::floor(a - b + 0.5f);
}

}  // namespace

void WrapTriangleTexCoords(std::vector<uint8_t>& block, const FvfLayout& layout,
                           const std::array<uint32_t, kMaxTexCoordSets>& wrapFlags) {
    size_t triangleBytes = static_cast<size_t>(layout.stride) * 3;
    for (uint32_t set = 0; set < layout.texCoordSets; ++set) {
        uint32_t flags = wrapFlags[set];
        if (flags == 0) continue;
        for (size_t t = 0; t + triangleBytes <= block.size(); t += triangleBytes) {
            for (uint32_t axis = 0; axis < 2; ++axis) {
                if (!(flags & (axis == 0 ? Wrap::U : Wrap::V))) continue;
                uint8_t* first = block.data() + t + layout.texCoordOffset[set] + axis * 4;
                float a = ReadFloat(first);
                // The first corner is the fixed reference; the other two are each compared with
                // it, not with one another.
                for (int corner = 1; corner < 3; ++corner) {
                    uint8_t* p = first + static_cast<size_t>(corner) * layout.stride;
                    WriteFloat(p, Nearest(a, ReadFloat(p)));
                }
            }
        }
    }
}
