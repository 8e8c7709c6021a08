// The texture loader without a device: picture bytes (BMP, PNG or JPEG, recognised by
// their contents) decoded, shrunk to a small device limit and turned into every level of
// each storage format.

#include "platform/render/texture_file.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the storage format; the rest is the file.
    const TextureFormat formats[] = {TextureFormat::Unknown, TextureFormat::A8R8G8B8, TextureFormat::A4R4G4B4,
                                     TextureFormat::R5G6B5, TextureFormat::A1R5G5B5};
    TextureFormat format = formats[data[0] % 5];
    int result = 0;
    auto levels = DecodeTextureLevels(std::span<const uint8_t>(data + 1, size - 1), format, 256, 256, &result);
    if (!levels) {
        if (result >= 0) std::abort();
        return 0;
    }
    if (levels->levels.empty()) std::abort();
    const Texture::Level& top = levels->levels.front();
    if (top.width > 256 || top.height > 256) std::abort();
    uint32_t width = top.width, height = top.height;
    for (const Texture::Level& level : levels->levels) {
        if (level.width != width || level.height != height) std::abort();
        if (level.bits.size() != static_cast<size_t>(level.pitch) * level.height) std::abort();
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    if (levels->levels.back().width != 1 || levels->levels.back().height != 1) std::abort();
    return 0;
}
