// A flight recorded and played back in the application on the recording device: the
// record, stop and play commands with their menu states, the recorded file, the recorded
// scene loaded by the playback and its objects drawn at the recorded placements, and the
// scene in use before the playback loaded again at the end.

#include "app/framework/command_ids.h"
#include "app/recording/rec_file.h"
#include "app/scene_adapter.h"
#include "app/settings.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "input/serial_transmitter.h"
#include "model/globals.h"
#include "platform/render/recording_device.h"
#include "platform/system/ini.h"
#include "platform/ui/dialog_script.h"
#include "scene/globals.h"
#include "scene/object3d_maker.h"
#include "tests/app/run_frames.h"
#include "tests/platform/render/bmp_writer.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The pad in front of the viewer, in view at the x used here (what cannot show is not drawn).
std::string FieldScene(int padX) {
    return "[Main]\nShortTitle=Field\n[Viewer]\nPositionZ=-30\n[Models]\nPad\n[Pad]\nFileName=pad.3dm\n[SpawnList]\nPadA\n[PadA]\nModelName=Pad\n"
           "PositionX=" +
           std::to_string(padX) + "\n";
}

class RecordingPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(folder.Path());
        FlushProfileCache();
        folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n");
        folder.Write("scene.def", "SCENES\\field\\field.sce\n");
        folder.Write("SCENES/field/field.sce", FieldScene(5));
        folder.Write("MODELS/pad.3dm",
                     "[Main]\nShortTitle=Pad\n[3DObjects]\nSheet\n[Sheet]\nType=BillboardStatic\nMapFile=pad.bmp\n"
                     "TransparencyMode=NoTransparency\nMeshXRes=2\nMeshYRes=2\nDoubleSided=1\nScaleX=4\nScaleY=4\n");
        folder.Write("MAPS/pad.bmp", TinyGreyBmp());
        // The models read their 3D objects through the scene layer's maker.
        InstallObject3DMaker();
        savedPort = InterfacePortName;
        RecordingState = 0;
        SkipNextStep = 0;
        ScreenDisplayText.clear();
    }
    void TearDown() override {
        app.reset();
        InterfacePortName = savedPort;
        RecordingState = 0;
        FlushProfileCache();
    }
    void Start(const std::string& scriptText) {
        std::string error;
        ASSERT_TRUE(script.AddLines(scriptText, error)) << error;
        ReadSettings();
        AppServices services = MakeIdleServices();
        services.recorder = MakeFlightRecorder();
        app = std::make_unique<Volantis>(std::make_unique<RealSceneSubsystem>(), std::move(services),
                                         std::make_unique<OfflineNetSession>());
        UseRecordingDevice(*app, device);
        app->Ui().SetScript(&script);
        app->Clock().UseFixedStep(16);
        ASSERT_EQ(app->MakeMainWindow(), 0);
        ASSERT_EQ(app->Create(), 0);
        ASSERT_NE(device, nullptr);
    }
    void Frames(int count) { RunFrames(*app, count); }
    void Command(int id) { app->HandleCommand(id, CommandSource::Menu); }
    // The x of the translation of every grid draw (indexed) since the log was cleared.
    std::vector<float> DrawnAtX() const {
        std::vector<float> xs;
        for (const auto& draw : device->Draws())
            if (draw.indexed) xs.push_back(draw.World().m[3][0]);
        return xs;
    }
    // The screen texts drawn (plain draws) since the log was cleared.
    size_t TextDraws() const {
        size_t count = 0;
        for (const auto& draw : device->Draws()) count += draw.indexed ? 0 : 1;
        return count;
    }
    bool MenuIdle() const {
        return app->MainMenu.IsEnabled(cmd::Record) && app->MainMenu.IsEnabled(cmd::Play) && !app->MainMenu.IsEnabled(cmd::Stop);
    }
    bool MenuBusy() const {
        return !app->MainMenu.IsEnabled(cmd::Record) && !app->MainMenu.IsEnabled(cmd::Play) && app->MainMenu.IsEnabled(cmd::Stop);
    }

    TempFolder folder;
    // The work file is made in the current folder: each test keeps its own.
    ScopedCurrentFolder inFolder{folder.Path()};
    DialogScript script;
    std::unique_ptr<Volantis> app;
    RecordingDevice* device = nullptr;  // owned by the application's framework
    std::string savedPort;
};

TEST_F(RecordingPlaybackTest, APlayedFrameDrawsTheRecordedPlacements) {
    Start("answer file * ok path=flight\n"
          "answer file * ok path=flight.rec\n"
          "answer message \"Playback Finished\" ok\n");
    Frames(2);
    EXPECT_TRUE(MenuIdle());

    Command(cmd::Record);
    ASSERT_EQ(RecordingState, 1);
    EXPECT_TRUE(MenuBusy());
    device->ClearLog();
    Frames(3);
    const std::vector<float> live = DrawnAtX();
    EXPECT_EQ(live, (std::vector<float>{5.0f, 5.0f, 5.0f}));
    Command(cmd::Stop);
    EXPECT_EQ(RecordingState, 0);
    EXPECT_TRUE(MenuIdle());

    // The file: main header, the header naming the scene, then frames of a frame header
    // followed by the pad's placement.
    const std::string recorded = folder.File("flight.rec");
    ASSERT_TRUE(std::filesystem::exists(recorded));
    {
        RecFile file(recorded);
        file.OpenForPlayback();
        ASSERT_EQ(file.PeekType(), kRecMainHeader);
        file.ReadNext();
        auto header = file.ReadNext();
        ASSERT_TRUE(header && header->type == kRecHeader);
        EXPECT_NE(static_cast<RecHeader&>(*header).scenePath.find("field.sce"), std::string::npos);
        EXPECT_EQ(static_cast<RecHeader&>(*header).modelPath, "");
        int frames = 0, meshes = 0;
        while (auto entry = file.ReadNext()) {
            if (entry->type == kRecFrameHeader) ++frames;
            if (entry->type == kRecMesh) {
                ++meshes;
                EXPECT_EQ(static_cast<RecMesh&>(*entry).objectNumber, 0);
                EXPECT_EQ(static_cast<RecMesh&>(*entry).worldMatrix.m[3][0], 5.0f);
            }
        }
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(meshes, 3);
    }

    // The scene file changes: a live frame would now draw the pad at x -5.
    folder.Write("SCENES/field/field.sce", FieldScene(-5));
    Command(cmd::Play);
    ASSERT_EQ(RecordingState, 2);
    EXPECT_TRUE(MenuBusy());
    Frames(1);  // the header: the recorded scene is loaded
    EXPECT_EQ(RecordingState, 2);
    const std::string playbackTitle = app->WindowTitle();
    EXPECT_GE(playbackTitle.size(), 16u);
    EXPECT_EQ(playbackTitle.substr(playbackTitle.size() - 16), " - Playback mode");

    device->ClearLog();
    Frames(3);
    const std::vector<float> played = DrawnAtX();
    // "PLAYBACK MODE" on every played frame but the file's last.
    EXPECT_EQ(TextDraws(), 2u);
    EXPECT_EQ(played, (std::vector<float>{5.0f, 5.0f, 5.0f}));
    EXPECT_EQ(live, played);

    // The end of the file: "Playback Finished", the scene in use before loaded again.
    Frames(2);
    EXPECT_EQ(RecordingState, 0);
    EXPECT_TRUE(MenuIdle());
    EXPECT_EQ(app->WindowTitle().find("Playback mode"), std::string::npos);
    bool finished = false;
    for (const auto& record : script.Log()) finished = finished || (record.title == "Playback Finished" && record.answered);
    EXPECT_TRUE(finished);
    device->ClearLog();
    Frames(1);
    EXPECT_EQ(DrawnAtX(), (std::vector<float>{-5.0f}));
}

TEST_F(RecordingPlaybackTest, AFileWithoutAMainHeaderIsRefusedAndRecordAndPlayWaitForIdle) {
    folder.Write("bad.rec", std::string("\x02", 1) + std::string(520, '\0'));
    Start("answer file * ok path=bad.rec\n"
          "answer message \"Error Reading File\" ok\n"
          "answer file * ok path=again\n");
    Frames(1);
    Command(cmd::Play);
    EXPECT_EQ(RecordingState, 0);
    EXPECT_TRUE(MenuIdle());
    ASSERT_FALSE(script.Log().empty());
    EXPECT_EQ(script.Log().back().title, "Error Reading File");
    EXPECT_EQ(script.Log().back().text, "Invalid Format Found in Recording File.");

    // While recording, record and play are ignored: no dialog is shown.
    Command(cmd::Record);
    ASSERT_EQ(RecordingState, 1);
    const size_t dialogs = script.Log().size();
    Command(cmd::Record);
    Command(cmd::Play);
    EXPECT_EQ(script.Log().size(), dialogs);
    EXPECT_EQ(RecordingState, 1);
    Command(cmd::Stop);
    EXPECT_TRUE(std::filesystem::exists(folder.File("again.rec")));

    // Stop while idle only resets the clock and the menu.
    RecordingClock = 3.0;
    Command(cmd::Stop);
    EXPECT_EQ(RecordingClock, 0.0);
    EXPECT_TRUE(MenuIdle());
}

// A header that names a missing file, or that the file's end cuts short, ends the playback
// with the error, which names the recording and what in it failed.
TEST_F(RecordingPlaybackTest, AHeaderNamingAMissingFileOrCutShortEndsThePlaybackNamingTheRecording) {
    const struct {
        const char* name;
        std::string scene, model;
        size_t cutAt;  // bytes of the header's 520 that the file keeps (520: whole)
        std::string why;
    } cases[] = {
        {"a missing model", "SCENES\\field\\field.sce", "MODELS\\gone.3dm", 520,
         "names the model file \"MODELS\\gone.3dm\", which is not found."},
        {"a missing scene", "SCENES\\gone\\gone.sce", "", 520,
         "names the scene file \"SCENES\\gone\\gone.sce\", which is not found."},
        {"a header cut short", "SCENES\\field\\field.sce", "", 100, "ends inside a header (it was cut short)."},
        {"only the header's type", "SCENES\\field\\field.sce", "", 0, "ends inside a header (it was cut short)."},
    };
    std::string answers;
    for (size_t i = 0; i < std::size(cases); ++i) answers += "answer file * ok path=lost" + std::to_string(i) + ".rec\n";
    Start(answers);
    CapturingMessageSink messages;
    MessageSink* saved = SetMessageSink(&messages);
    Frames(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("lost" + std::to_string(i) + ".rec");
        {
            RecFile file(path);
            file.OpenForRecording();
            file.Write(std::make_unique<RecHeader>(c.scene, c.model));
        }
        // The main header (5 bytes), the header's type byte, then its 520 bytes.
        std::filesystem::resize_file(path, 6 + c.cutAt);
        messages.Clear();
        Command(cmd::Play);
        ASSERT_EQ(RecordingState, 2);
        Frames(1);
        EXPECT_EQ(RecordingState, 0);
        ASSERT_EQ(messages.Count(), 1u);
        EXPECT_EQ(messages.Messages()[0].title, "Error in Playback Encountered");
        EXPECT_EQ(messages.Messages()[0].text,
                  "Terminating Playback - Hit Ok to Proceed\nThe recording \"" + path + "\" " + c.why);
        EXPECT_EQ(app->WindowTitle().find("Playback mode"), std::string::npos);
        EXPECT_TRUE(MenuIdle());
    }
    SetMessageSink(saved);
}

// A recording that flies an aircraft, played while none is loaded: the aircraft's readouts
// (its screen displays) show while it flies in the playback and go with it at the end.
TEST_F(RecordingPlaybackTest, TheReadoutsOfThePlayedAircraftGoWhenThePlaybackEnds) {
    folder.Write("MODELS/kite.3dm",
                 "[Main]\nShortTitle=Kite\n[Masses]\nA\nB\nC\n[A]\nPositionX=0.5\nValue=5\n[B]\nPositionY=0.5\nValue=5\n"
                 "[C]\nPositionZ=0.5\nValue=5\n[ScreenDisplays]\nHeight\n[Height]\nFormat=Height %5.1f m\nValue=_LocationY\n"
                 "[3DObjects]\nSail\n[Sail]\nType=Box\n");
    const std::string path = folder.File("kite.rec");
    {
        RecFile file(path);
        file.OpenForRecording();
        file.Write(std::make_unique<RecHeader>("SCENES\\field\\field.sce", "MODELS\\kite.3dm"));
        Matrix view;
        for (int i = 0; i < 4; ++i) view.m[i][i] = 1.0f;
        for (int frame = 1; frame <= 4; ++frame)
            file.Write(std::make_unique<RecFrameHeader>(view, 0.016 * frame, std::array<double, 4>{}));
    }
    Start("answer file * ok path=kite.rec\n"
          "answer message \"Playback Finished\" ok\n");
    Frames(2);
    ASSERT_EQ(app->Scene()->MainModelPath(), "");
    EXPECT_EQ(ScreenDisplayText, "");
    Command(cmd::Play);
    Frames(3);
    ASSERT_EQ(RecordingState, 2);
    EXPECT_NE(ScreenDisplayText.find("Height"), std::string::npos) << ScreenDisplayText;
    Frames(4);
    ASSERT_EQ(RecordingState, 0);
    EXPECT_EQ(app->Scene()->MainModelPath(), "");
    EXPECT_EQ(ScreenDisplayText, "");
    Frames(1);
    EXPECT_EQ(ScreenDisplayText, "");
    EXPECT_TRUE(script.Unexpected().empty());
}

// A recording made with other scene files places an object the loaded scene lacks. The
// notice says so and that the playback goes on: it comes before "Playback Finished", and
// not at all when the frame that places that object is the recording's last, with which
// the playback ends.
TEST_F(RecordingPlaybackTest, TheNoticeOfOtherSceneFilesComesBeforeTheEndOrNotAtAll) {
    const struct {
        const char* name;
        std::vector<int32_t> objects;  // the object each frame places (the scene has only 0)
        std::vector<std::string> messages;
    } cases[] = {
        {"in the first of three frames", {7, 0, 0}, {"Playback", "Playback Finished"}},
        {"in the last frame", {0, 0, 7}, {"Playback Finished"}},
        {"in the only frame", {7}, {"Playback Finished"}},
    };
    std::string answers;
    for (size_t i = 0; i < std::size(cases); ++i) answers += "answer file * ok path=other" + std::to_string(i) + ".rec\n";
    Start(answers + "answer message Playback ok repeat\nanswer message \"Playback Finished\" ok repeat\n");
    Frames(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        {
            RecFile file(folder.File("other" + std::to_string(i) + ".rec"));
            file.OpenForRecording();
            file.Write(std::make_unique<RecHeader>("SCENES\\field\\field.sce", ""));
            Matrix view;
            for (int d = 0; d < 4; ++d) view.m[d][d] = 1.0f;
            for (size_t frame = 0; frame < c.objects.size(); ++frame) {
                file.Write(std::make_unique<RecFrameHeader>(view, 0.016 * static_cast<double>(frame + 1), std::array<double, 4>{}));
                file.Write(std::make_unique<RecMesh>(view, c.objects[frame], 0));
            }
        }
        const size_t before = script.Log().size();
        Command(cmd::Play);
        ASSERT_EQ(RecordingState, 2);
        for (int frame = 0; frame < 20 && RecordingState != 0; ++frame) Frames(1);
        ASSERT_EQ(RecordingState, 0);
        Frames(2);  // messages said during the last step are shown by now
        std::vector<std::string> shown;
        const std::vector<DialogScript::Record> log = script.Log();
        for (size_t at = before; at < log.size(); ++at)
            if (log[at].kind == "message") shown.push_back(log[at].title);
        EXPECT_EQ(shown, c.messages);
    }
    EXPECT_TRUE(script.Unexpected().empty());
}

}  // namespace

namespace {

TEST_F(RecordingPlaybackTest, StopDuringPlaybackLoadsTheSceneInUseBefore) {
    Start("answer file * ok path=short.rec\n"
          "answer file * ok path=short.rec\n");
    Frames(1);
    Command(cmd::Record);
    Frames(4);
    Command(cmd::Stop);
    folder.Write("SCENES/field/field.sce", FieldScene(-5));
    Command(cmd::Play);
    Frames(2);  // the header, then the first recorded frame
    ASSERT_EQ(RecordingState, 2);
    EXPECT_NE(app->WindowTitle().find(" - Playback mode"), std::string::npos);
    Command(cmd::Stop);
    EXPECT_EQ(RecordingState, 0);
    EXPECT_EQ(RecordingClock, 0.0);
    EXPECT_TRUE(MenuIdle());
    EXPECT_EQ(app->WindowTitle().find("Playback mode"), std::string::npos);
    device->ClearLog();
    Frames(1);
    EXPECT_EQ(DrawnAtX(), (std::vector<float>{-5.0f}));
}

TEST_F(RecordingPlaybackTest, ARecordingThatCannotBeCreatedGivesAMessageAndNoRecordingState) {
    Start("answer file * ok path=no-such-folder/flight\n"
          "answer message \"Recording\" ok\n");
    Frames(1);
    Command(cmd::Record);
    EXPECT_EQ(RecordingState, 0);
    EXPECT_TRUE(MenuIdle());
    ASSERT_FALSE(script.Log().empty());
    EXPECT_EQ(script.Log().back().title, "Recording");
    EXPECT_EQ(script.Log().back().text, "The recording \"" + folder.File("no-such-folder/flight.rec") +
                                            "\" cannot be created:\nNo such file or directory");
    EXPECT_TRUE(script.Unexpected().empty());
    Frames(2);
    EXPECT_EQ(RecordingState, 0);
}

}  // namespace
