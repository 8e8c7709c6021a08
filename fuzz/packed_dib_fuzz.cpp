// Bitmap files read as packed DIBs and converted to 32 bits, then keyed, shadowed and
// blended: every step must refuse or finish within the picture's bounds.

#include "platform/render/bmap.h"
#include "platform/render/packed_dib.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string message;
    auto dib = ParseBmpFile(std::span<const uint8_t>(data, size), message);
    if (!dib) {
        if (message.empty()) std::abort();
        return 0;
    }
    if (dib->rows.size() != DibRowBytes(dib->header) * static_cast<uint64_t>(dib->header.height)) std::abort();
    auto picture = ConvertDibTo32(*dib);
    if (!picture || picture->width > 64 || picture->height > 64) return 0;
    bmap image, canvas;
    image.Assign(*picture);
    canvas = image;
    image.MakeAlphaKey();
    canvas.MakeShadow();
    canvas.BlendOnto(image, 3, -2, 200);
    image.CopyOnto(canvas, -1, 2);
    return 0;
}
