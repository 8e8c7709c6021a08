// The recording file: every entry kind written and read back byte-exact, the header's path
// fields, the control channels a frame header drives, and files that are damaged, cut
// short or hold bytes that name no entry.

#include "app/recording/flight_recording.h"
#include "app/recording/rec_file.h"
#include "expr/globals.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

// Gives sixteen consecutive values, so an element that is dropped, shifted or swapped changes the
// comparison. Numbered(1) holds 1 to 16, and the values used here are small whole numbers that a
// float holds exactly.
Matrix Numbered(float start) {
    Matrix m;
    for (int i = 0; i < 16; ++i) m.Data()[i] = start + static_cast<float>(i);
    return m;
}

// Compares without a tolerance, because an entry must come back exactly as it was written. A NaN
// in either matrix makes the two unequal.
bool SameMatrix(const Matrix& a, const Matrix& b) {
    for (int i = 0; i < 16; ++i)
        if (a.Data()[i] != b.Data()[i]) return false;
    return true;
}

// Fields of the same kind get different values, so a mix-up of two numbers or two vector
// components shows. The component for v = 2, c = 1 is 21.5; the halves are exact in a float, which
// lets the tests compare with plain equality.
ReceivedSoundState SampleSound() {
    ReceivedSoundState state;
    const int32_t values[5] = {22050, -1200, 90, 270, -3000};
    for (int i = 0; i < 5; ++i) state.values[i] = values[i];
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c) state.vectors[v][c] = static_cast<float>(v * 10 + c) + 0.5f;
    // The flags can only differ as 1, 0, 1: swapping the middle one with either neighbour is
    // noticed, swapping the outer two is not.
    state.flags[0] = 1, state.flags[1] = 0, state.flags[2] = 1;
    return state;
}

// The twelve standard channels, made for the test (no interface file) and withdrawn after.
class ChannelsFixture : public ::testing::Test {
protected:
    // The channels and both flags are globals shared by the whole test program, so they are set
    // here rather than trusted to hold their defaults. The names array must have at least
    // kStandardChannelCount entries, since the loop indexes it up to that count.
    void SetUp() override {
        static const char* const kNames[] = {"_Throttle", "_Aileron", "_Elevator", "_Rudder", "_Retract", "_Aux1",
                                             "_Aux2",     "_Aux3",    "_Aux4",     "_Aux5",   "_Aux6",    "_Aux7"};
        for (int i = 0; i < kStandardChannelCount; ++i)
            ControlChannels[i] = std::make_shared<ObjCalcInputVar>(kNames[i], i + 1);
        RecordingState = 0;
        ShowAux1AsThrottleFlag = 0;
    }
    // The global channel pointers outlive the fixture. Releasing them and clearing the flags keeps
    // a later test from reading channels or a playback state left by this one.
    void TearDown() override {
        for (auto& channel : ControlChannels) channel.reset();
        RecordingState = 0;
        ShowAux1AsThrottleFlag = 0;
    }
    // Must stay declared before inFolder: members are built in declaration order and inFolder
    // needs this path. Destruction runs in reverse, so inFolder goes first, while the folder
    // object still exists.
    TempFolder folder;
    // The work file is made in the current folder: each test keeps its own.
    ScopedCurrentFolder inFolder{folder.Path()};
};

using RecFileTest = ChannelsFixture;

TEST_F(RecFileTest, EveryEntryKindReadsBackAsWritten) {
    const std::string path = folder.File("all.rec");
    {
        // The inner scope destroys the writer before the size is taken and the file is opened
        // again, so the checks see the finished file.
        RecFile file(path);
        file.OpenForRecording();
        // The payloads add up to the sizes checked below. A header has two 260-byte paths (520), a
        // sound 4 + 5*4 + 9*4 + 3 = 63, a listener nine floats (36), a frame header 64 + 8 + 4*8 =
        // 104, and a mesh 64 + 4 + 1 = 69. The type byte adds one to each.
        EXPECT_TRUE(file.Write(std::make_unique<RecHeader>("SCENES\\field\\field.sce", "MODELS\\trainer.3dm")));
        EXPECT_TRUE(file.Write(std::make_unique<RecSound>(7, SampleSound())));
        EXPECT_TRUE(file.Write(std::make_unique<RecListener>(Vector3{0, 0, 1}, Vector3{-12, 1.7f, 0}, Vector3{1, 2, 3})));
        EXPECT_TRUE(file.Write(
            std::make_unique<RecFrameHeader>(Numbered(1), 0.016, std::array<double, 4>{0.25, 0.5, 0.75, 1.0})));
        EXPECT_TRUE(file.Write(std::make_unique<RecMesh>(Numbered(100), 42, 1)));
    }
    // Sizes: every entry is its type byte and a fixed payload.
    EXPECT_EQ(std::filesystem::file_size(path), 5u + 521u + 64u + 37u + 105u + 70u);
    const std::string bytes = folder.Read("all.rec");
    // No Write call above produced these bytes: opening for recording puts the main header there
    // itself, type 1 followed by -1 as four bytes.
    EXPECT_EQ(bytes.substr(0, 5), std::string("\x01\xFF\xFF\xFF\xFF", 5));

    RecFile file(path);
    file.OpenForPlayback();
    // Peeking does not consume the entry, so the ReadNext after it returns that same entry. The
    // peeked type also decides which static_cast is valid, hence an ASSERT that stops the test
    // before a wrong cast.
    ASSERT_EQ(file.PeekType(), kRecMainHeader);
    auto main = file.ReadNext();
    ASSERT_TRUE(main);
    EXPECT_EQ(static_cast<RecMainHeader&>(*main).value, -1);

    ASSERT_EQ(file.PeekType(), kRecHeader);
    auto header = file.ReadNext();
    ASSERT_TRUE(header);
    EXPECT_EQ(static_cast<RecHeader&>(*header).scenePath, "SCENES\\field\\field.sce");
    EXPECT_EQ(static_cast<RecHeader&>(*header).modelPath, "MODELS\\trainer.3dm");

    ASSERT_EQ(file.PeekType(), kRecSound);
    auto sound = file.ReadNext();
    ASSERT_TRUE(sound);
    const auto& s = static_cast<RecSound&>(*sound);
    const ReceivedSoundState expected = SampleSound();
    EXPECT_EQ(s.soundIndex, 7);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.state.values[i], expected.values[i]);
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(s.state.vectors[v][c], expected.vectors[v][c]);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(s.state.flags[f], expected.flags[f]);

    ASSERT_EQ(file.PeekType(), kRecListener);
    auto listener = file.ReadNext();
    ASSERT_TRUE(listener);
    const auto& l = static_cast<RecListener&>(*listener);
    EXPECT_EQ(l.front.z, 1.0f);
    EXPECT_EQ(l.position.x, -12.0f);
    EXPECT_EQ(l.position.y, 1.7f);
    EXPECT_EQ(l.velocity.z, 3.0f);

    ASSERT_EQ(file.PeekType(), kRecFrameHeader);
    auto frame = file.ReadNext();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(SameMatrix(static_cast<RecFrameHeader&>(*frame).viewMatrix, Numbered(1)));
    // 0.016 has no exact binary form, so equality holds only if the time is kept as a full double;
    // a trip through float would change it.
    EXPECT_EQ(static_cast<RecFrameHeader&>(*frame).time, 0.016);

    ASSERT_EQ(file.PeekType(), kRecMesh);
    auto mesh = file.ReadNext();
    ASSERT_TRUE(mesh);
    const auto& m = static_cast<RecMesh&>(*mesh);
    EXPECT_TRUE(SameMatrix(m.worldMatrix, Numbered(100)));
    EXPECT_EQ(m.objectNumber, 42);
    EXPECT_EQ(m.shadow, 1);

    // At the end of the file the type peeks as 0 and ReadNext gives an empty pointer. Read loops
    // can therefore stop on either sign.
    EXPECT_EQ(file.PeekType(), 0);
    EXPECT_FALSE(file.ReadNext());
}

TEST_F(RecFileTest, PayloadsArePackedLittleEndian) {
    // The four bytes of the object number all differ, so the byte order can be read off: the
    // lowest byte, 0x04, comes first at offset 64 and the highest, 0x01, last at 67.
    RecMesh mesh(Numbered(0), 0x01020304, 1);
    const std::vector<uint8_t> bytes = mesh.Encode();
    // Encode returns the payload alone, 69 bytes for a mesh. The type byte that makes it 70 in the
    // file is not part of it.
    ASSERT_EQ(bytes.size(), RecPayloadSize(kRecMesh));
    // The second float (1.0f = 0x3F800000) at offset 4, the object number at 64.
    EXPECT_EQ(bytes[4], 0x00);
    EXPECT_EQ(bytes[7], 0x3F);
    EXPECT_EQ(bytes[64], 0x04);
    EXPECT_EQ(bytes[67], 0x01);
    // The shadow flag takes a single byte directly after the object number, with no padding, and
    // is the last byte of the payload.
    EXPECT_EQ(bytes[68], 1);
    // Types 1 to 6 are the whole range of entries. A size of 0 marks a number that names no entry,
    // including negative ones, which a type byte above 127 can give.
    for (int type = 1; type <= 6; ++type) EXPECT_GT(RecPayloadSize(type), 0u);
    EXPECT_EQ(RecPayloadSize(0), 0u);
    EXPECT_EQ(RecPayloadSize(7), 0u);
    EXPECT_EQ(RecPayloadSize(-3), 0u);
}

TEST_F(RecFileTest, HeaderPathsAreCutToTheirFieldsAndReadUpToTheirNul) {
    // 300 characters exceed the 260-byte field, so 259 are kept and the last byte is left for the
    // NUL.
    const std::string longPath(300, 'x');
    RecHeader written(longPath, "");
    std::vector<uint8_t> bytes = written.Encode();
    ASSERT_EQ(bytes.size(), 520u);
    EXPECT_EQ(bytes[259], 0);     // the scene path keeps its terminator
    EXPECT_EQ(bytes[260], 0);     // no model: a NUL first
    RecHeader read;
    read.Decode(bytes.data());
    EXPECT_EQ(read.scenePath, std::string(259, 'x'));
    EXPECT_EQ(read.modelPath, "");

    // A field without any NUL is taken whole (260 bytes), and stops at its own end.
    std::fill(bytes.begin(), bytes.end(), uint8_t {'a'});
    // Ends the model path after three characters. The scene field before it has no NUL, so a
    // reader that ignored the field's end would run on to this one and return 263 characters
    // instead of 260.
    bytes[260 + 3] = 0;
    read.Decode(bytes.data());
    EXPECT_EQ(read.scenePath, std::string(260, 'a'));
    EXPECT_EQ(read.modelPath, "aaa");
}

TEST_F(RecFileTest, AFrameHeaderTakesFourChannelsAndPlaysThemBackIntoTheFirstFour) {
    // While playing back, channels read their playback values: use that to set them.
    RecordingState = 2;
    const double values[6] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    for (int i = 0; i < 6; ++i) ControlChannels[i]->PlaybackValue = values[i];
    // Without a channel argument the constructor samples the live channels through their current
    // values, here the playback values set above.
    RecFrameHeader plain(Matrix{}, 1.0);
    EXPECT_EQ(plain.channels, (std::array<double, 4>{0.1, 0.2, 0.3, 0.4}));
    // With this flag set, the first stored channel comes from index 5 (_Aux1, 0.6) instead of
    // index 0 (_Throttle, 0.1). The other three stay the same.
    ShowAux1AsThrottleFlag = 1;
    RecFrameHeader aux(Matrix{}, 1.0);
    EXPECT_EQ(aux.channels, (std::array<double, 4>{0.6, 0.2, 0.3, 0.4}));

    // Reading sets channels 0-3 only; a value that is no number plays back as 0.
    RecFrameHeader damaged(Matrix{}, 2.0, {0.9, std::nan(""), INFINITY, 0.7});
    // A marker value that no stored channel has, so the checks can tell a channel that Decode set
    // to 0 from one it never touched.
    for (auto& channel : ControlChannels) channel->PlaybackValue = -5.0;
    RecFrameHeader read;
    // Decoding has a side effect beyond filling the entry: it writes the four values into the
    // global channels, so the channels must exist before a frame header is decoded.
    read.Decode(damaged.Encode().data());
    EXPECT_EQ(ControlChannels[0]->PlaybackValue, 0.9);
    EXPECT_EQ(ControlChannels[1]->PlaybackValue, 0.0);
    EXPECT_EQ(ControlChannels[2]->PlaybackValue, 0.0);
    EXPECT_EQ(ControlChannels[3]->PlaybackValue, 0.7);
    for (int i = 4; i < kStandardChannelCount; ++i) EXPECT_EQ(ControlChannels[i]->PlaybackValue, -5.0);
    // ReadValue returns the playback value because RecordingState is still 2 from the top of the
    // test.
    EXPECT_EQ(ControlChannels[0]->ReadValue(), 0.9);
}

TEST_F(RecFileTest, FilesThatDoNotBeginWithAMainHeaderAreRefused) {
    // Contents with NUL bytes are built with an explicit length, since a plain literal would end
    // at the first NUL. The missing file must behave like the malformed ones: opening it leaves a
    // reader with nothing to read.
    const struct {
        const char* name;
        std::string contents;
        bool create;
    } cases[] = {
        {"missing", "", false},
        {"empty", "", true},
        {"header first", std::string("\x02", 1) + std::string(520, '\0'), true},
        {"zero first", std::string("\x00\x01", 2), true},
        {"high byte first", std::string("\xFF\xFF\xFF\xFF\xFF", 5), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.create ? folder.Write("case.rec", c.contents) : folder.File("none.rec");
        RecFile file(path);
        EXPECT_EQ(file.PeekType(), 0);  // nothing before an open
        file.OpenForPlayback();
        EXPECT_EQ(file.PeekType(), 0);
        EXPECT_FALSE(file.ReadNext());
    }
}

TEST_F(RecFileTest, DamagedEntriesEndTheRecordingOrStopTheReader) {
    const std::string mainHeader("\x01\xFF\xFF\xFF\xFF", 5);
    const std::string mesh = std::string("\x04", 1) + std::string(69, '\0');
    // Type bytes are read as signed, so 200 peeks as 200 - 256 = -56. The two kinds of damage end
    // differently: an unknown type stays visible to PeekType after the failed read, while an entry
    // cut short peeks as its type first and as 0 once its payload could not be read.
    const struct {
        const char* name;
        std::string contents;
        int peekAfterMesh;   // type peeked after the one whole mesh
        bool secondRead;     // a second ReadNext yields an entry
        int peekAtEnd;
    } cases[] = {
        {"type 0 ends the recording", mainHeader + mesh + std::string("\x00", 1) + mesh, 0, false, 0},
        {"type 7 is no entry", mainHeader + mesh + "\x07" + mesh, 7, false, 7},
        {"type 200 is no entry", mainHeader + mesh + "\xC8" + mesh, -56, false, -56},
        {"a mesh cut short", mainHeader + mesh + mesh.substr(0, 30), kRecMesh, false, 0},
        {"a frame header cut short", mainHeader + mesh + "\x03" + std::string(50, '\0'), kRecFrameHeader, false, 0},
        {"a header without its payload", mainHeader + mesh + "\x02", kRecHeader, false, 0},
        {"two whole meshes", mainHeader + mesh + mesh, kRecMesh, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecFile file(folder.Write("damaged.rec", c.contents));
        file.OpenForPlayback();
        ASSERT_TRUE(file.ReadNext());  // the main header
        ASSERT_TRUE(file.ReadNext());  // the whole mesh
        EXPECT_EQ(file.PeekType(), c.peekAfterMesh);
        EXPECT_EQ(static_cast<bool>(file.ReadNext()), c.secondRead);
        EXPECT_EQ(file.PeekType(), c.peekAtEnd);
        // Nothing is read past the point where the reader stopped.
        EXPECT_FALSE(file.ReadNext());
        EXPECT_EQ(file.PeekType(), c.peekAtEnd);
    }
}

TEST_F(RecFileTest, RecordingReplacesAnExistingFileAndKeepsAWorkFileBesideIt) {
    // The old contents are longer than the new recording, so leftover bytes would show in the
    // size: 5 for the main header plus 521 for the header is 526.
    const std::string path = folder.Write("old.rec", std::string(5000, 'z'));
    {
        // The scope matters: the work file and the three hooks exist while this object lives, and
        // its destruction ends the recording, removes the work file and clears the hooks.
        FlightRecording recording;
        recording.StartRecording(path, {"SCENES\\field\\field.sce", "", {}});
        EXPECT_TRUE(std::filesystem::exists(kRecordingWorkFile));
        EXPECT_EQ(CurrentRecording, &recording);
        EXPECT_EQ(CurrentListenerRecorder, &recording);
        EXPECT_EQ(CurrentSoundRecorder, &recording);
    }
    // Stopped before any frame: the main header and the header.
    EXPECT_EQ(std::filesystem::file_size(path), 526u);
    EXPECT_FALSE(std::filesystem::exists(kRecordingWorkFile));
    EXPECT_EQ(CurrentRecording, nullptr);
    EXPECT_EQ(CurrentListenerRecorder, nullptr);
    EXPECT_EQ(CurrentSoundRecorder, nullptr);
    const std::string bytes = folder.Read("old.rec");
    // The header's type byte follows the five bytes of the main header, so its scene path starts
    // at 6. The path has 22 characters, 23 with its NUL, and the empty model path starts at 6 +
    // 260.
    EXPECT_EQ(bytes[5], '\x02');
    EXPECT_EQ(bytes.substr(6, 23), "SCENES\\field\\field.sce" + std::string(1, '\0'));
    EXPECT_EQ(bytes[6 + 260], '\0');
}

TEST_F(RecFileTest, TheHooksWriteTheirEntriesInCallOrder) {
    const std::string path = folder.File("hooks.rec");
    {
        FlightRecording recording;
        // Starting already writes the first header, which is why the types read back begin with
        // kRecHeader before any hook was called; the last one comes from WriteHeader.
        recording.StartRecording(path, {"a.sce", "b.3dm", {}});
        EXPECT_TRUE(recording.RecordSound(3, SampleSound()));
        EXPECT_TRUE(recording.RecordListener({0, 0, 1}, {1, 2, 3}, {}));
        EXPECT_TRUE(recording.RecordFrameHeader(Numbered(0), 0.125));
        EXPECT_TRUE(recording.RecordMesh(Numbered(5), 9, 0));
        EXPECT_TRUE(recording.WriteHeader({"c.sce", "", {}}));
    }
    FlightRecording playback;
    // A successful start has already consumed the main header, so the first ReadNext below returns
    // the header entry.
    ASSERT_TRUE(playback.StartPlayback(path));
    std::vector<int> types;
    while (auto entry = playback.File()->ReadNext()) types.push_back(entry->type);
    EXPECT_EQ(types, (std::vector<int>{kRecHeader, kRecSound, kRecListener, kRecFrameHeader, kRecMesh, kRecHeader}));
    // Playing does not install the recording hooks.
    EXPECT_EQ(CurrentRecording, nullptr);

    // A refused file stays open as the current recording.
    EXPECT_FALSE(playback.StartPlayback(folder.Write("bad.rec", "x")));
    ASSERT_NE(playback.File(), nullptr);
    EXPECT_EQ(playback.File()->PeekType(), 0);
}

TEST_F(RecFileTest, ARecordingThatCannotBeCreatedOrWrittenSaysWhyAndInstallsNoHooks) {
    // The two paths fail at different stages. The missing folder stops the file from being
    // created, whereas /dev/full can be opened but refuses written data with ENOSPC, so
    // StartRecording must notice a failed write before it reports success.
    const struct {
        std::string path;
        int error;
    } cases[] = {{folder.File("no-such-folder/f.rec"), ENOENT}, {"/dev/full", ENOSPC}};
    for (const auto& c : cases) {
        FlightRecording recording;
        EXPECT_FALSE(recording.StartRecording(c.path, {"a.sce", "", {}})) << c.path;
        EXPECT_EQ(recording.WriteError(), c.error) << c.path;
        EXPECT_EQ(recording.File(), nullptr);
        EXPECT_EQ(CurrentRecording, nullptr);
        EXPECT_EQ(CurrentSoundRecorder, nullptr);
    }
    // The device was written to, never removed.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    FlightRecording recording;
    EXPECT_TRUE(recording.StartRecording(folder.File("ok.rec"), {"a.sce", "", {}}));
    EXPECT_EQ(recording.WriteError(), 0);
}

TEST(RecordingFileName, KeepsOnlyAnExactRecExtension) {
    // Only an ending in all lower or all upper case counts; the mixed "flight.Rec" gets another
    // ".rec". Just the last extension of the file name matters, so a dot in a folder name or an
    // earlier ".rec" changes nothing.
    const struct {
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"flight", "flight.rec"},
        {"flight.rec", "flight.rec"},
        {"flight.REC", "flight.REC"},
        {"flight.Rec", "flight.Rec.rec"},
        {"flight.txt", "flight.txt.rec"},
        {"/data/my.flights/flight", "/data/my.flights/flight.rec"},
        {"a.rec.bak", "a.rec.bak.rec"},
        {".rec", ".rec"},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordingFileName(c.chosen), c.expected) << c.chosen;
}

}  // namespace
