#pragma once
// Our own decoder of Windows and OS/2 bitmap files. The bytes are untrusted: every size,
// count and offset is checked before use, and anything that cannot be decoded safely
// gives a failure with a reason, never a partial read past the data.
//
// Accepted: the 12-byte OS/2 1.x header, the 16..64-byte OS/2 2.x header, and the
// Windows headers of 40, 52, 56, 108 and 124 bytes; 1, 2, 4, 8, 16, 24 and 32 bits per
// pixel; uncompressed rows, RLE8, RLE4 and bit-field masks (with or without alpha);
// bottom-up and top-down row order. Refused: embedded JPEG/PNG, OS/2 Huffman and RLE24,
// pictures larger than the image limits, palettes or rows that run past the file.
//
// Alpha comes only from the file: from an alpha mask, or, for 32-bit pixels without
// masks, from the fourth byte when any pixel has a non-zero one (else the picture is
// opaque). Pixels that an RLE picture skips take palette colour 0; palette indices past
// the palette give black.

#include "platform/render/image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

std::optional<Image> DecodeBmp(std::span<const uint8_t> bytes, std::string* error = nullptr);
