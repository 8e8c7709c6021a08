// The bitmap decoder on arbitrary bytes: it must refuse or decode, and a decoded picture
// must be complete and within the limits.

#include "platform/render/bmp_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto image = DecodeBmp(std::span<const uint8_t>(data, size), &error);
    if (image) {
        if (!ImageSizeAllowed(image->width, image->height)) std::abort();
        if (image->bgra.size() != static_cast<size_t>(image->width) * image->height * 4) std::abort();
    } else if (error.empty()) {
        std::abort();  // every failure has a reason
    }
    return 0;
}
