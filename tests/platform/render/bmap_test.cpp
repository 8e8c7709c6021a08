/*
 * Checks BMP reading and the drawing operations of bmap. One group builds BMP bytes, damages some
 * of them and compares the parser's sizes and messages; the other loads files through a temporary
 * folder or fills images directly, runs one operation and reads pixels back. Pixels are compared
 * as blue, green, red, alpha, with row 0 at the bottom. Tests that look at messages swap the
 * current message sink while they run.
 */
#include "platform/render/bmap.h"
#include "platform/render/packed_dib.h"
#include "platform/system/messages.h"
#include "tests/platform/render/bmp_writer.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Puts the previous sink back on destruction, even when an ASSERT leaves the test early. The sink
// member has to stay above previous: members are initialised in order of declaration, and the
// second initialiser hands out its address.
struct CaptureMessages {
    CapturingMessageSink sink;
    MessageSink* previous = SetMessageSink(&sink);
    ~CaptureMessages() { SetMessageSink(previous); }
};

using Bgra = std::array<int, 4>;

// Gives the bytes in memory order. A null address becomes -1 in all four places, which no byte can
// hold, so a pixel outside the image fails the comparison instead of crashing the run.
Bgra PixelOf(const bmap& image, int column, int row) {
    const uint8_t* p = image.PixelAt(column, row);
    return p ? Bgra{p[0], p[1], p[2], p[3]} : Bgra{-1, -1, -1, -1};
}

// An image of the given size (top row first when assigned) filled with one colour.
bmap Filled(int width, int height, Argb colour) {
    bmap image;
    image.Assign(MakeImage(static_cast<uint32_t>(width), static_cast<uint32_t>(height), colour));
    return image;
}

// Takes the same byte order as PixelOf. A failed ASSERT returns from this helper alone, so the
// calling test carries on.
void SetPixel(bmap& image, int column, int row, Bgra value) {
    uint8_t* p = image.PixelAt(column, row);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value[static_cast<size_t>(i)]);
}

// A 3 x 2 picture: top row red, green, blue; bottom row white, black, (10, 20, 30).
std::string Bmp24() {
    BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.bitsPerPixel = 24;
    spec.pixels = PackRows(3, 2, 24, false, [](int x, int y) -> uint32_t {
        static const uint32_t top[] = {0xFF0000, 0x00FF00, 0x0000FF};
        static const uint32_t bottom[] = {0xFFFFFF, 0x000000, 0x0A141E};
        return y == 0 ? top[x] : bottom[x];
    });
    return BuildBmp(spec);
}

TEST(PackedDib, SizesFollowTheHeader) {
    struct Case {
        uint16_t bits;
        uint32_t used;
        int32_t width;
        uint16_t colours;
        uint64_t rowBytes;
    };
    // Rows are rounded up to 32-bit units: 33 pixels of 1 bit take 8 bytes, and 3 pixels of 24
    // bits are 72 bits, so 12 bytes. A colours-used value of 0 means the full table at 1, 4 and 8
    // bits and no table at the other depths listed. 70000 - 65536 leaves 4464.
    const Case cases[] = {
        {1, 0, 1, 2, 4},     {1, 0, 33, 2, 8},   {4, 0, 9, 16, 8},     {8, 0, 5, 256, 8},
        {8, 12, 3, 12, 4},   {24, 0, 3, 0, 12},  {24, 5, 1, 5, 4},     {32, 0, 7, 0, 28},
        {16, 0, 3, 0, 8},    {2, 0, 16, 0, 4},   {8, 70000, 1, 4464, 4},  // 70000 taken as 16 bits
    };
    for (const Case& c : cases) {
        DibInfoHeader header;
        header.bitsPerPixel = c.bits;
        header.coloursUsed = c.used;
        header.width = c.width;
        EXPECT_EQ(DibColourCount(header), c.colours) << c.bits << " bits, " << c.used << " used";
        EXPECT_EQ(DibPaletteSize(header), uint32_t{c.colours} * 4);
        EXPECT_EQ(DibRowBytes(header), c.rowBytes) << c.bits << " bits, width " << c.width;
    }
}

TEST(PackedDib, DamagedFilesGiveTheirMessages) {
    const std::string good = Bmp24();
    // Overwrites bytes in a copy without changing its length, so everything behind them stays
    // where it was.
    auto with = [&](size_t at, std::string bytes) {
        std::string file = good;
        file.replace(at, bytes.size(), bytes);
        return file;
    };
    BmpSpec os2;
    os2.headerSize = 12;
    os2.pixels = std::string(4 * 16, '\0');
    BmpSpec topDown;
    topDown.height = -1;
    topDown.pixels = std::string(4, '\0');
    // 16384 entries of 4 bytes take 65536 bytes, one more than a 16-bit size can express.
    BmpSpec bigTable;
    bigTable.bitsPerPixel = 8;
    bigTable.colorsUsed = 16384;
    bigTable.pixels = std::string(4, '\0');
    // No rows are supplied, yet the expected message is about allocation: the size has to be
    // judged before the pixel bytes are looked for.
    BmpSpec huge;
    huge.width = 1 << 20;
    huge.height = 1 << 20;
    std::string offsetPastEnd = good;
    // Byte 10 is the low byte of the pixel offset. It becomes 240, while 54 bytes of headers and
    // two 12-byte rows make 78.
    offsetPastEnd[10] = static_cast<char>(0xF0);

    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"starts with BA", with(0, "BA"), "Not a recognised BMP format file"},
        {"reserved word set", with(6, "\x01"), "Not a recognised BMP format file"},
        {"12-byte header", BuildBmp(os2), "OS/2 style BMPs Not Supported"},
        {"truncated pixel area", good.substr(0, good.size() - 1), "Error reading file"},
        {"short file header", good.substr(0, 10), "Error reading file"},
        {"short info header", good.substr(0, 30), "Error reading file"},
        {"pixel offset past the end", offsetPastEnd, "Error reading file"},
        {"top-down", BuildBmp(topDown), "Not a recognised BMP format file"},
        {"colour table too large", BuildBmp(bigTable), "Not a recognised BMP format file"},
        {"picture too large", BuildBmp(huge), "Failed to allocate memory for DIB"},
    };
    for (const Case& c : cases) {
        std::string message;
        auto dib = ParseBmpFile(std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), message);
        EXPECT_FALSE(dib.has_value()) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
}

TEST(PackedDib, LoadReportsWithThePathAsCaption) {
    CaptureMessages messages;
    TempFolder folder;
    EXPECT_FALSE(LoadBmpFile(folder.File("missing.bmp")).has_value());
    folder.MakeFolder("adir.bmp");
    EXPECT_FALSE(LoadBmpFile(folder.File("adir.bmp")).has_value());
    const std::string bad = folder.Write("bad.bmp", "BA" + Bmp24().substr(2));
    EXPECT_FALSE(LoadBmpFile(bad).has_value());
    auto list = messages.sink.Messages();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].text, "Error opening file");
    EXPECT_EQ(list[0].title, folder.File("missing.bmp"));
    EXPECT_EQ(list[1].text, "Error opening file");
    EXPECT_EQ(list[2].text, "Not a recognised BMP format file");
    EXPECT_EQ(list[2].title, bad);
}

TEST(Bmap, LoadsBitmapsAtThirtyTwoBitsBottomUp) {
    CaptureMessages messages;
    TempFolder folder;
    bmap image;
    image.Load(folder.Write("a.bmp", Bmp24()));
    ASSERT_EQ(image.Width(), 3);
    ASSERT_EQ(image.Height(), 2);
    // Row 0 is the bottom row.
    EXPECT_EQ(PixelOf(image, 0, 0), (Bgra{255, 255, 255, 255}));
    // The colour (10, 20, 30) is written red first, so it reads 30, 20, 10 in memory.
    EXPECT_EQ(PixelOf(image, 2, 0), (Bgra{30, 20, 10, 255}));
    EXPECT_EQ(PixelOf(image, 0, 1), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(PixelOf(image, 2, 1), (Bgra{255, 0, 0, 255}));

    // 8 bits with a colour table, and rows read as uncompressed whatever the header says.
    BmpSpec indexed;
    indexed.width = 2;
    indexed.height = 1;
    indexed.bitsPerPixel = 8;
    indexed.colorsUsed = 3;
    indexed.compression = 1;
    indexed.palette = {0x000000, 0x102030, 0xFFFF00};
    // The length is given because a plain literal would end at its first zero byte. Indexes 2 and
    // 1 are followed by two bytes of padding; entry 2, 0xFFFF00, reads as blue 0, green 255, red
    // 255.
    indexed.pixels = std::string("\x02\x01\x00\x00", 4);
    image.Load(folder.Write("b.bmp", BuildBmp(indexed)));
    ASSERT_EQ(image.Width(), 2);
    EXPECT_EQ(PixelOf(image, 0, 0), (Bgra{0, 255, 255, 255}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bgra{0x30, 0x20, 0x10, 255}));

    // 1 bit without colours-used: two entries.
    BmpSpec mono;
    mono.width = 3;
    mono.bitsPerPixel = 1;
    mono.palette = {0x000000, 0xFFFFFF};
    // 0xA0 is 1010 0000 in binary and the highest bit is the leftmost pixel, so the three pixels
    // use entries 1, 0, 1.
    mono.pixels = std::string("\xA0\0\0\0", 4);
    image.Load(folder.Write("c.bmp", BuildBmp(mono)));
    ASSERT_EQ(image.Width(), 3);
    EXPECT_EQ(PixelOf(image, 0, 0), (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bgra{0, 0, 0, 255}));
    EXPECT_EQ(messages.sink.Count(), 0u);

    // A failed load keeps the image.
    image.Load(folder.File("none.bmp"));
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(messages.sink.Count(), 1u);
    // A depth no bitmap has: reported, image kept.
    BmpSpec odd;
    odd.bitsPerPixel = 7;
    odd.pixels = std::string(4, '\0');
    image.Load(folder.Write("d.bmp", BuildBmp(odd)));
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(messages.sink.Count(), 2u);
}

TEST(Bmap, AlphaKeyFollowsTheColour) {
    bmap image = Filled(3, 1, 0);
    // Blue 1 is barely above black and must still become opaque: the key is exact black, not a
    // brightness threshold.
    SetPixel(image, 0, 0, {1, 0, 0, 0});
    SetPixel(image, 1, 0, {255, 255, 255, 0});
    SetPixel(image, 2, 0, {0, 0, 0, 200});
    image.MakeAlphaKey();
    EXPECT_EQ(PixelOf(image, 0, 0), (Bgra{1, 0, 0, 255}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(PixelOf(image, 2, 0), (Bgra{0, 0, 0, 0}));
}

TEST(Bmap, ShadowOfOnePixelSpreadsAndFades) {
    // The first pass alone: threshold then one 3 x 3 average.
    bmap image = Filled(41, 41, 0xFF000000);
    SetPixel(image, 20, 20, {255, 255, 255, 255});
    // The centre after the threshold is 128; every pass averages over 9 pixels inside.
    std::vector<int> grid(41 * 41, 0);
    grid[20 * 41 + 20] = 128;
    // Works out the expected blur independently. Each pass writes to a second grid, because
    // averaging in place would mix already blurred neighbours into the sum.
    for (int pass = 0; pass < 10; ++pass) {
        std::vector<int> next(grid.size());
        for (int r = 0; r < 41; ++r)
            for (int c = 0; c < 41; ++c) {
                // n counts the neighbours inside the picture: 9 in the interior, 6 along an edge,
                // 4 in a corner. The integer division drops the fraction at every pass, which is
                // what makes a small shape vanish.
                int sum = 0, n = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc)
                        if (r + dr >= 0 && r + dr < 41 && c + dc >= 0 && c + dc < 41) sum += grid[(r + dr) * 41 + c + dc], ++n;
                next[r * 41 + c] = sum / n;
            }
        grid = next;
    }
    image.MakeShadow();
    for (int r = 0; r < 41; ++r)
        for (int c = 0; c < 41; ++c) {
            int v = grid[r * 41 + c];
            ASSERT_EQ(PixelOf(image, c, r), (Bgra{v, v, v, v})) << c << "," << r;
        }
    // 128 / 9 = 14 after one pass: after ten the single pixel has faded to nothing.
    EXPECT_EQ(PixelOf(image, 20, 20)[0], 0);

    // A large shape keeps its centre at 128 and gets soft edges, alpha equal to grey.
    bmap block = Filled(40, 40, 0xFF000000);
    // Red 9 with alpha 0 counts as part of the shape and the opaque black around it doesn't, so
    // the threshold goes by colour. The block covers 4 to 35, which puts (20, 20) at least 16
    // steps from the outside, beyond the reach of ten one-pixel passes.
    for (int r = 4; r < 36; ++r)
        for (int c = 4; c < 36; ++c) SetPixel(block, c, r, {0, 0, 9, 0});
    block.MakeShadow();
    EXPECT_EQ(PixelOf(block, 20, 20), (Bgra{128, 128, 128, 128}));
    const int edge = PixelOf(block, 4, 20)[0];
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 128);
    EXPECT_GT(PixelOf(block, 1, 20)[0], 0);
    // Four diagonal steps from the block, so within reach of ten passes, but the dropped fractions
    // bring it down to 0.
    EXPECT_EQ(PixelOf(block, 0, 0)[0], 0);
}

TEST(Bmap, BlendUsesOpacityTimesAlpha) {
    struct Case {
        int opacity;
        int sourceAlpha;
        Bgra result;
    };
    // The weight is opacity * alpha / 255 as a whole number: 200 * 100 / 255 = 78, which leaves
    // 177 for the destination. Blue is then (10 * 177 + 78 * 200) / 255 = 68.
    const Case cases[] = {
        {0, 255, {10, 20, 30, 255}},      // unchanged colours, alpha set
        {255, 255, {200, 100, 50, 255}},  // the source exactly
        {255, 0, {10, 20, 30, 255}},
        {128, 255, {(10 * 127 + 128 * 200) / 255, (20 * 127 + 128 * 100) / 255, (30 * 127 + 128 * 50) / 255, 255}},
        {255, 128, {(10 * 127 + 128 * 200) / 255, (20 * 127 + 128 * 100) / 255, (30 * 127 + 128 * 50) / 255, 255}},
        {200, 100, {(10 * 177 + 78 * 200) / 255, (20 * 177 + 78 * 100) / 255, (30 * 177 + 78 * 50) / 255, 255}},
    };
    for (const Case& c : cases) {
        bmap destination = Filled(1, 1, 0);
        // Starts at alpha 7, so the expected 255 must come from the blend, even at weight 0.
        SetPixel(destination, 0, 0, {10, 20, 30, 7});
        bmap source = Filled(1, 1, 0);
        SetPixel(source, 0, 0, {200, 100, 50, c.sourceAlpha});
        source.BlendOnto(destination, 0, 0, c.opacity);
        EXPECT_EQ(PixelOf(destination, 0, 0), c.result) << c.opacity << "/" << c.sourceAlpha;
    }
}

TEST(Bmap, BlendCountsFromTheBottomAndCopyFromTheTop) {
    // A 2 x 2 source whose bottom-left pixel is marked.
    bmap source = Filled(2, 2, 0xFF101010);
    SetPixel(source, 0, 0, {255, 0, 0, 255});
    struct Case {
        int x, y;
        bool blend;
        int column, row;  // where the mark lands (row from the bottom)
    };
    // For a copy, y counts down to the source's top edge, so the marked bottom row lands at 5 - 2
    // - y: y = 2 gives 1 and y = 0 gives 3. For a blend the mark lands at x, y directly.
    const Case cases[] = {
        {1, 2, true, 1, 2},   // bottom-left corner 1 right, 2 up
        {1, 2, false, 1, 5 - 2 - 2},  // top-left corner 1 right, 2 down: bottom row at 1
        {0, 0, false, 0, 3},
        {3, 0, true, 3, 0},
    };
    for (const Case& c : cases) {
        bmap destination = Filled(5, 5, 0xFF000000);
        if (c.blend) source.BlendOnto(destination, c.x, c.y, 255);
        else source.CopyOnto(destination, c.x, c.y);
        EXPECT_EQ(PixelOf(destination, c.column, c.row), (Bgra{255, 0, 0, 255})) << c.x << "," << c.y << " " << c.blend;
    }
    // Parts outside the destination are skipped, at every side.
    const std::pair<int, int> offsets[] = {{-1, -1}, {4, 4}, {-5, 0}, {0, 9}, {-100, -100}};
    for (auto [x, y] : offsets) {
        bmap destination = Filled(5, 5, 0xFF000000);
        source.BlendOnto(destination, x, y, 255);
        source.CopyOnto(destination, x, y);
        EXPECT_EQ(destination.Width(), 5);
    }
    bmap destination = Filled(5, 5, 0xFF000000);
    source.BlendOnto(destination, -1, -1, 255);
    EXPECT_EQ(PixelOf(destination, 0, 0), (Bgra{16, 16, 16, 255}));
    EXPECT_EQ(PixelOf(destination, 1, 1), (Bgra{0, 0, 0, 255}));
    destination = Filled(5, 5, 0xFF000000);
    source.CopyOnto(destination, 4, 4);  // only the source's top-left pixel lands
    EXPECT_EQ(PixelOf(destination, 4, 0), (Bgra{16, 16, 16, 255}));
}

TEST(Bmap, ToImageRoundTrips) {
    bmap empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Pixels(), nullptr);
    EXPECT_EQ(empty.PixelAt(0, 0), nullptr);
    Image picture = MakeImage(2, 3, 0);
    picture.SetPixel(0, 0, 0x11223344);
    bmap image;
    image.CaptureScreen(picture);
    // Image rows count from the top, so row 0 of three becomes row 2 here. Blue is the low byte of
    // the Argb value and comes first; alpha 0x11 is kept as given.
    EXPECT_EQ(PixelOf(image, 0, 2), (Bgra{0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(image.ToImage().bgra, picture.bgra);
}

// The windows let go of a picture by assigning an empty one: the pixels move, never copy,
// so the old memory goes with the assignment.
TEST(Bmap, MovesHandThePixelsOver) {
    bmap image = Filled(64, 64, 0xFF102030);
    const uint8_t* pixels = image.Pixels();
    bmap moved = std::move(image);
    EXPECT_EQ(moved.Pixels(), pixels);
    EXPECT_EQ(moved.Width(), 64);
    // Reading the moved-from object is deliberate: it has to end up without pixels and with both
    // sizes at 0, not just in some valid state.
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    image = std::move(moved);
    EXPECT_EQ(image.Pixels(), pixels);
    bmap copy = image;
    EXPECT_NE(copy.Pixels(), pixels);
    EXPECT_EQ(PixelOf(copy, 3, 3), PixelOf(image, 3, 3));
    image = bmap();
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
}

}  // namespace
