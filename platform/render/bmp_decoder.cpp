/*
 * Turns the bytes of a bitmap file into an Image in stages that each rely on the one before.
 * DecodeBmp has ReadHeader gather the different header layouts into one Header, CheckFormat reject
 * combinations the later code does not handle, and ReadPalette load the colours. The pixels then
 * go through DecodeRle for run-length data or DecodeRows for plain rows. Failures travel as false
 * plus an optional reason set by Fail. Reader's accessors do no bounds checks, so a range has to
 * be tested before it is read.
 */
#include "platform/render/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kFileHeaderSize = 14;

// The values 3 and 4 mean something else in an OS/2 2.x header; ReadHeader turns those away before
// they can be taken for kBitFields or kJpeg.
enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

// Little-endian access to the file's bytes. It holds only a view, so the bytes must outlive it,
// and U8, U16, U32 and At need a range already checked by the caller.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t Size() const { return bytes_.size(); }
    // Compares by subtraction because offset + count could wrap around for huge values; the first
    // test keeps the subtraction from going below 0.
    bool Has(uint64_t offset, uint64_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
    uint8_t U8(size_t offset) const { return bytes_[offset]; }
    uint16_t U16(size_t offset) const { return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8)); }
    uint32_t U32(size_t offset) const {
        return static_cast<uint32_t>(bytes_[offset]) | (static_cast<uint32_t>(bytes_[offset + 1]) << 8) |
               (static_cast<uint32_t>(bytes_[offset + 2]) << 16) | (static_cast<uint32_t>(bytes_[offset + 3]) << 24);
    }
    // A field of a header of headerSize bytes at base: 0 when the header is too short.
    uint32_t Field32(size_t base, uint32_t headerSize, uint32_t offset) const {
        // Short headers thus get defaults: a 16-byte header has no compression field at offset 16,
        // so it reads as 0, which is kRgb.
        return offset + 4 <= headerSize ? U32(base + offset) : 0;
    }
    uint16_t Field16(size_t base, uint32_t headerSize, uint32_t offset) const {
        return offset + 2 <= headerSize ? U16(base + offset) : 0;
    }
    const uint8_t* At(size_t offset) const { return bytes_.data() + offset; }

private:
    std::span<const uint8_t> bytes_;
};

// Header fields in one form for all layouts. The defaults are what a 12-byte header leaves in
// place, having no compression, colour count or masks. Sizes are 64-bit so that even a height of
// -2147483648 can be negated.
struct Header {
    int64_t width = 0;
    int64_t height = 0;  // negative: top-down
    uint32_t bitsPerPixel = 0;
    uint32_t compression = kRgb;
    uint32_t colorsUsed = 0;
    uint32_t paletteEntrySize = 4;
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
    bool hasMasks = false;
    uint64_t paletteOffset = 0;
};

// One colour channel cut out of a pixel by its mask and scaled to 0-255. An empty mask leaves bits
// at 0, and Extract then gives 0.
struct Channel {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t bits = 0;

    explicit Channel(uint32_t m) : mask(m) {
        if (mask == 0) return;
        shift = static_cast<uint32_t>(std::countr_zero(mask));
        bits = static_cast<uint32_t>(std::popcount(mask));
    }
    uint32_t Extract(uint32_t pixel) const {
        if (bits == 0) return 0;
        uint64_t value = (pixel & mask) >> shift;
        // Computed in 64 bits, since a mask of all 32 bits needs a shift by 32 and the scaling
        // below multiplies by 255.
        uint64_t max = (uint64_t{1} << std::min(bits, 32u)) - 1;
        // Matters for masks with gaps: mask 0x5 has two bits, so max is 3, yet the shifted value
        // can be 5.
        value = std::min(value, max);
        // Adding max / 2 rounds to the nearest value: a 5-bit 16 gives (16 x 255 + 15) / 31 = 132,
        // and 31 gives exactly 255.
        return static_cast<uint32_t>((value * 255 + max / 2) / max);
    }
};

// Returns false in every case so that a caller can report and leave in one statement; error may be
// null.
bool Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

// Fills h from whichever header layout the file has and leaves paletteOffset just behind the
// header and any masks that follow it. Whether the values make sense together is left to
// CheckFormat.
bool ReadHeader(const Reader& in, Header& h, std::string* error) {
    // The extra 4 bytes are the header's own size field, which is read before the header's length
    // is known.
    if (!in.Has(0, kFileHeaderSize + 4)) return Fail(error, "file too short for a bitmap header");
    if (in.U8(0) != 'B' || in.U8(1) != 'M') return Fail(error, "not a bitmap file");
    uint32_t headerSize = in.U32(kFileHeaderSize);
    if (headerSize < 12 || headerSize > 124) return Fail(error, "unsupported bitmap header");
    if (!in.Has(kFileHeaderSize, headerSize)) return Fail(error, "bitmap header runs past the file");
    const size_t base = kFileHeaderSize;
    // Sizes 40, 52 and 56 lie within the OS/2 2.x range but are Windows headers. The distinction
    // decides how compression values 3 and 4 are understood and whether masks are read.
    bool os2v2 = headerSize >= 16 && headerSize <= 64 && headerSize != 40 && headerSize != 52 && headerSize != 56;
    if (headerSize == 12) {  // OS/2 1.x: 16-bit unsigned sizes, 3-byte palette entries
        h.width = in.U16(base + 4);
        h.height = in.U16(base + 6);
        h.bitsPerPixel = in.U16(base + 10);
        h.paletteEntrySize = 3;
    } else if (headerSize < 16) {
        return Fail(error, "unsupported bitmap header");
    } else {
        // The cast through int32_t keeps the sign, which for the height marks a top-down picture.
        h.width = static_cast<int32_t>(in.Field32(base, headerSize, 4));
        h.height = static_cast<int32_t>(in.Field32(base, headerSize, 8));
        h.bitsPerPixel = in.Field16(base, headerSize, 14);
        h.compression = in.Field32(base, headerSize, 16);
        h.colorsUsed = in.Field32(base, headerSize, 32);
        if (os2v2) {
            if (h.compression == 3 || h.compression == 4) return Fail(error, "OS/2 Huffman and RLE24 bitmaps are not supported");
            if (h.compression > kRle4) return Fail(error, "unknown bitmap compression");
        }
    }
    h.paletteOffset = kFileHeaderSize + headerSize;
    if (!os2v2 && (h.compression == kBitFields || h.compression == kAlphaBitFields)) {
        h.hasMasks = true;
        // Headers of 52 bytes or more contain the masks. The 40-byte header has them directly
        // behind it, so the palette offset moves on by 12 or 16 bytes.
        if (headerSize >= 52) {
            for (uint32_t i = 0; i < 3; ++i) h.masks[i] = in.U32(base + 40 + i * 4);
            if (headerSize >= 56) h.masks[3] = in.U32(base + 52);
        } else {
            uint32_t count = h.compression == kAlphaBitFields ? 4 : 3;
            if (!in.Has(h.paletteOffset, count * 4)) return Fail(error, "bit masks run past the file");
            for (uint32_t i = 0; i < count; ++i) h.masks[i] = in.U32(h.paletteOffset + i * 4);
            h.paletteOffset += count * 4;
        }
    }
    return true;
}

// Must pass before MakeImage and the pixel decoders run: they count on a positive width, a
// non-zero height, a size within the image limits and a depth they have a case for.
bool CheckFormat(const Header& h, std::string* error) {
    switch (h.compression) {
        case kRgb: break;
        case kRle8:
            if (h.bitsPerPixel != 8) return Fail(error, "RLE8 needs 8 bits per pixel");
            break;
        case kRle4:
            if (h.bitsPerPixel != 4) return Fail(error, "RLE4 needs 4 bits per pixel");
            break;
        case kBitFields:
        case kAlphaBitFields:
            if (h.bitsPerPixel != 16 && h.bitsPerPixel != 32) return Fail(error, "bit fields need 16 or 32 bits per pixel");
            break;
        case kJpeg:
        case kPng: return Fail(error, "bitmaps holding JPEG or PNG data are not supported");
        default: return Fail(error, "unknown bitmap compression");
    }
    switch (h.bitsPerPixel) {
        case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
        default: return Fail(error, "unsupported number of bits per pixel");
    }
    if (h.width <= 0 || h.height == 0) return Fail(error, "bitmap has no pixels");
    // DecodeRle places its rows from the bottom up only.
    if (h.height < 0 && (h.compression == kRle8 || h.compression == kRle4))
        return Fail(error, "a top-down bitmap cannot be RLE compressed");
    int64_t height = h.height < 0 ? -h.height : h.height;
    if (!ImageSizeAllowed(static_cast<uint64_t>(h.width), static_cast<uint64_t>(height)))
        return Fail(error, "bitmap too large");
    return true;
}

// Palette entries as Argb (opaque).
bool ReadPalette(const Reader& in, const Header& h, std::vector<Argb>& palette, std::string* error) {
    // Deeper pixels carry their colours themselves. The palette stays empty even if the header
    // names a colour count.
    if (h.bitsPerPixel > 8) return true;
    uint32_t full = 1u << h.bitsPerPixel;
    // 0 means the full table, and larger counts are cut to it: at 4 bits per pixel both 0 and 1000
    // give 16 entries.
    uint32_t count = h.colorsUsed == 0 ? full : std::min(h.colorsUsed, full);
    if (!in.Has(h.paletteOffset, static_cast<uint64_t>(count) * h.paletteEntrySize))
        return Fail(error, "palette runs past the file");
    palette.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = h.paletteOffset + static_cast<size_t>(i) * h.paletteEntrySize;
        // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is ignored.
        palette[i] = MakeArgb(0xFF, in.U8(at + 2), in.U8(at + 1), in.U8(at));
    }
    return true;
}

Argb PaletteColor(const std::vector<Argb>& palette, uint32_t index) {
    return index < palette.size() ? palette[index] : 0xFF000000;
}

// Decodes uncompressed rows of any accepted depth. Fails only if the rows do not all fit in the
// file, before any pixel is written.
bool DecodeRows(const Reader& in, const Header& h, uint64_t dataOffset, const std::vector<Argb>& palette, Image& image,
                std::string* error) {
    const uint64_t width = static_cast<uint64_t>(h.width);
    const uint64_t height = image.height;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12
    // bytes.
    const uint64_t rowBytes = (width * h.bitsPerPixel + 31) / 32 * 4;
    // Covers all rows at once, which is why the loops below index into a row without further
    // checks.
    if (!in.Has(dataOffset, rowBytes * height)) return Fail(error, "pixel data runs past the file");
    const bool topDown = h.height < 0;

    std::array<uint32_t, 4> masks = h.masks;
    // The standard layouts without masks: five bits per channel at 16 bits, one byte per channel
    // at 32 bits.
    if (!h.hasMasks && h.bitsPerPixel == 16) masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (!h.hasMasks && h.bitsPerPixel == 32) masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    const bool alphaMask = h.hasMasks && masks[3] != 0;
    // 32 bits without masks: the fourth byte is alpha only when some pixel uses it.
    bool fourthByteAlpha = false;

    for (uint64_t fileRow = 0; fileRow < height; ++fileRow) {
        const uint8_t* row = in.At(dataOffset + fileRow * rowBytes);
        uint32_t y = static_cast<uint32_t>(topDown ? fileRow : height - 1 - fileRow);
        for (uint32_t x = 0; x < width; ++x) {
            Argb color = 0xFF000000;
            switch (h.bitsPerPixel) {
                // The leftmost pixel sits in the highest bits. For x = 10 this reads byte 1 and
                // shifts by 5; the 2-bit and 4-bit cases follow the same order.
                case 1: color = PaletteColor(palette, (row[x / 8] >> (7 - x % 8)) & 1); break;
                case 2: color = PaletteColor(palette, (row[x / 4] >> (6 - (x % 4) * 2)) & 3); break;
                case 4: color = PaletteColor(palette, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF); break;
                case 8: color = PaletteColor(palette, row[x]); break;
                case 24: color = MakeArgb(0xFF, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); break;
                case 16:
                case 32: {
                    uint32_t pixel = h.bitsPerPixel == 16
                                         ? static_cast<uint32_t>(row[x * 2] | (row[x * 2 + 1] << 8))
                                         : static_cast<uint32_t>(row[x * 4]) | (static_cast<uint32_t>(row[x * 4 + 1]) << 8) |
                                               (static_cast<uint32_t>(row[x * 4 + 2]) << 16) |
                                               (static_cast<uint32_t>(row[x * 4 + 3]) << 24);
                    uint32_t a = 0xFF;
                    if (alphaMask) a = alpha.Extract(pixel);
                    else if (h.bitsPerPixel == 32 && !h.hasMasks) {
                        // Stored as found, because whether the byte is alpha at all is known only
                        // after the last pixel.
                        a = pixel >> 24;
                        if (a != 0) fourthByteAlpha = true;
                    }
                    color = MakeArgb(a, red.Extract(pixel), green.Extract(pixel), blue.Extract(pixel));
                    break;
                }
            }
            image.SetPixel(x, y, color);
        }
    }
    image.hasAlpha = alphaMask || fourthByteAlpha;
    // No pixel used the fourth byte, so the zeros written as alpha are replaced by 255; otherwise
    // the whole picture would be transparent.
    if (h.bitsPerPixel == 32 && !h.hasMasks && !fourthByteAlpha)
        for (size_t i = 3; i < image.bgra.size(); i += 4) image.bgra[i] = 0xFF;
    return true;
}

// Unpacks RLE8 or RLE4 into palette indices first and colours them at the end. It reports no
// failure: data that stops early ends the loop, and the pixels not reached keep index 0.
void DecodeRle(const Reader& in, const Header& h, uint64_t dataOffset, const std::vector<Argb>& palette, Image& image) {
    const uint32_t width = image.width, height = image.height;
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height, 0);
    const bool four = h.compression == kRle4;
    uint64_t pos = dataOffset;
    const uint64_t end = in.Size();
    uint64_t x = 0, y = 0;  // y counts rows from the bottom
    auto put = [&](uint32_t index) {
        // Drops pixels outside the picture but still advances x, so runs and deltas that leave the
        // picture cannot write past indices.
        if (x < width && y < height) indices[static_cast<size_t>(height - 1 - y) * width + x] = static_cast<uint8_t>(index);
        ++x;
    };
    while (pos + 2 <= end && y < height) {
        uint8_t count = in.U8(pos), value = in.U8(pos + 1);
        pos += 2;
        if (count > 0) {
            // Stopping at the right edge loses nothing, since the run's two bytes are already
            // consumed. In RLE4 the two halves of value alternate: count 5 with 0x12 gives 1, 2,
            // 1, 2, 1.
            for (uint32_t i = 0; i < count && x < width; ++i)
                put(four ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            // A delta moves right and up by the next two bytes, relative to the current position;
            // the pixels passed over are not touched.
            if (pos + 2 > end) break;
            x += in.U8(pos);
            y += in.U8(pos + 1);
            pos += 2;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            // In RLE4 two pixels share a byte: a run of 5 takes 3 bytes, padded to 4.
            uint64_t bytes = four ? (value + 1u) / 2u : value;
            uint64_t padded = (bytes + 1) & ~uint64_t{1};
            if (pos + bytes > end) break;
            // Unlike the repeated run above, this one goes through all its pixels even beyond the
            // edge, leaving put to discard them.
            for (uint32_t i = 0; i < value; ++i) {
                uint8_t byte = in.U8(pos + (four ? i / 2 : i));
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 0xF) : byte);
            }
            // Tolerates a file that ends without the last padding byte; pos then stops at the end.
            pos += std::min(padded, end - pos);
        }
    }
    // Palette colours as stored bytes (blue, green, red, alpha), all 256 indices.
    uint8_t colors[256][4];
    // An index is any byte value while the palette may be shorter, so the table is filled to 256
    // and needs no check per pixel.
    for (uint32_t i = 0; i < 256; ++i) {
        Argb c = PaletteColor(palette, i);
        colors[i][0] = static_cast<uint8_t>(c);
        colors[i][1] = static_cast<uint8_t>(c >> 8);
        colors[i][2] = static_cast<uint8_t>(c >> 16);
        colors[i][3] = static_cast<uint8_t>(c >> 24);
    }
    uint8_t* out = image.bgra.data();
    for (size_t i = 0; i < indices.size(); ++i) std::memcpy(out + i * 4, colors[indices[i]], 4);
}

}  // namespace

std::optional<Image> DecodeBmp(std::span<const uint8_t> bytes, std::string* error) {
    Reader in(bytes);
    Header h;
    if (!ReadHeader(in, h, error) || !CheckFormat(h, error)) return std::nullopt;
    std::vector<Argb> palette;
    if (!ReadPalette(in, h, palette, error)) return std::nullopt;
    uint64_t paletteEnd = h.paletteOffset + static_cast<uint64_t>(palette.size()) * h.paletteEntrySize;
    // ReadHeader has already made sure that the file reaches past this field at offset 10.
    uint64_t dataOffset = in.U32(10);
    // An offset of 0 is taken as pixels directly behind the palette: with a 40-byte header and 256
    // four-byte entries that is 14 + 40 + 1024 = 1078.
    if (dataOffset == 0) dataOffset = paletteEnd;
    // The pixels cannot begin before the end of the smallest header, at byte 26. An offset equal
    // to the file size passes here; DecodeRows then fails for lack of data, while DecodeRle leaves
    // all indices at 0.
    if (dataOffset < kFileHeaderSize + 12 || dataOffset > in.Size()) {
        Fail(error, "pixel data offset outside the file");
        return std::nullopt;
    }
    uint32_t height = static_cast<uint32_t>(h.height < 0 ? -h.height : h.height);
    Image image = MakeImage(static_cast<uint32_t>(h.width), height);
    if (h.compression == kRle8 || h.compression == kRle4) {
        DecodeRle(in, h, dataOffset, palette, image);
        return image;
    }
    if (!DecodeRows(in, h, dataOffset, palette, image, error)) return std::nullopt;
    return image;
}
