#pragma once
// PNG pictures through libpng: decoding (any colour type and depth, interlaced or not,
// transparency chunks as alpha) and encoding of 32-bit pictures. libpng reports errors
// by a long jump; here it only ever jumps over C frames and frames without destructors,
// and every error becomes a failure with libpng's message.

#include "platform/render/image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

std::optional<Image> DecodePng(std::span<const uint8_t> bytes, std::string* error = nullptr);
// With alpha when the picture has it, else RGB. False on a failure (empty picture).
bool EncodePng(const Image& image, std::string& out, std::string* error = nullptr);
bool IsPng(std::span<const uint8_t> bytes);
