/*
 * Follows pictures from encoded bytes to textures: the PNG and JPEG codecs, mip chains, the choice
 * of format, and LoadTextureFile, which joins these steps for files on disk. Most tests start from
 * the same four-colour picture, whose corners reveal flipped rows, swapped channels and lost
 * alpha. The loading tests write files to a temporary folder and use a RecordingDevice, whose
 * resource counters show whether a texture was created, shared or released. Sharing depends on who
 * still holds a texture, so the order of loads and resets in that test matters. The last tests
 * cover the search for media files and the material helper.
 */
#include "platform/render/bmp_decoder.h"
#include "platform/render/jpeg_codec.h"
#include "platform/render/material.h"
#include "platform/render/png_codec.h"
#include "platform/render/recording_device.h"
#include "platform/render/texture_file.h"
#include "tests/platform/render/bmp_writer.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <png.h>
#include <span>

namespace {

// The span does not own the bytes. A temporary string may be passed inside a call, as it lives
// until the full expression ends, but the span must not be stored beyond that.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Four quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
Image Quadrants(uint32_t size, bool alpha = false) {
    Image image = MakeImage(size, size);
    image.hasAlpha = alpha;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            bool right = x >= size / 2, bottom = y >= size / 2;
            Argb c = !bottom ? (right ? 0x00FF00 : 0xFF0000) : (right ? 0xFFFFFF : 0x0000FF);
            // With alpha the left half is opaque and the right half is 0x40, so the top-right
            // quadrant becomes 0x4000FF00. Without it all pixels are opaque.
            uint32_t a = alpha ? (right ? 0x40 : 0xFF) : 0xFF;
            image.SetPixel(x, y, c | (a << 24));
        }
    return image;
}

::testing::AssertionResult Near(Argb actual, Argb expected, int tolerance) {
    // Channels are compared one at a time, because a difference between whole packed values would
    // weigh red far more than blue.
    for (int shift : {24, 16, 8, 0}) {
        int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << actual << " expected " << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST(ImageCodecs, PngRoundTripsWithAndWithoutAlpha) {
    for (bool alpha : {false, true}) {
        Image original = Quadrants(8, alpha);
        std::string bytes;
        ASSERT_TRUE(EncodePng(original, bytes));
        EXPECT_TRUE(IsPng(Bytes(bytes)));
        std::string error;
        auto decoded = DecodePng(Bytes(bytes), &error);
        ASSERT_TRUE(decoded.has_value()) << error;
        EXPECT_EQ(decoded->hasAlpha, alpha);
        // PNG is lossless, so the bytes must match exactly, including the colour under partly
        // transparent pixels.
        EXPECT_EQ(decoded->bgra, original.bgra);
    }
}

// A palette PNG with a transparency chunk and a 16-bit grey PNG, written with libpng.
std::string WritePngWithLibpng(int colorType, int bitDepth, bool transparency) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over the output in pieces; the callback appends them to the string passed as
    // its I/O pointer.
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep data, png_size_t n) { static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n); },
        nullptr);
    png_set_IHDR(png, info, 2, 1, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
    // One alpha value per palette entry: red is opaque, blue fully transparent.
    png_byte alpha[2] = {255, 0};
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);
    if (transparency) png_set_tRNS(png, info, alpha, 2, nullptr);
    // This writes the chunks that come before the pixels, so the palette and transparency have to
    // be set earlier.
    png_write_info(png, info);
    // The picture is two pixels wide. The 8-bit palette case uses the first two bytes as indices 0
    // and 1, while 16-bit grey fills all four.
    png_byte row[4] = {0, 1, 0, 0};
    if (colorType == PNG_COLOR_TYPE_GRAY) {  // 16-bit big-endian grey 0x8000 and 0xFFFF
        row[0] = 0x80;
        row[1] = 0x00;
        row[2] = 0xFF;
        row[3] = 0xFF;
    }
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(ImageCodecs, PngPaletteTransparencyAndDeepGreyExpand) {
    auto palette = DecodePng(Bytes(WritePngWithLibpng(PNG_COLOR_TYPE_PALETTE, 8, true)));
    ASSERT_TRUE(palette.has_value());
    EXPECT_TRUE(palette->hasAlpha);
    EXPECT_EQ(palette->Pixel(0, 0), 0xFFFF0000u);
    // The transparent pixel keeps its blue; decoding must not blank the colour where alpha is 0.
    EXPECT_EQ(palette->Pixel(1, 0), 0x000000FFu);
    auto grey = DecodePng(Bytes(WritePngWithLibpng(PNG_COLOR_TYPE_GRAY, 16, false)));
    ASSERT_TRUE(grey.has_value());
    EXPECT_FALSE(grey->hasAlpha);
    // Grey is reduced to its high byte, so 0x8000 becomes 80 in all three channels.
    EXPECT_EQ(grey->Pixel(0, 0), 0xFF808080u);
    EXPECT_EQ(grey->Pixel(1, 0), 0xFFFFFFFFu);
}

TEST(ImageCodecs, JpegRoundTripsClosely) {
    Image original = Quadrants(32);
    std::string bytes;
    ASSERT_TRUE(EncodeJpeg(original, 100, bytes));
    EXPECT_TRUE(IsJpeg(Bytes(bytes)));
    auto decoded = DecodeJpeg(Bytes(bytes));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(decoded->hasAlpha);
    // One point well inside each quadrant: the colour borders are at 16, and JPEG smears colours
    // near sharp edges.
    for (auto [x, y] : {std::pair{4u, 4u}, {27u, 4u}, {4u, 27u}, {27u, 27u}})
        EXPECT_TRUE(Near(decoded->Pixel(x, y), original.Pixel(x, y), 3)) << x << "," << y;
}

TEST(ImageCodecs, DamagedPngAndJpegFailCleanly) {
    std::string png, jpeg;
    ASSERT_TRUE(EncodePng(Quadrants(16), png));
    ASSERT_TRUE(EncodeJpeg(Quadrants(16), 90, jpeg));
    std::string error;
    EXPECT_FALSE(DecodePng(Bytes(png.substr(0, png.size() / 2)), &error).has_value());
    EXPECT_FALSE(error.empty());
    std::string badCrc = png;
    // The signature takes 8 bytes, the chunk's length and type 8 more and its data 13, ending at
    // offset 28. Byte 30 is therefore in the checksum, and the header data itself stays intact.
    badCrc[30] = static_cast<char>(badCrc[30] ^ 0x55);  // inside the header chunk
    EXPECT_FALSE(DecodePng(Bytes(badCrc), &error).has_value());
    EXPECT_FALSE(DecodeJpeg(Bytes(jpeg.substr(0, 20)), &error).has_value());
    // The right opening marker alone must not be enough for success.
    EXPECT_FALSE(DecodeJpeg(Bytes(std::string("\xFF\xD8\xFF\xE0garbage", 11)), &error).has_value());
    // A JPEG that ends after its header decodes as far as it goes (grey below).
    auto truncated = DecodeJpeg(Bytes(jpeg.substr(0, jpeg.size() * 2 / 3)));
    // Both outcomes are accepted; if a picture is returned, its size has to come from the intact
    // header.
    if (truncated) {
        EXPECT_EQ(truncated->width, 16u);
    }
    // The results are ignored on purpose: what counts is that decoding any of these shortened
    // inputs, from zero bytes up, returns at all.
    for (size_t length = 0; length < png.size(); length += 7) (void)DecodePng(Bytes(png.substr(0, length)));
    for (size_t length = 0; length < jpeg.size(); length += 7) (void)DecodeJpeg(Bytes(jpeg.substr(0, length)));
    EXPECT_FALSE(DecodeImage(Bytes(std::string("GIF89a"))).has_value());
}

TEST(TextureFiles, MipChainHalvesDownToOneTexel) {
    Image image = Quadrants(8);
    std::vector<Image> chain = BuildMipChain(image);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[1].width, 4u);
    EXPECT_EQ(chain[3].width, 1u);
    EXPECT_EQ(chain[1].Pixel(0, 0), 0xFFFF0000u);
    // Each colour channel is full in two of the four quadrants, so the average is 510 / 4 = 127.5;
    // the tolerance of 1 allows for rounding at each level.
    EXPECT_TRUE(Near(chain[3].Pixel(0, 0), MakeArgb(255, 128, 128, 128), 1));  // the average of the four
    Image odd = MakeImage(5, 3, 0xFF102030);
    std::vector<Image> oddChain = BuildMipChain(odd);
    ASSERT_EQ(oddChain.size(), 3u);  // 5x3, 2x1, 1x1
    EXPECT_EQ(oddChain[1].height, 1u);
    // Averaging a single-coloured picture must give that colour back, even where odd sizes are
    // rounded down.
    EXPECT_EQ(oddChain[2].Pixel(0, 0), 0xFF102030u);
}

TEST(TextureFiles, FormatComesFromTheFileUnlessGiven) {
    EXPECT_EQ(ChooseTextureFormat(Quadrants(2, false), TextureFormat::Unknown), TextureFormat::X8R8G8B8);
    EXPECT_EQ(ChooseTextureFormat(Quadrants(2, true), TextureFormat::Unknown), TextureFormat::A8R8G8B8);
    EXPECT_EQ(ChooseTextureFormat(Quadrants(2, true), TextureFormat::A4R4G4B4), TextureFormat::A4R4G4B4);
}

TEST(TextureFiles, LoadTextureFileMakesTheFullChainFromEachFormat) {
    TempFolder folder;
    std::string png, jpeg;
    ASSERT_TRUE(EncodePng(Quadrants(16, true), png));
    ASSERT_TRUE(EncodeJpeg(Quadrants(16), 100, jpeg));
    BmpSpec spec;
    spec.width = 16;
    spec.height = 16;
    // The mask removes the alpha byte, for which a 24-bit pixel has no room.
    spec.pixels = PackRows(16, 16, 24, false, [](int x, int y) { return Quadrants(16).Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & 0xFFFFFF; });
    struct Case {
        const char* name;
        std::string bytes;
        TextureFormat format;
    };
    const Case cases[] = {
        {"picture.png", png, TextureFormat::A8R8G8B8},
        {"picture.jpg", jpeg, TextureFormat::X8R8G8B8},
        {"picture.bmp", BuildBmp(spec), TextureFormat::X8R8G8B8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDevice device;
        std::string path = folder.Write(c.name, c.bytes);
        TexturePtr texture;
        ASSERT_EQ(LoadTextureFile(device, path, texture), DeviceResult::Ok);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Format(), c.format);
        EXPECT_EQ(texture->LevelCount(), 5u);
        EXPECT_EQ(texture->Width(0), 16u);
        // Row 0 is the top of the picture.
        EXPECT_TRUE(Near(texture->TexelArgb(0, 2, 2) | 0xFF000000, 0xFFFF0000, 3));
        // Alpha is forced to opaque before comparing, because the PNG has 0x40 in its right half
        // while the other two files have no alpha.
        EXPECT_TRUE(Near(texture->TexelArgb(0, 13, 13) | 0xFF000000, 0xFFFFFFFF, 3));
        EXPECT_EQ(device.Resources().Live(ResourceKind::Texture), 1u);
    }
    // The file name is looked up without regard to letter case, like every data file.
    RecordingDevice device;
    TexturePtr texture;
    EXPECT_EQ(LoadTextureFile(device, folder.File("PICTURE.PNG"), texture), DeviceResult::Ok);
    // A 16-bit format converts.
    EXPECT_EQ(LoadTextureFile(device, folder.File("picture.png"), texture, TextureFormat::A4R4G4B4), DeviceResult::Ok);
    EXPECT_EQ(texture->Format(), TextureFormat::A4R4G4B4);
    // The point is in the top-right quadrant: alpha 0x40 is stored as the four bits 4 and widened
    // to 44.
    EXPECT_EQ(texture->TexelArgb(0, 14, 1), 0x4400FF00u);
}

TEST(TextureFiles, FilesWithTheSameContentsShareOneTextureWhileItIsHeld) {
    TempFolder folder;
    std::string png, other;
    ASSERT_TRUE(EncodePng(Quadrants(8), png));
    ASSERT_TRUE(EncodePng(Quadrants(8, true), other));
    const std::string first = folder.Write("tree.png", png), copy = folder.Write("copy.png", png);
    const std::string different = folder.Write("other.png", other);
    RecordingDevice device;
    TexturePtr a, b, c, d;
    ASSERT_EQ(LoadTextureFile(device, first, a), DeviceResult::Ok);
    ASSERT_EQ(LoadTextureFile(device, first, b), DeviceResult::Ok);
    ASSERT_EQ(LoadTextureFile(device, copy, c), DeviceResult::Ok);
    EXPECT_EQ(a, b) << "the same file again";
    // Textures are matched by the contents of the file, not by its path.
    EXPECT_EQ(a, c) << "another file with the same bytes";
    EXPECT_EQ(device.Resources().Created(ResourceKind::Texture), 1u);
    ASSERT_EQ(LoadTextureFile(device, different, d), DeviceResult::Ok);
    EXPECT_NE(d, a);
    ASSERT_EQ(LoadTextureFile(device, first, d, TextureFormat::A4R4G4B4), DeviceResult::Ok);
    EXPECT_NE(d, a) << "another format is another texture";
    EXPECT_EQ(d->Format(), TextureFormat::A4R4G4B4);
    // When d took the converted texture it let go of the one from other.png. Two remain: the one
    // shared by a, b and c, and the converted one.
    EXPECT_EQ(device.FileTextures().HeldCount(), 2u);

    // Another device makes its own.
    RecordingDevice second;
    TexturePtr own;
    ASSERT_EQ(LoadTextureFile(second, first, own), DeviceResult::Ok);
    EXPECT_NE(own, a);

    // Once every owner let go, the file is read again into a new texture; a changed file
    // gives its new contents.
    a.reset();
    b.reset();
    c.reset();
    // The device's table does not own its textures, so with a, b and c reset only the one held by
    // d is left.
    EXPECT_EQ(device.FileTextures().HeldCount(), 1u);
    EXPECT_EQ(device.Resources().Live(ResourceKind::Texture), 1u);
    ASSERT_EQ(LoadTextureFile(device, first, a), DeviceResult::Ok);
    // This count never goes down: the first load, the different file, the converted format and the
    // reload make 4.
    EXPECT_EQ(device.Resources().Created(ResourceKind::Texture), 4u);
    folder.Write("tree.png", other);
    ASSERT_EQ(LoadTextureFile(device, first, b), DeviceResult::Ok);
    EXPECT_NE(b, a);
    // The top-right corner has alpha 0x40 in the new contents and FF in the old, so a texture
    // reused by path would be caught here.
    EXPECT_EQ(b->TexelArgb(0, 7, 0) >> 24, 0x40u) << "the alpha of the new contents";
}

TEST(TextureFiles, LoadFailuresMakeNoTexture) {
    TempFolder folder;
    RecordingDevice device;
    // Starting with a real texture shows that a failed load clears the caller's pointer. It also
    // lets the final count of 0 prove that the old texture was released.
    TexturePtr texture = device.CreateTexture(1, 1, 1, TextureFormat::A8R8G8B8);
    EXPECT_EQ(LoadTextureFile(device, folder.File("missing.bmp"), texture), DeviceResult::NotFound);
    EXPECT_EQ(texture, nullptr);
    folder.Write("noise.bmp", "BMnot really a bitmap");
    // A file that exists but cannot be decoded gives InvalidData, unlike the missing file above.
    // The leading BM makes it look like a bitmap at first.
    EXPECT_EQ(LoadTextureFile(device, folder.File("noise.bmp"), texture), DeviceResult::InvalidData);
    folder.MakeFolder("a-folder.png");
    // A folder is reported as not found even though its name ends like a picture.
    EXPECT_EQ(LoadTextureFile(device, folder.File("a-folder.png"), texture), DeviceResult::NotFound);
    EXPECT_EQ(device.Resources().Live(ResourceKind::Texture), 0u);
}

TEST(TextureFiles, LargePicturesShrinkToWhatTheDeviceHolds) {
    DeviceCaps caps;
    caps.MaxTextureWidth = caps.MaxTextureHeight = 8;
    RecordingDevice device(64, 64, caps);
    TempFolder folder;
    std::string png;
    ASSERT_TRUE(EncodePng(Quadrants(32), png));
    TexturePtr texture;
    ASSERT_EQ(LoadTextureFile(device, folder.Write("big.png", png), texture), DeviceResult::Ok);
    // The 32-pixel picture is reduced to the limit of 8, and the chain is counted from there: 8,
    // 4, 2, 1.
    EXPECT_EQ(texture->Width(0), 8u);
    EXPECT_EQ(texture->LevelCount(), 4u);
}

TEST(TextureFiles, MediaSearchHasNoFallbackFolderHere) {
    TempFolder folder;
    std::string path = folder.Write("x.bmp", "x");
    std::string found;
    EXPECT_EQ(LocateMediaFile(found, path), DeviceResult::Ok);
    EXPECT_EQ(found, path);
    EXPECT_EQ(LocateMediaFile(found, folder.File("y.bmp")), DeviceResult::Fail);
    // On failure the output still receives the path that was asked for, so it is not a sign of
    // success; the result code is.
    EXPECT_EQ(found, folder.File("y.bmp"));
    EXPECT_EQ(MediaFallbackFolder(), "");
}

TEST(Materials, MakeMaterialSetsDiffuseAndAmbientOnly) {
    Material m;
    // Specular and power start non-zero so that the zeros below show they are overwritten rather
    // than left as they were.
    m.Specular = {1, 1, 1, 1};
    m.Power = 40;
    MakeMaterial(m, 0.5f, 0.4f, 0.3f, 1.0f);
    EXPECT_EQ(m.Diffuse, (ColorValue{0.5f, 0.4f, 0.3f, 1.0f}));
    EXPECT_EQ(m.Ambient, (ColorValue{0.5f, 0.4f, 0.3f, 1.0f}));
    EXPECT_EQ(m.Specular, ColorValue{});
    EXPECT_EQ(m.Emissive, ColorValue{});
    EXPECT_EQ(m.Power, 0.0f);
}

}  // namespace
