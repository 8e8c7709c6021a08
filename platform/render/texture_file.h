#pragma once
// Textures from image files: BMP (our own decoder), PNG and JPEG, recognised by their
// contents. A texture gets the picture's own size (halved until the device can hold it)
// and the full chain of smaller levels, each made from the one above by averaging 2 x 2
// texels (the edge texel is repeated where a size is odd). No colour is keyed out: alpha
// comes only from the file. Row 0 of every level is the top row of the picture.

#include "platform/render/device.h"
#include "platform/render/image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Decodes BMP, PNG or JPEG bytes, chosen by their signature.
std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);

// The picture and its smaller levels down to 1 x 1.
std::vector<Image> BuildMipChain(const Image& image);

// The storage format a picture loads as: the given one, or for Unknown A8R8G8B8 when the
// file carries alpha and X8R8G8B8 when it does not.
TextureFormat ChooseTextureFormat(const Image& image, TextureFormat requested);

// Every level of a texture made from image bytes, in the storage format, without a device:
// the top level is halved until it fits maxWidth x maxHeight. Fails (with a DeviceResult
// code in *result) when the bytes do not decode.
struct TextureLevels {
    TextureFormat format = TextureFormat::Unknown;
    std::vector<Texture::Level> levels;
};
std::optional<TextureLevels> DecodeTextureLevels(std::span<const uint8_t> bytes, TextureFormat format,
                                                 uint32_t maxWidth, uint32_t maxHeight, int* result = nullptr,
                                                 std::string* error = nullptr);

// A texture on the device from decoded levels (nullptr when the device refuses it).
TexturePtr CreateTextureFromLevels(Device& device, const TextureLevels& levels);

// The media-file search: the name itself when that file opens, else the name below the
// media fallback folder. DeviceResult::Ok or Fail; destination is the name on failure.
int LocateMediaFile(std::string& destination, std::string_view name);
// The folder searched for media files that are not found as named: none on this system.
std::string MediaFallbackFolder();

// Loads a texture from an image file (format Unknown: the file's own). On success
// texture holds the texture and the result is DeviceResult::Ok; otherwise texture is
// empty and the result is negative: NotFound when the file cannot be read, InvalidData
// when it does not decode, OutOfMemory when the device refuses the texture. A file with
// the same contents as one loaded before in the same format, whose texture is still held,
// gives that same texture (see TextureShelf): such textures are not to be changed.
int LoadTextureFile(Device& device, std::string_view name, TexturePtr& texture,
                    TextureFormat format = TextureFormat::Unknown);
