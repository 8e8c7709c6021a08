// The microphone input in the application: dialog 173 "Advanced Configuration" (its boxes,
// OK, Cancel after toggling, the command and the settings written at exit), the reader
// started at set-up when the port is "Microphone" and switched by the interface port
// command, and a recording device that does not open: one message naming it, and the
// keyboard still flies.

#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/microphone/advanced_config_dialog.h"
#include "app/microphone/microphone_service.h"
#include "app/settings.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "input/channels.h"
#include "input/control_channels.h"
#include "input/serial_transmitter.h"
#include "model/globals.h"
#include "scene/screen_text.h"
#include "platform/system/ini.h"
#include "platform/window/event_injection.h"
#include "tests/app/headless_imgui.h"
#include "tests/app/run_frames.h"
#include "tests/input/microphone/fake_capture.h"
#include "tests/input/microphone/fake_mixer.h"
#include "tests/input/microphone/ppm_cases.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Loads and draws nothing and returns fixed values, such as a time factor of 1.0, so the
// application can run frames while a test watches only the input, the messages and the status
// line.
class EmptyScene final : public SimScene {
public:
    void Load() override {}
    void LoadMainModel(const std::string&) override {}
    std::string ShortTitle() const override { return "Field"; }
    std::string MainTitle() const override { return {}; }
    std::string FilePath() const override { return {}; }
    std::string MainModelPath() const override { return {}; }
    double TimeFactor() const override { return 1.0; }
    double FieldOfView() const override { return 0.75; }
    double FogStart() const override { return 5.0; }
    double FogEnd() const override { return 100.0; }
    double SoundRolloffFactor() const override { return 1.0; }
    void FrameMove(double) override {}
    void Render(Device&) override {}
    void SetLights(Device&) override {}
    void CreateDeviceObjects(Device&) override {}
    void ReleaseDeviceObjects() override {}
    void InvalidateDeviceObjects() override {}
    void Reset() override {}
    bool GroundViewer() const override { return true; }
    void SetGroundViewer(bool) override {}
    void NextView() override {}
};

// Ignores the path it is given and hands out a new EmptyScene each time, so the tests do not
// depend on what field.sce holds.
class EmptySubsystem final : public SceneSubsystem {
public:
    std::unique_ptr<SimScene> CreateScene(const std::string&) override { return std::make_unique<EmptyScene>(); }
};

// A microphone input whose transmitter signal the test switches.
class SwitchedSignal final : public MicrophoneInput {
public:
    void Start() override { running = true; }
    bool Running() const override { return running; }
    void Stop() override { running = false; }
    bool SignalPresent() const override { return present; }
    uint64_t SignalLosses() const override { return losses; }

    // The test writes these three fields directly between frames. The loss count is kept apart
    // from the present flag so that a loss which is over before the next frame still leaves a
    // trace: the flag reads true both times, but the count has grown.
    bool running = false;
    bool present = true;
    uint64_t losses = 0;
};

class MicrophoneAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is set before the cache is flushed, so that settings read from now on come
        // from this test's files and not from an earlier test's.
        SetProgramFolder(folder.Path());
        FlushProfileCache();
        folder.Write("scene.def", "SCENES\\field\\field.sce\n");
        folder.Write("SCENES/field/field.sce", "[Main]\nShortTitle=Field\n");
        // The throttle on the keyboard, the ailerons on microphone channel 2.
        folder.Write("default.int",
                     "[_Throttle]\nType=Keyboard\nKeyUp=Q\nKeyDown=Z\nRate=0\n"
                     "[_Aileron]\nType=Microphone\nID=2\n");
        // Start reads VL.INI into this global, and the port command changes it too, so the old
        // name is kept for TearDown.
        savedPort = InterfacePortName;
        // Zeroed so that a channel value seen later must have come from this test's signal and not
        // from an earlier test.
        for (auto& channel : MicrophoneChannels) channel = 0.0f;
    }
    void TearDown() override {
        // The application goes first, while the script it points to still exists and before the
        // globals are put back, so nothing it does on its way out can undo the restored values.
        app.reset();
        StatusText = kNormalStatus;
        InterfacePortName = savedPort;
        MicRecConfDisabled = 0;
        MicRecALADisabled = 0;
        FlushProfileCache();
        // One test selects the disk driver through the environment, which outlives the fixture.
        // Every test therefore ends by choosing the dummy driver again and removing the recording
        // path.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILEIN");
    }
    // Brings the application up as far as a running main window. VL.INI must be written before
    // this call, because ReadSettings comes first and the port it finds decides whether Create
    // starts the reader. An ASSERT that fails in here leaves only this helper, and the calling
    // test goes on.
    void Start(std::unique_ptr<MicrophoneInput> microphone) {
        ReadSettings();
        AppServices services = MakeIdleServices();
        services.microphone = std::move(microphone);
        app = std::make_unique<Volantis>(std::make_unique<EmptySubsystem>(), std::move(services),
                                         std::make_unique<OfflineNetSession>());
        app->Ui().SetScript(&script);
        app->Clock().UseFixedStep(16);
        ASSERT_EQ(app->MakeMainWindow(), 0);
        ASSERT_EQ(app->Create(), 0);
    }
    // Queues one script line for a dialog or message that is still to come, so it has to be called
    // before the command or set-up step that opens it. A line the script cannot parse fails here
    // with the script's own error text.
    void Answer(const std::string& line) {
        std::string error;
        ASSERT_TRUE(script.AddLines(line + "\n", error)) << error;
    }
    // Builds the real microphone service on a fake recorder and a fake mixer. The test keeps
    // shared pointers to both states, so it can change them before Start and read the counters
    // after the devices are closed. The recorder plays four PPM frames carrying the four channel
    // values.
    std::unique_ptr<MicrophoneInput> FakeDevices() {
        PpmSignal signal;
        for (int i = 0; i < 4; ++i) signal.AddFrame(values);
        capture->samples = signal.Render();
        capture->pace = std::chrono::microseconds(300);
        // Only one source can be selected at a time, and the mixer starts on "Line" with "Mic"
        // off, so the recorder configuration has a visible change to make.
        mixer->control = SourceSelectionKind::SingleSelect;
        mixer->lines = {{"Line", false}, {"Mic", true}};
        mixer->values = {true, false};
        return MakeMicrophoneService(
            [state = capture](const CaptureRequest&) {
                // Each open is counted and gives a new device over the same state, so stopping and
                // starting the reader adds up in one set of counters.
                state->opened.fetch_add(1);
                CaptureOpenResult result;
                result.deviceName = "Fake Recorder";
                result.device = std::make_unique<FakeCaptureDevice>(state);
                return result;
            },
            FakeMixerOpener(mixer));
    }
    // Entry 1 is the aileron, which default.int ties to microphone channel ID=2. IDs count from 1,
    // so the expected reading is values[1], 0.8.
    static double Aileron() { return ControlChannels[1]->ReadValue(); }

    TempFolder folder;
    DialogScript script;
    std::unique_ptr<Volantis> app;
    std::string savedPort;
    // The four values differ by at least 0.2, far more than the 0.005 the tests allow, so a
    // reading taken from the wrong channel cannot pass.
    std::vector<double> values = {0.1, 0.8, 0.3, 0.6};
    std::shared_ptr<FakeCaptureState> capture = std::make_shared<FakeCaptureState>();
    std::shared_ptr<FakeMixerState> mixer = std::make_shared<FakeMixerState>();
};

TEST(AdvancedConfigDialogTest, BoxesShowTheOptionsOkStoresThemCancelKeepsThem) {
    // The options start out different from each other, so boxes wired to the wrong option would
    // show.
    MicRecConfDisabled = 1;
    MicRecALADisabled = 0;
    AdvancedConfigDialog dialog;
    EXPECT_TRUE(dialog.ConfigurationBox());
    EXPECT_FALSE(dialog.LevelBox());

    // Cancel after toggling both boxes keeps the old values.
    ScriptedAnswer cancel;
    cancel.result = DialogCancel;
    cancel.fields = {{"disable_configuration", "0"}, {"disable_level", "1"}};
    EXPECT_EQ(dialog.Answer(cancel), DialogCancel);
    EXPECT_EQ(MicRecConfDisabled, 1);
    EXPECT_EQ(MicRecALADisabled, 0);

    // OK takes what the boxes show (a field left out keeps its box).
    AdvancedConfigDialog again;
    ScriptedAnswer ok;
    ok.result = DialogOk;
    // Only the level box is answered. The configuration box keeps the 1 it was built with, so OK
    // leaves both options at 1.
    ok.fields = {{"disable_level", "1"}};
    EXPECT_EQ(again.Answer(ok), DialogOk);
    EXPECT_EQ(MicRecConfDisabled, 1);
    EXPECT_EQ(MicRecALADisabled, 1);
    // The same store is reached without a script: the boxes are set directly and Confirm writes
    // them, taking both options from 1 to 0.
    again.SetBoxes(false, false);
    EXPECT_EQ(again.Confirm(), DialogOk);
    EXPECT_EQ(MicRecConfDisabled, 0);
    EXPECT_EQ(MicRecALADisabled, 0);
}

// The dialog as drawn shows its two labels as they read, no hidden id among them.
TEST(AdvancedConfigDialogTest, TheBoxesShowTheirLabelsWithoutHiddenIds) {
    std::string shown;
    {
    // The inner block ends the ImGui context before the checks run, which is why the text is
    // copied into a string declared outside it.
    HeadlessImGui ui;
    AdvancedConfigDialog dialog;
    ImGui::NewFrame();
    ImGui::Begin("Advanced Configuration");
    // Every text the frame draws goes to the log buffer as well.
    ImGui::LogToBuffer();
    dialog.Draw();
    // The copy has to be taken before LogFinish, which empties the log buffer.
    shown = ui.Context().LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::End();
    ImGui::Render();
    }
    EXPECT_NE(shown.find("Disable Automatic Recorder Configuration."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Disable Automatic Recording Level Adjustment."), std::string::npos) << shown;
    // ImGui uses ## in a label to start an id that is not drawn. Neither label contains a # of its
    // own, so one found here would be an id drawn as text.
    EXPECT_EQ(shown.find('#'), std::string::npos) << shown;
}

TEST_F(MicrophoneAppTest, TheCommandRunsTheDialogAndTheOptionsReachTheSettingsFileAtExit) {
    folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n[MicInput]\nMicRecConfDis=0\nMicRecALADis=1\n");
    Start(FakeDevices());
    EXPECT_EQ(MicRecALADisabled, 1);
    // Both boxes are toggled against the file's 0 and 1, so a Cancel that stored either of them
    // would be caught by the next two checks.
    Answer("answer dialog \"Advanced Configuration\" cancel disable_configuration=1 disable_level=0");
    app->HandleCommand(cmd::AdvancedConfiguration, CommandSource::Menu);
    EXPECT_EQ(MicRecConfDisabled, 0);
    EXPECT_EQ(MicRecALADisabled, 1);
    Answer("answer dialog \"Advanced Configuration\" ok disable_configuration=1 disable_level=0 after=3");
    app->HandleCommand(cmd::AdvancedConfiguration, CommandSource::Menu);
    EXPECT_EQ(MicRecConfDisabled, 1);
    EXPECT_EQ(MicRecALADisabled, 0);
    EXPECT_TRUE(script.Unexpected().empty());
    // Close writes the options out. The test then reads the file's raw text rather than the
    // globals, so values changed only in memory would not pass.
    app->Close();
    FlushProfileCache();
    const std::string ini = folder.Read("VL.INI");
    EXPECT_NE(ini.find("MicRecConfDis=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MicRecALADis=0"), std::string::npos) << ini;
}

TEST_F(MicrophoneAppTest, SetUpStartsTheReaderAndThePortCommandSwitchesItOffAndOn) {
    folder.Write("VL.INI", "[Main]\nInterfaceComm=Microphone\n");
    Start(FakeDevices());
    EXPECT_TRUE(app->Services().microphone->Running());
    EXPECT_TRUE(MicrophoneReaderRunning.load());
    // The recorder configuration chose the microphone before capturing.
    EXPECT_EQ(mixer->values, (std::vector<bool>{false, true}));
    // The signal is decoded while the test goes on, so the channel is polled instead of read once.
    // It began at 0.0 and has to come within 0.005 of 0.8.
    ASSERT_TRUE(WaitFor([&] { return std::abs(Aileron() - values[1]) < 0.005; })) << Aileron();

    Answer("answer dialog \"Select Interface Port\" ok port=none");
    app->HandleCommand(cmd::InterfacePort, CommandSource::Menu);
    EXPECT_FALSE(MicrophoneReaderRunning.load());
    // Checked without waiting: by the time the port command returns, the reader has stopped and
    // its device is closed.
    EXPECT_EQ(capture->closed.load(), 1);

    Answer("answer dialog \"Select Interface Port\" ok port=Microphone");
    app->HandleCommand(cmd::InterfacePort, CommandSource::Menu);
    EXPECT_TRUE(MicrophoneReaderRunning.load());
    // Switching back opens a second device instead of reusing the closed one. Close then brings
    // the closed count to 2 as well, so every open has its close.
    EXPECT_EQ(capture->opened.load(), 2);
    app->Close();
    EXPECT_FALSE(MicrophoneReaderRunning.load());
    EXPECT_EQ(capture->closed.load(), 2);
    // The reader has to be out of its read before the device is closed, and the fake recorder
    // notes it if that order is broken.
    EXPECT_FALSE(capture->closedWhileReading.load());
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(MicrophoneAppTest, NoRecordingDeviceGivesOneMessageNamingItAndTheKeyboardKeepsWorking) {
    folder.Write("VL.INI", "[Main]\nInterfaceComm=Microphone\n");
    // SDL's disk driver records from the file named in SDL_DISKAUDIOFILEIN. That file does not
    // exist, so opening the device fails. Both variables must be set before Start, which is when
    // the device is opened.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (folder.Path() + "/no-such-recording.raw").c_str(), 1);
    // Queued before Start because the message comes up during set-up. Without a waiting answer it
    // would count as unexpected.
    Answer("answer message \"Microphone Input\" ok");
    Start(MakeMicrophoneService(OpenDefaultSdlCapture, nullptr));
    RunFrames(*app, 3);
    EXPECT_FALSE(app->Services().microphone->Running());
    ASSERT_EQ(script.Log().size(), 1u);
    EXPECT_EQ(script.Log()[0].kind, "message");
    EXPECT_NE(script.Log()[0].text.find("recording device \""), std::string::npos) << script.Log()[0].text;
    EXPECT_NE(script.Log()[0].text.find("(disk)"), std::string::npos) << script.Log()[0].text;
    EXPECT_TRUE(script.Unexpected().empty());

    // The throttle on the keyboard still moves.
    EXPECT_EQ(ControlChannels[0]->ReadValue(), 0.0);
    InjectKey(app->MainWindow(), 'Q', true);
    RunFrames(*app, 2);
    // With Rate=0 in default.int the key does not creep: holding KeyUp takes the throttle from 0.0
    // to its full 1.0 within two frames.
    EXPECT_EQ(ControlChannels[0]->ReadValue(), 1.0);
    InjectKey(app->MainWindow(), 'Q', false);
    RunFrames(*app, 2);
    EXPECT_EQ(script.Log().size(), 1u);
}

TEST_F(MicrophoneAppTest, TheStatusLineSaysWhenTheTransmitterSignalIsLostAndWhenItIsBack) {
    folder.Write("VL.INI", "[Main]\nInterfaceComm=Microphone\n");
    auto owned = std::make_unique<SwitchedSignal>();
    // The application takes ownership in Start, so this reference is the test's only way to the
    // signal. It stays valid until TearDown drops the application.
    SwitchedSignal& microphone = *owned;
    Start(std::move(owned));
    ASSERT_TRUE(microphone.running);
    RunFrames(*app, 2);
    EXPECT_EQ(StatusText, kNormalStatus);

    microphone.present = false;
    microphone.losses = 1;
    RunFrames(*app, 2);
    EXPECT_EQ(Volantis::StatusLine(), "Status:Transmitter Signal Lost - Controls Held");
    // Further frames with the signal still missing leave the text standing.
    RunFrames(*app, 2);
    EXPECT_EQ(Volantis::StatusLine(), "Status:Transmitter Signal Lost - Controls Held");

    microphone.present = true;
    RunFrames(*app, 2);
    EXPECT_EQ(Volantis::StatusLine(), "Status:Transmitter Signal Back");

    // Lost and back again between two frames: both are said, one after the other.
    microphone.losses = 2;
    RunFrames(*app, 1);
    EXPECT_EQ(Volantis::StatusLine(), "Status:Transmitter Signal Lost - Controls Held");
    RunFrames(*app, 1);
    EXPECT_EQ(Volantis::StatusLine(), "Status:Transmitter Signal Back");

    // A crash message said after the loss is not overwritten by the return.
    microphone.present = false;
    microphone.losses = 3;
    RunFrames(*app, 1);
    // Written straight into the global, as another part of the program would do. The return is
    // announced only while the loss text is still the one shown.
    StatusText = "Status:Collision-Tree - Press F12 to Reload";
    microphone.present = true;
    RunFrames(*app, 2);
    EXPECT_EQ(Volantis::StatusLine(), "Status:Collision-Tree - Press F12 to Reload");
}

// The real reader on a transmitter that stops: the status line says so while the channel
// keeps its last value.
TEST_F(MicrophoneAppTest, ATransmitterThatStopsIsSaidOnTheStatusLineAndItsChannelHeld) {
    folder.Write("VL.INI", "[Main]\nInterfaceComm=Microphone\n");
    auto microphone = FakeDevices();
    // Without looping, the recorder has nothing more to give after its four frames. The flag is
    // set before Start so that the reader meets it from the beginning.
    capture->loop = false;
    Start(std::move(microphone));
    // The status line changes only as frames run, so each poll runs one frame before it looks.
    ASSERT_TRUE(WaitFor([&] {
        RunFrames(*app, 1);
        return Volantis::StatusLine() == "Status:Transmitter Signal Lost - Controls Held";
    })) << Volantis::StatusLine();
    // The aileron still reads 0.8 after the loss and has not fallen back to the 0.0 set in SetUp.
    EXPECT_NEAR(Aileron(), values[1], 0.005);
}

}  // namespace
