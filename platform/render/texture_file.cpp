/*
 * Turns the bytes of an image file into a device texture. LoadTextureFile drives the path: it
 * finds and reads the file, asks the device's shelf for a live texture made from the same bytes,
 * and otherwise decodes, builds the smaller levels, converts them to the storage format and copies
 * them to the device. DecodeTextureLevels covers the steps that need no device. The shelf is the
 * state shared between loads, so it is asked before decoding and told afterwards.
 */
#include "platform/render/texture_file.h"

#include "platform/render/bmp_decoder.h"
#include "platform/render/jpeg_codec.h"
#include "platform/render/png_codec.h"
#include "platform/system/files.h"

#include <algorithm>
#include <cstring>

std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return DecodeBmp(bytes, error);
    if (IsPng(bytes)) return DecodePng(bytes, error);
    if (IsJpeg(bytes)) return DecodeJpeg(bytes, error);
    if (error) *error = "not a BMP, PNG or JPEG file";
    return std::nullopt;
}

namespace {

Image HalveImage(const Image& source) {
    // Sides halve rounding down but stay at least 1, so 5 x 1 gives 2 x 1 and then 1 x 1.
    uint32_t width = std::max(1u, source.width / 2), height = std::max(1u, source.height / 2);
    Image half = MakeImage(width, height);
    half.hasAlpha = source.hasAlpha;
    for (uint32_t y = 0; y < height; ++y) {
        // The clamp takes effect on a side of 1 texel: y1 would be 1, past the last row, so row 0
        // is read twice.
        uint32_t y0 = std::min(y * 2, source.height - 1), y1 = std::min(y * 2 + 1, source.height - 1);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t x0 = std::min(x * 2, source.width - 1), x1 = std::min(x * 2 + 1, source.width - 1);
            const uint8_t* p[4] = {source.bgra.data() + (static_cast<size_t>(y0) * source.width + x0) * 4,
                                   source.bgra.data() + (static_cast<size_t>(y0) * source.width + x1) * 4,
                                   source.bgra.data() + (static_cast<size_t>(y1) * source.width + x0) * 4,
                                   source.bgra.data() + (static_cast<size_t>(y1) * source.width + x1) * 4};
            uint8_t* out = half.bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
            // Adding 2 rounds to nearest instead of down: 0, 0, 1, 1 gives (2 + 2) / 4 = 1. The
            // largest sum, 4 x 255 + 2 = 1022, gives 255, so the cast loses nothing.
            for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((p[0][c] + p[1][c] + p[2][c] + p[3][c] + 2) / 4);
        }
    }
    return half;
}

Texture::Level ToLevel(const Image& image, TextureFormat format) {
    Texture::Level level;
    uint32_t bpp = BytesPerPixel(format);
    level.width = image.width;
    level.height = image.height;
    level.pitch = image.width * bpp;
    level.bits.resize(static_cast<size_t>(level.pitch) * image.height);
    // Both formats keep the image's own four-byte layout, so a level is one block copy. X8R8G8B8
    // then gets 0xFF in every fourth byte, so that no alpha from the file remains there.
    if (format == TextureFormat::A8R8G8B8 || format == TextureFormat::X8R8G8B8) {
        std::memcpy(level.bits.data(), image.bgra.data(), level.bits.size());
        if (format == TextureFormat::X8R8G8B8)
            for (size_t i = 3; i < level.bits.size(); i += 4) level.bits[i] = 0xFF;
        return level;
    }
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            StoreTexel(format, image.Pixel(x, y), level.bits.data() + static_cast<size_t>(y) * level.pitch + x * bpp);
    return level;
}

}  // namespace

std::vector<Image> BuildMipChain(const Image& image) {
    std::vector<Image> chain;
    // HalveImage subtracts 1 from each side of its source, which would wrap around for 0, so an
    // empty picture gives an empty chain.
    if (image.width == 0 || image.height == 0) return chain;
    chain.push_back(image);
    while (chain.back().width > 1 || chain.back().height > 1) chain.push_back(HalveImage(chain.back()));
    return chain;
}

TextureFormat ChooseTextureFormat(const Image& image, TextureFormat requested) {
    if (requested != TextureFormat::Unknown && BytesPerPixel(requested) > 0) return requested;
    return image.hasAlpha ? TextureFormat::A8R8G8B8 : TextureFormat::X8R8G8B8;
}

std::optional<TextureLevels> DecodeTextureLevels(std::span<const uint8_t> bytes, TextureFormat format,
                                                 uint32_t maxWidth, uint32_t maxHeight, int* result,
                                                 std::string* error) {
    std::optional<Image> image = DecodeImage(bytes, error);
    if (!image) {
        if (result) *result = DeviceResult::InvalidData;
        return std::nullopt;
    }
    std::vector<Image> chain = BuildMipChain(*image);
    // Skips levels too large for the device: 4096 x 1024 under limits of 2048 x 2048 starts at
    // 2048 x 512. The loop stops at the last level at the latest, so a chain that is not empty
    // leaves at least one.
    size_t first = 0;
    while (first + 1 < chain.size() && (chain[first].width > maxWidth || chain[first].height > maxHeight)) ++first;
    TextureLevels levels;
    levels.format = ChooseTextureFormat(*image, format);
    for (size_t i = first; i < chain.size(); ++i) levels.levels.push_back(ToLevel(chain[i], levels.format));
    if (result) *result = DeviceResult::Ok;
    return levels;
}

TexturePtr CreateTextureFromLevels(Device& device, const TextureLevels& levels) {
    if (levels.levels.empty()) return nullptr;
    const Texture::Level& top = levels.levels.front();
    TexturePtr texture =
        device.CreateTexture(top.width, top.height, static_cast<uint32_t>(levels.levels.size()), levels.format);
    if (!texture || texture->LevelCount() != levels.levels.size()) return nullptr;
    for (uint32_t i = 0; i < texture->LevelCount(); ++i) {
        LockedRect rect = texture->LockRect(i);
        const Texture::Level& level = levels.levels[i];
        // Equal pitch and height let the level be copied as one block; a device that pads its rows
        // is refused here.
        if (!rect.bits || rect.pitch != level.pitch || texture->Height(i) != level.height) return nullptr;
        std::memcpy(rect.bits, level.bits.data(), level.bits.size());
        texture->UnlockRect(i);
    }
    return texture;
}

std::string MediaFallbackFolder() { return {}; }

int LocateMediaFile(std::string& destination, std::string_view name) {
    if (auto found = FindReadableFile(name)) {
        destination = *found;
        return DeviceResult::Ok;
    }
    std::string folder = MediaFallbackFolder();
    if (!folder.empty()) {
        if (auto found = FindReadableFile(folder + std::string(name))) {
            destination = *found;
            return DeviceResult::Ok;
        }
    }
    destination = std::string(name);
    return DeviceResult::Fail;
}

int LoadTextureFile(Device& device, std::string_view name, TexturePtr& texture, TextureFormat format) {
    texture = nullptr;
    std::string path;
    // The result can be ignored: on failure path holds the name itself, and ReadWholeFile then
    // decides.
    LocateMediaFile(path, name);
    std::string contents;
    if (!ReadWholeFile(path, contents)) return DeviceResult::NotFound;
    const std::span bytes(reinterpret_cast<const uint8_t*>(contents.data()), contents.size());
    // The key takes the format asked for, not the one chosen, so one file loaded as Unknown and as
    // A8R8G8B8 makes two entries.
    const TextureShelf::Key key = TextureShelf::KeyOf(bytes, format);
    if ((texture = device.FileTextures().Find(key))) return DeviceResult::Ok;
    int result = DeviceResult::Ok;
    DeviceCaps caps = device.Caps();
    auto levels = DecodeTextureLevels(bytes, format, caps.MaxTextureWidth, caps.MaxTextureHeight, &result);
    if (!levels) return result;
    texture = CreateTextureFromLevels(device, *levels);
    // The texture may be null here: Keep ignores it, and the next line reports OutOfMemory.
    device.FileTextures().Keep(key, texture);
    return texture ? DeviceResult::Ok : DeviceResult::OutOfMemory;
}
