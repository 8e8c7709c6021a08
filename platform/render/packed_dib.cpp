/*
 * Checks a bitmap file's bytes and splits them into header, colour table and pixel rows, then can
 * put them together again as a plain bitmap file for DecodeBmp to turn into a 32-bit picture.
 * LoadBmpFile reads the file and hands its bytes to ParseBmpFile, which sizes each part with the
 * Dib helper functions. The same helpers serve ConvertDibTo32, so both directions agree on the
 * number of colours. Parsing returns the text of a failure, and only LoadBmpFile shows it.
 */
#include "platform/render/packed_dib.h"

#include "platform/render/bmp_decoder.h"
#include "platform/system/files.h"
#include "platform/system/messages.h"

#include <cstring>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
// At 4 bytes an entry this makes 65532 bytes, the largest whole table whose byte size still fits
// in 16 bits.
constexpr uint32_t kMaxColourEntries = 16383;

constexpr char kErrorOpening[] = "Error opening file";
constexpr char kErrorReading[] = "Error reading file";
constexpr char kNotBmp[] = "Not a recognised BMP format file";
constexpr char kNoMemory[] = "Failed to allocate memory for DIB";
constexpr char kOs2[] = "OS/2 style BMPs Not Supported";

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 as a
// signed int would reach the sign bit.
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads 40 bytes from p without a length check, so the caller must have made sure they are there.
// Going field by field keeps the result independent of the host's byte order, alignment and struct
// padding.
DibInfoHeader ReadInfoHeader(const uint8_t* p) {
    DibInfoHeader h;
    h.size = U32(p);
    h.width = static_cast<int32_t>(U32(p + 4));
    h.height = static_cast<int32_t>(U32(p + 8));
    h.planes = U16(p + 12);
    h.bitsPerPixel = U16(p + 14);
    h.compression = U32(p + 16);
    h.imageSize = U32(p + 20);
    h.xResolution = static_cast<int32_t>(U32(p + 24));
    h.yResolution = static_cast<int32_t>(U32(p + 28));
    h.coloursUsed = U32(p + 32);
    h.coloursImportant = U32(p + 36);
    return h;
}

std::optional<PackedDib> Refuse(std::string& message, const char* text) {
    message = text;
    return std::nullopt;
}

}  // namespace

uint16_t DibColourCount(const DibInfoHeader& header) {
    // The cast keeps the low 16 bits, so 65536 would come out as 0. ParseBmpFile refuses counts
    // above 16383 before it asks for the palette size.
    if (header.coloursUsed != 0) return static_cast<uint16_t>(header.coloursUsed);
    switch (header.bitsPerPixel) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

uint32_t DibPaletteSize(const DibInfoHeader& header) { return uint32_t{DibColourCount(header)} * 4; }

// Works in 64 bits so that a large width cannot overflow, and takes a negative width as 0. Three
// pixels at 24 bits are 72 bits: (72 + 31) / 32 gives 3 words, so 12 bytes.
uint64_t DibRowBytes(const DibInfoHeader& header) {
    uint64_t bits = uint64_t{header.planes} * static_cast<uint64_t>(header.width < 0 ? 0 : header.width) *
                    header.bitsPerPixel;
    return (bits + 31) / 32 * 4;
}

std::optional<PackedDib> ParseBmpFile(std::span<const uint8_t> bytes, std::string& message) {
    if (bytes.size() < kFileHeaderSize) return Refuse(message, kErrorReading);
    const uint8_t* file = bytes.data();
    // The signature and the two reserved words lie within the first 14 bytes, so a short file of
    // another kind is reported as not a BMP and not as a read error.
    if (file[0] != 'B' || file[1] != 'M' || U16(file + 6) != 0 || U16(file + 8) != 0) return Refuse(message, kNotBmp);
    if (bytes.size() < kFileHeaderSize + kInfoHeaderSize) return Refuse(message, kErrorReading);
    PackedDib dib;
    dib.header = ReadInfoHeader(file + kFileHeaderSize);
    const DibInfoHeader& h = dib.header;
    if (h.size != kInfoHeaderSize) return Refuse(message, kOs2);
    // What the block could not hold safely: top-down rows, a colour table whose size does
    // not fit its 16-bit count, and sizes past the image limits.
    if (h.width <= 0 || h.height <= 0 || h.coloursUsed > kMaxColourEntries) return Refuse(message, kNotBmp);
    if (!ImageSizeAllowed(static_cast<uint64_t>(h.width), static_cast<uint64_t>(h.height)) || h.planes != 1 ||
        h.bitsPerPixel > 32)
        return Refuse(message, kNoMemory);

    size_t at = kFileHeaderSize + kInfoHeaderSize;
    const uint32_t paletteSize = DibPaletteSize(h);
    // The subtraction cannot wrap: the size was checked above to be at least the 54 bytes of both
    // headers.
    if (bytes.size() - at < paletteSize) return Refuse(message, kErrorReading);
    dib.colourTable.assign(file + at, file + at + paletteSize);
    at += paletteSize;

    const uint32_t pixelOffset = U32(file + 10);
    // A zero offset means the rows follow the colour table directly; otherwise the file's own
    // offset decides.
    if (pixelOffset != 0) at = pixelOffset;
    // Sized as uncompressed rows whatever the compression field says. With one plane, at most 32
    // bits a pixel and positive 32-bit dimensions, the product fits in 64 bits.
    const uint64_t rowsSize = DibRowBytes(h) * static_cast<uint64_t>(h.height);
    // The offset comes from the file, so it is compared with the size first; otherwise the
    // subtraction could wrap to a huge value and let the second test pass.
    if (at > bytes.size() || bytes.size() - at < rowsSize) return Refuse(message, kErrorReading);
    dib.rows.assign(file + at, file + at + rowsSize);
    return dib;
}

std::optional<PackedDib> LoadBmpFile(const std::string& path) {
    // The largest file worth reading: headers, a full colour table and the largest picture.
    constexpr size_t kMaxFileBytes = kFileHeaderSize + kInfoHeaderSize + kMaxColourEntries * 4 + kMaxImagePixels * 4 + 4096;
    std::string contents;
    std::string message;
    std::optional<PackedDib> dib;
    // Opening is tried separately so that a file that cannot be opened gets a different message
    // from one that fails while being read.
    if (!FileOpens(path)) {
        message = kErrorOpening;
    } else if (!ReadWholeFile(path, contents, kMaxFileBytes)) {
        message = kErrorReading;
    } else {
        dib = ParseBmpFile(std::span(reinterpret_cast<const uint8_t*>(contents.data()), contents.size()), message);
    }
    if (!dib) ShowMessageBox(message, path);
    return dib;
}

std::optional<Image> ConvertDibTo32(const PackedDib& dib) {
    // The block as a bitmap file for the decoder, rows marked uncompressed.
    const uint32_t offset = static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize + dib.colourTable.size());
    std::vector<uint8_t> file;
    file.reserve(offset + dib.rows.size());
    file.push_back('B');
    file.push_back('M');
    PutU32(file, static_cast<uint32_t>(offset + dib.rows.size()));
    PutU32(file, 0);
    PutU32(file, offset);
    const DibInfoHeader& h = dib.header;
    PutU32(file, kInfoHeaderSize);
    PutU32(file, static_cast<uint32_t>(h.width));
    PutU32(file, static_cast<uint32_t>(h.height));
    PutU16(file, 1);
    PutU16(file, h.bitsPerPixel);
    PutU32(file, 0);
    PutU32(file, static_cast<uint32_t>(dib.rows.size()));
    PutU32(file, 0);
    PutU32(file, 0);
    // The count is written out even where the header had 0, so an 8-bit picture states 256 and
    // matches the table that ParseBmpFile stored.
    PutU32(file, DibColourCount(h));
    PutU32(file, 0);
    file.insert(file.end(), dib.colourTable.begin(), dib.colourTable.end());
    file.insert(file.end(), dib.rows.begin(), dib.rows.end());
    return DecodeBmp(file);
}
