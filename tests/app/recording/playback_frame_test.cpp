// One playback frame at a time on the recording device: what each step returns for the
// entries that follow, which listener and sound entries it applies, the objects it skips,
// and the pacing to the frames' time stamps.

#include "app/recording/playback_frame.h"
#include "app/recording/rec_file.h"
#include "expr/globals.h"
#include "platform/render/recording_device.h"
#include "platform/system/messages.h"
#include "scene/globals.h"
#include "scene/object3d.h"
#include "scene/object3d_maker.h"
#include "scene/object3d_registry.h"
#include "model/model.h"
#include "platform/system/ini.h"
#include "scene/scene.h"
#include "scene/scene_hooks.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

Matrix View(float x) {
    Matrix m;
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    m.m[3][0] = x;
    return m;
}

class FakeListener final : public Listener3D {
public:
    void SetOrientation(const Vector3& front, const Vector3& top) override {
        fronts.push_back(front);
        tops.push_back(top);
    }
    void SetPosition(const Vector3& position) override { positions.push_back(position); }
    void SetVelocity(const Vector3&) override {}
    void CommitDeferredSettings() override { ++commits; }
    std::vector<Vector3> fronts, tops, positions;
    int commits = 0;
};

// Writers of the entries a test file holds.
using Writer = std::function<void(RecFile&)>;
Writer Frame(float viewX, double time) {
    return [=](RecFile& f) { f.Write(std::make_unique<RecFrameHeader>(View(viewX), time, std::array<double, 4>{})); };
}
Writer Mesh(int32_t number) {
    return [=](RecFile& f) { f.Write(std::make_unique<RecMesh>(View(0), number, 0)); };
}
Writer Listener(float x) {
    return [=](RecFile& f) { f.Write(std::make_unique<RecListener>(Vector3{0, 0, 1}, Vector3{x, 0, 0}, Vector3{})); };
}
Writer SoundEntry(int32_t index) {
    return [=](RecFile& f) { f.Write(std::make_unique<RecSound>(index, ReceivedSoundState{})); };
}
Writer Header() {
    return [](RecFile& f) { f.Write(std::make_unique<RecHeader>("a.sce", "")); };
}

class PlaybackFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordingState = 2;
        RecordingClock = 0.0;
        ResetObject3DRegistry();
        SoundListener = &listener;
        pacer.now = [this] { return now; };
        pacer.sleep = [this](int milliseconds) { sleeps.push_back(milliseconds); };
        saved = SetMessageSink(&messages);
    }
    void TearDown() override {
        SetMessageSink(saved);
        SoundListener = nullptr;
        RecordingState = 0;
        RecordingClock = 0.0;
    }
    // A recording of the entries (after its main header), opened for playback past the main header.
    std::unique_ptr<RecFile> Recording(const std::vector<Writer>& entries, const std::string& tail = "") {
        const std::string path = folder.File("play.rec");
        {
            RecFile file(path);
            file.OpenForRecording();
            for (const Writer& write : entries) write(file);
        }
        if (!tail.empty()) {
            std::FILE* out = std::fopen(path.c_str(), "ab");
            std::fwrite(tail.data(), 1, tail.size(), out);
            std::fclose(out);
        }
        auto file = std::make_unique<RecFile>(path);
        file->OpenForPlayback();
        file->ReadNext();
        return file;
    }
    int Step(RecFile* file) { return PlaybackFrame(scene, device, file, pacer, notices); }

    TempFolder folder;
    Scene scene{"none.sce"};
    RecordingDevice device{64, 64};
    FakeListener listener;
    PlaybackPacer pacer;
    PlaybackNotices notices;
    double now = 10.0;
    std::vector<int> sleeps;
    CapturingMessageSink messages;
    MessageSink* saved = nullptr;
};

TEST_F(PlaybackFrameTest, WithoutARecordingTheStepSaysSoAndEnds) {
    EXPECT_EQ(Step(nullptr), kPlaybackEnded);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Recfile empty!!!");
    EXPECT_EQ(messages.Messages()[0].text, "Hit Ok to Proceed");
}

TEST_F(PlaybackFrameTest, EachStepReturnsWhatTheEntriesAfterItsFrameAsk) {
    const struct {
        const char* name;
        std::vector<Writer> entries;
        std::string tail;                  // raw bytes after the entries
        std::vector<int> results;          // of successive steps
        size_t frames;                     // frames begun
    } cases[] = {
        {"headers only", {Header()}, "", {kPlaybackHeaderNext, kPlaybackHeaderNext}, 0},
        {"nothing", {}, "", {kPlaybackEnded}, 0},
        {"end after the meshes", {Frame(1, 0.01), Mesh(0), Mesh(1)}, "", {kPlaybackEnded}, 1},
        {"two frames", {Frame(1, 0.01), Listener(1), Frame(2, 0.02)}, "", {kPlaybackFrameDrawn, kPlaybackEnded}, 2},
        {"a header after a frame", {Frame(1, 0.01), SoundEntry(0), Header(), Frame(2, 0.02)}, "",
         {kPlaybackFrameDrawn, kPlaybackHeaderNext}, 1},
        {"unknown type after the meshes", {Frame(1, 0.01), Mesh(3)}, "\x09", {kPlaybackEnded}, 1},
        {"unknown type after the listener", {Frame(1, 0.01), Listener(2)}, "\xF0", {kPlaybackEnded}, 1},
        {"unknown type before any frame", {Listener(2)}, "\x07", {kPlaybackEnded}, 0},
        {"a frame cut short", {Frame(1, 0.01), Listener(1)}, std::string("\x03\x00\x00", 3), {kPlaybackFrameDrawn, kPlaybackEnded}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.ClearLog();
        RecordingClock = 0.0;
        auto file = Recording(c.entries, c.tail);
        for (int expected : c.results) EXPECT_EQ(Step(file.get()), expected);
        EXPECT_EQ(device.CountCalls("BeginScene"), c.frames);
        EXPECT_EQ(device.CountCalls("EndScene"), c.frames);
    }
}

TEST_F(PlaybackFrameTest, OnlyTheEntriesAfterADrawnFrameAreAppliedAndUnknownNumbersAreSkipped) {
    auto file = Recording({Listener(1), SoundEntry(0), Frame(7, 0.01), Mesh(0), Mesh(999), Mesh(-5), Mesh(1000),
                           SoundEntry(0), SoundEntry(31), SoundEntry(-1), Listener(2), Frame(8, 0.02)});
    EXPECT_EQ(Step(file.get()), kPlaybackFrameDrawn);
    // The listener of the first frame step is passed over; the one after the frame applied.
    ASSERT_EQ(listener.positions.size(), 1u);
    EXPECT_EQ(listener.positions[0].x, 2.0f);
    EXPECT_EQ(listener.tops[0].y, 1.0f);
    EXPECT_EQ(listener.commits, 1);
    // No object or sound was loaded: every mesh and sound entry names nothing.
    EXPECT_TRUE(device.Draws().empty());
    // The recorded view.
    EXPECT_EQ(device.GetTransform(TransformState::View).m[3][0], 7.0f);
    EXPECT_EQ(ViewMatrix.m[3][0], 7.0f);
    ASSERT_EQ(device.Clears().size(), 1u);
    EXPECT_EQ(Step(file.get()), kPlaybackEnded);
    EXPECT_EQ(ViewMatrix.m[3][0], 8.0f);
}

// A recording made with other scene files names objects past those loaded since the scene
// load: said once per playback, naming the file; the frames go on. Numbers of objects that
// went with a replaced model (their entries cleared) are the scene's own and say nothing.
TEST_F(PlaybackFrameTest, AnObjectTheLoadedSceneDoesNotHaveIsSaidOncePerPlayback) {
    const struct {
        const char* name;
        std::vector<int32_t> numbers;  // meshes of each of two frames
        size_t notices;
    } cases[] = {
        {"objects of a replaced model", {0, 1}, 0},
        {"a number past the loaded objects", {1, 2}, 1},
        {"a number far past them", {1500}, 1},
        {"a negative number", {-1, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object3DRegistry.Count = 2;  // two objects numbered, both gone with their model
        messages.Clear();
        notices = {};
        RecordingClock = 0.0;
        std::vector<Writer> entries;
        for (int frame = 0; frame < 2; ++frame) {
            entries.push_back(Frame(1, 0.01 * (frame + 1)));
            for (int32_t number : c.numbers) entries.push_back(Mesh(number));
        }
        entries.push_back(Frame(1, 0.03));
        auto file = Recording(entries);
        EXPECT_EQ(Step(file.get()), kPlaybackFrameDrawn);
        EXPECT_EQ(Step(file.get()), kPlaybackFrameDrawn);
        ASSERT_EQ(messages.Count(), c.notices);
        if (c.notices == 0) continue;
        EXPECT_EQ(messages.Messages()[0].title, "Playback");
        EXPECT_EQ(messages.Messages()[0].text, OtherSceneFilesText(folder.File("play.rec")));
        EXPECT_NE(messages.Messages()[0].text.find("\"" + folder.File("play.rec") + "\" was made with other scene files"),
                  std::string::npos);
    }
    ResetObject3DRegistry();
}

// The notice says that the playback goes on: a step that ends the playback gives none,
// whether the recording ends right after the frame's objects or after its sounds.
TEST_F(PlaybackFrameTest, AStepThatEndsThePlaybackSaysNothingOfOtherSceneFiles) {
    const struct {
        const char* name;
        std::vector<Writer> entries;
    } cases[] = {
        {"the end after the objects", {Frame(1, 0.01), Mesh(5)}},
        {"the end after a listener", {Frame(1, 0.01), Mesh(5), Listener(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        notices = {};
        RecordingClock = 0.0;
        auto file = Recording(c.entries);
        EXPECT_EQ(Step(file.get()), kPlaybackEnded);
        EXPECT_EQ(messages.Count(), 0u);
    }
}

TEST_F(PlaybackFrameTest, FramesWaitForTheirTimeStampsButNeverLongerThanAFrameStep) {
    auto file = Recording({Frame(1, 0.0625), Frame(2, 0.125), Frame(3, 0.25), Frame(4, 1.0e9), Frame(5, 0.5),
                           Frame(6, std::nan(""))});
    // The first frame starts the clock: it waits its whole time stamp.
    EXPECT_EQ(Step(file.get()), kPlaybackFrameDrawn);
    EXPECT_EQ(RecordingClock, 0.0625);
    // 31.25 ms of the 62.5 have passed by the second frame.
    now += 0.03125;
    EXPECT_EQ(Step(file.get()), kPlaybackFrameDrawn);
    EXPECT_EQ(RecordingClock, 0.125);
    // Late: drawn at once, the clock keeps the real time.
    now += 0.25;
    EXPECT_EQ(Step(file.get()), kPlaybackFrameDrawn);
    EXPECT_EQ(RecordingClock, 0.375);
    // A damaged time stamp holds the program for one frame step at most.
    EXPECT_EQ(Step(file.get()), kPlaybackFrameDrawn);
    EXPECT_EQ(Step(file.get()), kPlaybackFrameDrawn);
    EXPECT_EQ(Step(file.get()), kPlaybackEnded);
    EXPECT_EQ(sleeps, (std::vector<int>{62, 31, kLongestPlaybackWait}));
}

TEST_F(PlaybackFrameTest, TheObjectsOfAModelReplacedInItsSlotAreNeverDrawn) {
    // A played-back scene numbers the objects of every model it loads; a later model with the
    // same ModelNumber replaces the first, whose objects are then gone.
    InstallObject3DMaker();
    SetProgramFolder(folder.Path());
    FlushProfileCache();
    const std::string first = folder.Write("first.3dm", "[Main]\nModelNumber=7\n[3DObjects]\nA\nB\n[A]\nType=Box\n[B]\nType=Box\n");
    const std::string second = folder.Write("second.3dm", "[Main]\nModelNumber=7\n[3DObjects]\nC\n[C]\nType=Box\n");
    scene.MakeCurrent();
    ASSERT_NE(LoadModel(first, "one", false), nullptr);
    EXPECT_NE(RecordedObject3D(1), nullptr);
    Model* replacing = LoadModel(second, "two", false);
    ASSERT_EQ(scene.ModelInSlot(7), replacing);
    EXPECT_EQ(RecordedObject3D(0), nullptr);
    EXPECT_EQ(RecordedObject3D(1), nullptr);
    EXPECT_EQ(static_cast<ModelObject3D*>(RecordedObject3D(2)), replacing->Objects3D[0].get());

    // The frame asks for all three numbers: only the replacing model's object is touched.
    auto file = Recording({Frame(1, 0.01), Mesh(0), Mesh(1), Mesh(2), Frame(2, 0.02)});
    EXPECT_EQ(Step(file.get()), kPlaybackFrameDrawn);
    MakeObject3D = nullptr;
}

}  // namespace
