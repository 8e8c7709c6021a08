// Reading wave files: the PCM kinds, chunk order and padding, other formats, and files
// whose lengths do not fit.

#include "platform/audio/wave_file.h"
#include "tests/support/temp_folder.h"
#include "tools/makedata/wave_writer.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

// Builds wave files in memory with WriteWaveFile, damages some of them with SetLength or by
// cutting, and checks the result code and the WaveSound that ParseWaveFile fills. Parse passes the
// string's bytes on as a span, with no copy. The last test goes through LoadWaveFile and real
// files instead. A WaveSound may be reused between calls, so the tests also check that nothing
// from before survives.
int32_t Parse(const std::string& bytes, WaveSound& sound) {
    return ParseWaveFile(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), sound);
}

// Makes parsed bytes comparable with the strings the files are built from; zero bytes are kept.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Overwrites four bytes with a little-endian length, as RIFF stores it. The file is taken by
// value, so the caller's copy stays whole. In a file with a 16-byte "fmt " first, the RIFF length
// is at 4, the "fmt " length at 16 and the "data" length at 40.
std::string SetLength(std::string file, size_t at, uint32_t length) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return file;
}

TEST(WaveFile, ReadsEveryPcmKind) {
    const struct {
        uint16_t channels, bits;
        uint32_t rate;
    } kinds[] = {{1, 8, 8000}, {2, 8, 11025}, {1, 16, 22050}, {2, 16, 44100}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(std::to_string(kind.channels) + " channels, " + std::to_string(kind.bits) + " bits");
        // Eight bytes are whole frames in all four kinds, whose frames take 1, 2, 2 and 4 bytes.
        const std::string data = "\x01\x02\x03\x04\x05\x06\x07\x08";
        WaveSound sound;
        ASSERT_EQ(Parse(WriteWaveFile({{"fmt ", PcmFormatBody(kind.channels, kind.rate, kind.bits)}, {"data", data}}), sound),
                  kWaveOk);
        EXPECT_EQ(sound.format.formatTag, 1);
        EXPECT_EQ(sound.format.channels, kind.channels);
        EXPECT_EQ(sound.format.samplesPerSecond, kind.rate);
        EXPECT_EQ(sound.format.bitsPerSample, kind.bits);
        EXPECT_EQ(sound.format.blockAlign, kind.channels * kind.bits / 8);
        // For stereo 16 bits at 44100 this is 44100 * 4 = 176400.
        EXPECT_EQ(sound.format.averageBytesPerSecond, kind.rate * sound.format.blockAlign);
        EXPECT_EQ(sound.format.extraSize, 0);
        EXPECT_EQ(Bytes(sound.data), data);
    }
}

TEST(WaveFile, FindsItsChunksInAnyOrderAndSkipsPaddedOnes) {
    const std::string fmt = PcmFormatBody(1, 8000, 8);
    // RIFF chunks start at even offsets. A reader that forgot the pad byte would look for the next
    // chunk one byte early, and one that counted it as data would return six bytes here.
    const std::string data = "abcde";  // odd: a pad byte follows
    const struct {
        const char* name;
        std::vector<WaveChunk> chunks;
    } cases[] = {
        {"data before fmt", {{"data", data}, {"fmt ", fmt}}},
        {"odd chunks before and between", {{"LIST", "odd"}, {"fmt ", fmt}, {"junk", "x"}, {"data", data}}},
        {"odd data before fmt", {{"data", data}, {"cue ", "123"}, {"fmt ", fmt}}},
        // A PCM "fmt " of 18 bytes: the two trailing bytes are not an extra size.
        {"18-byte PCM fmt", {{"fmt ", fmt + std::string("\x07\x00", 2)}, {"data", data}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaveSound sound;
        ASSERT_EQ(Parse(WriteWaveFile(c.chunks), sound), kWaveOk);
        EXPECT_EQ(Bytes(sound.data), data);
        EXPECT_EQ(sound.format.samplesPerSecond, 8000u);
        // In the 18-byte case the trailing two bytes would read as an extra size of 7, with no
        // bytes behind it; for PCM they are ignored.
        EXPECT_EQ(sound.format.extraSize, 0);
    }
}

TEST(WaveFile, OtherFormatsKeepTheirExtraBytes) {
    std::string adpcm = PcmFormatBody(1, 8000, 4);
    // The low byte of the format tag, which makes the format something other than PCM.
    adpcm[0] = 2;
    WaveSound sound;
    // After the 16 fixed bytes come the extra size, 3 in little-endian order, and then that many
    // bytes.
    ASSERT_EQ(Parse(WriteWaveFile({{"fmt ", adpcm + std::string("\x03\x00\xAA\xBB\xCC", 5)}, {"data", "zz"}}), sound),
              kWaveOk);
    EXPECT_EQ(sound.format.formatTag, 2);
    EXPECT_EQ(sound.format.extraSize, 3);
    EXPECT_EQ(Bytes(sound.format.extra), "\xAA\xBB\xCC");
    // Without room for an extra size, there is none.
    ASSERT_EQ(Parse(WriteWaveFile({{"fmt ", adpcm}, {"data", "zz"}}), sound), kWaveOk);
    // The same WaveSound was filled by the parse before, so this also shows that the old extra
    // bytes are cleared.
    EXPECT_EQ(sound.format.extraSize, 0);
    EXPECT_TRUE(sound.format.extra.empty());
}

TEST(WaveFile, RefusesWhatDoesNotFit) {
    const std::string fmt = PcmFormatBody(1, 8000, 8);
    // The layout the cases rely on: form type at 8, "fmt " body at 20 to 35, data from 44 on.
    const std::string good = WriteWaveFile({{"fmt ", fmt}, {"data", std::string(40, 'd')}});
    std::string otherForm = good;
    otherForm.replace(8, 4, "AVI ");
    std::string adpcm = fmt;
    adpcm[0] = 2;
    // The result code tells where reading failed. Cutting at 20 + 10 leaves 10 of the 16 format
    // bytes; dropping the last byte leaves 39 of 40 data bytes. A RIFF length of 4 covers just the
    // form type. The missing extra bytes are 9 stated against 1 present. An empty file counts as a
    // chunk not found, not as a wrong file type.
    const struct {
        const char* name;
        std::string file;
        int32_t result;
    } cases[] = {
        {"empty", "", kWaveChunkNotFound},
        {"not RIFF", "RIFX" + good.substr(4), kWaveNotWaveFile},
        {"another form type", otherForm, kWaveNotWaveFile},
        {"no fmt", WriteWaveFile({{"data", "abcd"}}), kWaveChunkNotFound},
        {"no data", WriteWaveFile({{"fmt ", fmt}}), kWaveChunkNotFound},
        {"fmt of 14 bytes", WriteWaveFile({{"fmt ", fmt.substr(0, 14)}, {"data", "ab"}}), kWaveNotWaveFile},
        {"fmt cut by the file end", good.substr(0, 20 + 10), kWaveFormatReadShort},
        {"data runs past the end", good.substr(0, good.size() - 1), kWaveDataTruncated},
        {"data length oversized", SetLength(good, 40, 0x7FFFFFF0u), kWaveDataTruncated},
        {"extra bytes missing", WriteWaveFile({{"fmt ", adpcm + std::string("\x09\x00\x01", 3)}, {"data", "ab"}}),
         kWaveNotWaveFile},
        // The chunks lie outside a RIFF chunk stated too short.
        {"RIFF length too short", SetLength(good, 4, 4), kWaveChunkNotFound},
        {"chunk length past the RIFF end", SetLength(good, 16, 0xFFFFFFF0u), kWaveChunkNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaveSound sound;
        // Filled beforehand, so that a failure which left old data in place would show.
        sound.data = {1, 2, 3};
        EXPECT_EQ(Parse(c.file, sound), c.result);
        EXPECT_TRUE(sound.data.empty());
        EXPECT_EQ(sound.format.formatTag, 0);
    }
}

TEST(WaveFile, AnOversizedRiffLengthIsCutAtTheFileEnd) {
    const std::string good = WriteWaveFile({{"fmt ", PcmFormatBody(1, 8000, 8)}, {"data", "abcd"}});
    WaveSound sound;
    // The opposite of a RIFF length stated too short: there the chunks are out of reach, here the
    // excess is harmless because the chunks' own lengths fit the file.
    ASSERT_EQ(Parse(SetLength(good, 4, 0xFFFFFFFFu), sound), kWaveOk);
    EXPECT_EQ(Bytes(sound.data), "abcd");
}

TEST(WaveFile, LoadsFilesByPath) {
    TempFolder folder;
    const std::string path =
        folder.Write("SOUNDS/motor.wav", WriteWaveFile({{"fmt ", PcmFormatBody(2, 22050, 16)}, {"data", "abcd"}}));
    WaveSound sound;
    EXPECT_EQ(LoadWaveFile(path, sound), kWaveOk);
    EXPECT_EQ(sound.format.channels, 2);
    // The file was written as SOUNDS/motor.wav, so both the folder and the file name differ in
    // case.
    EXPECT_EQ(LoadWaveFile(folder.File("sounds/MOTOR.WAV"), sound), kWaveOk) << "case-insensitive lookup";
    EXPECT_EQ(LoadWaveFile(folder.File("missing.wav"), sound), kWaveCannotOpen);
    EXPECT_EQ(LoadWaveFile(folder.File("SOUNDS"), sound), kWaveCannotOpen) << "a folder is no file";
    // The earlier loads had filled sound; a failed load empties it.
    EXPECT_TRUE(sound.data.empty());
}

}  // namespace
