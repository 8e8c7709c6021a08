/*
 * Feeds the decoder files built in memory and checks three things: one small picture comes out
 * right from many header, depth and compression variants, broken files are refused with a fitting
 * reason, and damaged input gives either a refusal or an image whose buffer fits its size. Two
 * tables pair a file with what to expect, and one loop per table runs them. Colours are Argb
 * values and y counts from the top, whatever the row order in the file.
 */
#include "platform/render/bmp_decoder.h"
#include "tests/platform/render/bmp_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>

namespace {

// Only a view, so the string must outlive its use. A temporary built inside the DecodeBmp call
// lasts until the end of that statement, which is enough as long as the decoded image keeps no
// pointer into the file.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A 3 x 2 picture: red, green, blue on the top row; white, black, grey below.
Argb Sample(int x, int y) {
    static const Argb colors[2][3] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {0xFFFFFFFF, 0xFF000000, 0xFF808080}};
    return colors[y][x];
}

// Clears the top byte. At 32 bits per pixel that byte is stored too, and the case without alpha
// relies on it being zero throughout.
uint32_t Rgb(Argb c) { return c & 0xFFFFFF; }

struct GoodCase {
    const char* name;
    BmpSpec spec;
    std::function<Argb(int, int)> expected;  // y from the top
    bool hasAlpha = false;
};

// A negative height marks rows stored top first, and the caller has to pack the pixels in that
// same order.
BmpSpec Spec(uint32_t headerSize, int width, int height, uint16_t bits, std::string pixels) {
    BmpSpec s;
    s.headerSize = headerSize;
    s.width = width;
    s.height = height;
    s.bitsPerPixel = bits;
    s.pixels = std::move(pixels);
    return s;
}

std::vector<GoodCase> GoodCases() {
    std::vector<GoodCase> cases;
    auto bgr = [](int x, int y) { return Rgb(Sample(x, y)); };
    cases.push_back({"24-bit bottom-up with row padding", Spec(40, 3, 2, 24, PackRows(3, 2, 24, false, bgr)), Sample});
    cases.push_back({"24-bit top-down", Spec(40, 3, -2, 24, PackRows(3, 2, 24, true, bgr)), Sample});
    cases.push_back({"24-bit with a V4 header", Spec(108, 3, 2, 24, PackRows(3, 2, 24, false, bgr)), Sample});
    cases.push_back({"24-bit with an OS/2 1.x header", Spec(12, 3, 2, 24, PackRows(3, 2, 24, false, bgr)), Sample});
    {
        // 32 bits, fourth byte all zero: opaque.
        cases.push_back({"32-bit without alpha", Spec(40, 3, 2, 32, PackRows(3, 2, 32, false, bgr)), Sample});
    }
    {
        // Alpha is 0, 100 and 200 across the row. Column 0 must stay fully transparent here,
        // although a fourth byte that is zero in the whole picture means opaque in the case above.
        auto withAlpha = [](int x, int y) { return Rgb(Sample(x, y)) | (static_cast<uint32_t>(x * 100) << 24); };
        cases.push_back({"32-bit with alpha in the fourth byte", Spec(40, 3, 2, 32, PackRows(3, 2, 32, false, withAlpha)),
                         [](int x, int y) { return (Sample(x, y) & 0xFFFFFF) | (static_cast<uint32_t>(x * 100) << 24); },
                         true});
    }
    {
        BmpSpec s = Spec(124, 3, 2, 32, PackRows(3, 2, 32, false, [](int x, int y) {
            Argb c = Sample(x, y);  // stored as R G B A from the low byte up
            // Red and blue trade places compared with the usual order, so the colours come out
            // right only if the masks are followed.
            return ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16) | (x == 1 ? 0x40000000u : 0xFF000000u);
        }));
        s.compression = 3;
        s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
        cases.push_back({"32-bit bit fields with an alpha mask (V5 header)", s,
                         [](int x, int y) { return (Sample(x, y) & 0xFFFFFF) | (x == 1 ? 0x40000000u : 0xFF000000u); }, true});
    }
    {
        auto to555 = [](int x, int y) {
            Argb c = Sample(x, y);
            // Keeps the top five bits of each channel: red begins at bit 16, so its top five begin
            // at bit 19, green's at 11 and blue's at 3.
            return (((c >> 19) & 31) << 10) | (((c >> 11) & 31) << 5) | ((c >> 3) & 31);
        };
        cases.push_back({"16-bit 5-5-5", Spec(40, 3, 2, 16, PackRows(3, 2, 16, false, to555)), [](int x, int y) {
                             Argb c = Sample(x, y);
                             return c == 0xFF808080 ? 0xFF848484 : c;  // 0x80 keeps 5 bits: 16 -> 132
                         }});
    }
    {
        auto to565 = [](int x, int y) {
            Argb c = Sample(x, y);
            return (((c >> 19) & 31) << 11) | (((c >> 10) & 63) << 5) | ((c >> 3) & 31);
        };
        BmpSpec s = Spec(40, 3, 2, 16, PackRows(3, 2, 16, false, to565));
        s.compression = 3;
        s.masks = {0xF800, 0x07E0, 0x001F};
        cases.push_back({"16-bit 5-6-5 bit fields after a 40-byte header", s, [](int x, int y) {
                             Argb c = Sample(x, y);
                             // Green has six bits here, so 0x80 is stored as 32 and widens to 130
                             // (0x82), while red and blue store 16 and widen to 132 (0x84).
                             return c == 0xFF808080 ? 0xFF848284 : c;
                         }});
    }
    // Listed in the order of Sample, row by row, so index y * 3 + x picks the matching colour: (1,
    // 1) gives 4, black.
    std::vector<uint32_t> palette{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    auto index = [](int x, int y) { return static_cast<uint32_t>(y * 3 + x); };
    {
        BmpSpec s = Spec(40, 3, 2, 8, PackRows(3, 2, 8, false, index));
        s.palette = palette;
        s.colorsUsed = 6;
        cases.push_back({"8-bit palette", s, Sample});
    }
    {
        BmpSpec s = Spec(40, 3, 2, 4, PackRows(3, 2, 4, false, index));
        s.palette = palette;
        s.colorsUsed = 6;
        cases.push_back({"4-bit palette", s, Sample});
    }
    {
        // Two bits reach only four entries, too few for six colours, so both rows use indexes 0 to
        // 2 and expect the top row of Sample.
        BmpSpec s = Spec(40, 3, 2, 2, PackRows(3, 2, 2, false, [](int x, int) { return static_cast<uint32_t>(x); }));
        s.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        cases.push_back({"2-bit palette", s, [](int x, int) { return Sample(x, 0); }});
    }
    {
        BmpSpec s = Spec(40, 9, 2, 1, PackRows(9, 2, 1, false, [](int x, int y) { return static_cast<uint32_t>((x + y) % 2); }));
        s.palette = {0x000000, 0xFFFFFF};
        cases.push_back({"1-bit palette across a byte boundary", s,
                         [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; }});
    }
    {
        BmpSpec s = Spec(12, 3, 2, 8, PackRows(3, 2, 8, false, index));
        s.palette = palette;
        // The 12-byte header has no colours-used field, so at 8 bits the table has to be complete;
        // the entries added here are black.
        s.palette.resize(256);
        cases.push_back({"8-bit OS/2 1.x with three-byte palette entries", s, Sample});
    }
    {
        BmpSpec s = Spec(64, 3, 2, 8, PackRows(3, 2, 8, false, index));
        s.palette = palette;
        s.colorsUsed = 6;
        cases.push_back({"8-bit OS/2 2.x header", s, Sample});
    }
    {
        // Index 7 lies past a palette of 6 colours: black.
        BmpSpec s = Spec(40, 3, 2, 8, PackRows(3, 2, 8, false, [](int x, int y) { return x == 2 && y == 1 ? 7u : static_cast<uint32_t>(y * 3 + x); }));
        s.palette = palette;
        s.colorsUsed = 6;
        cases.push_back({"8-bit index past the palette", s, [](int x, int y) { return x == 2 && y == 1 ? 0xFF000000u : Sample(x, y); }});
    }
    {
        // RLE8, 4 x 3 (bottom row first): a run, an absolute run, end of line, a delta,
        // end of bitmap. Unset pixels take colour 0.
        std::string rle;
        rle += std::string("\x02\x01", 2);             // two of colour 1
        // The third index falls at x 4 in a row four wide and is dropped, not wrapped to the next
        // row. It and the pad byte must still be consumed, or the end of line would be read from
        // the wrong place.
        rle += std::string("\x00\x03\x02\x03\x02\x00", 6);  // absolute 2,3,2 padded (but only 2 fit)
        rle += std::string("\x00\x00", 2);             // end of line
        rle += std::string("\x00\x02\x01\x01", 4);     // delta: right 1, up 1 (to row 2, x 1)
        rle += std::string("\x03\x04", 2);             // three of colour 4 from x 1
        rle += std::string("\x00\x01", 2);             // end of bitmap
        BmpSpec s = Spec(40, 4, 3, 8, rle);
        s.compression = 1;
        s.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        s.colorsUsed = 5;
        cases.push_back({"RLE8 with runs, absolute runs, end of line and delta", s, [](int x, int y) -> Argb {
                             static const Argb rows[3][4] = {
                                 {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},  // top: row 2
                                 {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000},  // row 1 skipped
                                 {0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF},  // bottom: row 0
                             };
                             return rows[y][x];
                         }});
    }
    {
        // RLE4, 5 x 1: a run alternating colours 1 and 2, then an absolute run 3, 4.
        std::string rle = std::string("\x03\x12", 2) + std::string("\x00\x03\x34\x10", 4) + std::string("\x00\x01", 2);
        BmpSpec s = Spec(40, 5, 1, 4, rle);
        s.compression = 2;
        s.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        s.colorsUsed = 5;
        cases.push_back({"RLE4 runs of alternating colours and an absolute run", s, [](int x, int) -> Argb {
                             // The run byte 0x12 alternates its halves: 1, 2, 1. The absolute run
                             // holds 3, 4, 1, but the row has room for two more pixels, so the
                             // last 1 is dropped.
                             static const Argb row[5] = {0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF};
                             return row[x];
                         }});
    }
    {
        BmpSpec s = Spec(40, 3, 2, 24, PackRows(3, 2, 24, false, bgr));
        s.zeroPixelOffset = true;  // rows follow the headers
        cases.push_back({"pixel offset 0", s, Sample});
    }
    return cases;
}

TEST(BmpDecoder, DecodesEveryVariantToTheSamePicture) {
    for (const auto& c : GoodCases()) {
        SCOPED_TRACE(c.name);
        std::string file = BuildBmp(c.spec);
        std::string error;
        auto image = DecodeBmp(Bytes(file), &error);
        ASSERT_TRUE(image.has_value()) << error;
        int height = c.spec.height < 0 ? -c.spec.height : c.spec.height;
        ASSERT_EQ(image->width, static_cast<uint32_t>(c.spec.width));
        ASSERT_EQ(image->height, static_cast<uint32_t>(height));
        EXPECT_EQ(image->hasAlpha, c.hasAlpha);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < c.spec.width; ++x)
                EXPECT_EQ(image->Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)), c.expected(x, y))
                    << "pixel " << x << "," << y;
    }
}

struct BadCase {
    const char* name;
    std::string file;
    const char* reason;  // part of the error text
};

std::vector<BadCase> BadCases() {
    std::vector<BadCase> cases;
    auto rows = PackRows(3, 2, 24, false, [](int, int) { return 0u; });
    std::string good = BuildBmp(Spec(40, 3, 2, 24, rows));
    cases.push_back({"empty", "", "too short"});
    cases.push_back({"not BM", "BA" + good.substr(2), "not a bitmap"});
    cases.push_back({"header cut short", good.substr(0, 30), "runs past the file"});
    cases.push_back({"header size 200", BuildBmp(Spec(200, 3, 2, 24, rows)), "unsupported bitmap header"});
    cases.push_back({"header size 8", BuildBmp(Spec(8, 3, 2, 24, rows)), "unsupported bitmap header"});
    cases.push_back({"width 0", BuildBmp(Spec(40, 0, 2, 24, rows)), "no pixels"});
    cases.push_back({"negative width", BuildBmp(Spec(40, -3, 2, 24, rows)), "no pixels"});
    cases.push_back({"height 0", BuildBmp(Spec(40, 3, 0, 24, rows)), "no pixels"});
    // The rows supplied are far too short for these sizes, yet the expected reason is the size, so
    // it has to be checked before the data length.
    cases.push_back({"huge width", BuildBmp(Spec(40, 100000, 1, 24, rows)), "too large"});
    cases.push_back({"huge area", BuildBmp(Spec(40, 16000, 16000, 24, rows)), "too large"});
    // INT32_MIN has no positive counterpart in 32 bits, so the height can't simply be negated to
    // find out how tall the picture is.
    cases.push_back({"most negative height", BuildBmp(Spec(40, 3, INT32_MIN, 24, rows)), "too large"});
    cases.push_back({"64 bits per pixel", BuildBmp(Spec(40, 3, 2, 64, rows)), "bits per pixel"});
    cases.push_back({"3 bits per pixel", BuildBmp(Spec(40, 3, 2, 3, rows)), "bits per pixel"});
    // The missing byte is row padding, since 9 bytes of colour fill a 12-byte row, and the file is
    // still refused.
    cases.push_back({"truncated pixel data", good.substr(0, good.size() - 1), "past the file"});
    {
        BmpSpec s = Spec(40, 3, 2, 24, rows);
        s.compression = 4;
        cases.push_back({"embedded JPEG", BuildBmp(s), "JPEG or PNG"});
        s.compression = 9;
        cases.push_back({"unknown compression", BuildBmp(s), "unknown bitmap compression"});
        s.compression = 1;
        cases.push_back({"RLE8 at 24 bits", BuildBmp(s), "RLE8 needs 8 bits"});
    }
    {
        BmpSpec s = Spec(40, 3, -2, 8, "\x00\x01");
        s.compression = 1;
        s.palette = {0};
        s.colorsUsed = 1;
        cases.push_back({"top-down RLE", BuildBmp(s), "top-down"});
    }
    {
        BmpSpec s = Spec(40, 3, 2, 8, PackRows(3, 2, 8, false, [](int, int) { return 0u; }));
        s.colorsUsed = 256;  // no palette written: it would run past the file
        std::string file = BuildBmp(s);
        // 256 entries of 4 bytes need 1024 bytes after 54 bytes of headers; the cut leaves 100 at
        // most.
        cases.push_back({"palette past the end of the file", file.substr(0, 54 + 100), "palette runs past"});
    }
    {
        BmpSpec s = Spec(40, 3, 2, 24, rows);
        s.pixelOffsetAdjust = 1000;
        cases.push_back({"pixel offset beyond the file", BuildBmp(s), "offset outside"});
    }
    {
        BmpSpec s = Spec(64, 3, 2, 24, rows);
        // Compression 3 means Huffman under a 64-byte header but bit fields under a 40-byte one,
        // so the number has to be read together with the header size.
        s.compression = 3;
        cases.push_back({"OS/2 Huffman", BuildBmp(s), "Huffman"});
    }
    {
        BmpSpec s = Spec(40, 3, 2, 32, PackRows(3, 2, 32, false, [](int, int) { return 0u; }));
        s.compression = 3;  // masks announced but the file ends first
        std::string file = BuildBmp(s);
        // Two bytes are left after the 54 bytes of headers, where three masks of 4 bytes are due.
        cases.push_back({"bit masks past the file", file.substr(0, 56), "bit masks run past"});
    }
    return cases;
}

TEST(BmpDecoder, RefusesBrokenFilesWithAReason) {
    for (const auto& c : BadCases()) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto image = DecodeBmp(Bytes(c.file), &error);
        EXPECT_FALSE(image.has_value());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(BmpDecoder, RleThatRunsOutOrOverflowsStaysInsideThePicture) {
    // Runs longer than the row, deltas far past the picture, and data that ends in the
    // middle of an absolute run: the picture is kept as far as it was given.
    std::string rle = std::string("\xFF\x01", 2) + std::string("\x00\x02\xFF\xFF", 4) + std::string("\x00\x02\x01", 3);
    // The run asks for 255 pixels in a row of two, the first delta jumps 255 right and 255 up, and
    // the last three bytes are a delta without its second operand.
    BmpSpec s = Spec(40, 2, 2, 8, rle);
    s.compression = 1;
    s.palette = {0x000000, 0xFF0000};
    s.colorsUsed = 2;
    auto image = DecodeBmp(Bytes(BuildBmp(s)));
    ASSERT_TRUE(image.has_value());
    // Row y = 1 is the bottom row, filled by the first run. The row above must keep colour 0, so
    // the other 253 pixels may not spill into it.
    EXPECT_EQ(image->Pixel(0, 1), 0xFFFF0000u);
    EXPECT_EQ(image->Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(image->Pixel(0, 0), 0xFF000000u);

    std::string cut = std::string("\x00\x08\x01\x01", 4);  // absolute run of 8 with 2 bytes
    BmpSpec t = Spec(40, 8, 1, 8, cut);
    t.compression = 1;
    t.palette = {0x000000, 0xFF0000};
    t.colorsUsed = 2;
    auto partial = DecodeBmp(Bytes(BuildBmp(t)));
    ASSERT_TRUE(partial.has_value());
    // The two bytes present name colour 1, yet pixel 0 is expected to hold colour 0: an absolute
    // run that is cut short leaves it unset.
    EXPECT_EQ(partial->Pixel(0, 0), 0xFF000000u);
}

TEST(BmpDecoder, SurvivesEveryTruncationAndSingleByteDamage) {
    BmpSpec s = Spec(40, 5, 3, 8, PackRows(5, 3, 8, false, [](int x, int y) { return static_cast<uint32_t>(x + y); }));
    s.palette = {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777};
    s.colorsUsed = 8;
    std::string file = BuildBmp(s);
    // Goes from the empty file to the whole one. The results are dropped, because a given length
    // may be refused or accepted; a crash is what would fail here.
    for (size_t length = 0; length <= file.size(); ++length) (void)DecodeBmp(Bytes(file.substr(0, length)));
    // Puts the extremes of signed and unsigned bytes at each position, in headers, palette and
    // rows alike. 0x80 or 0xFF in the top byte of the height makes it negative.
    for (size_t at = 0; at < file.size(); ++at)
        for (int value : {0x00, 0x7F, 0x80, 0xFF}) {
            std::string damaged = file;
            damaged[at] = static_cast<char>(value);
            auto image = DecodeBmp(Bytes(damaged));
            if (image) {
                // Damage may change the size and still leave a readable file, so the buffer is
                // measured against the width and height the decoder itself reports.
                EXPECT_EQ(image->bgra.size(), static_cast<size_t>(image->width) * image->height * 4);
            }
        }
}

}  // namespace
