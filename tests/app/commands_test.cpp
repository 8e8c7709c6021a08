// The main window's commands in one process, against a fake scene: the table's effects on
// the settings and check marks, the camera commands, reset, the interface commands and the
// scene and model commands with scripted file-dialog answers.

#include "app/control_panel/control_panel_window.h"
#include "app/outside_programs/outside_programs.h"
#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/menu_auto_list.h"
#include "app/settings.h"
#include "app/stick_display/stick_display_window.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "expr/quick_parameters.h"
#include "input/interface_config.h"
#include "input/serial_transmitter.h"
#include "model/globals.h"
#include "platform/render/device.h"
#include "platform/system/files.h"
#include "platform/system/ini.h"
#include "platform/window/event_injection.h"
#include "platform/window/key_map.h"
#include "scene/globals.h"
#include "tests/app/run_frames.h"
#include "tests/platform/render/bmp_writer.h"
#include "tests/support/fake_programs.h"
#include "tests/support/temp_folder.h"

#include "app/configure_inputs/configure_inputs_window.h"
#include "input/channels.h"
#include "input/control_channels.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// Cuts the folders and everything from the first dot: "/tmp/x/SCENES/field/field.sce" becomes
// "field". The log entries stay short and do not depend on the temporary folder's name.
std::string Stem(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

// Every call the application made on its scenes, in order ("load field", "model trainer").
struct CallLog {
    std::vector<std::string> calls;
    int renders = 0;
    // Kept in the log and not in a scene, because a command may replace the scene; a test can
    // change the answer at any time, and the scene asks for it anew at each call.
    bool flownModelHasView = true;  // what the scenes answer
    void Add(const std::string& call) { calls.push_back(call); }
};

// Stands in for a loaded scene. It reads no file: its titles come from the file names, so
// "lake.sce" has the short title "lake" and "trainer.3dm" the main title "The trainer". Loading,
// device and reset calls go to the log, and the remaining answers are constants or plain fields.
class FakeScene final : public SimScene {
public:
    // Holds the log by reference, so the log has to outlive the scenes the application owns.
    FakeScene(CallLog& log, std::string path) : log_(log), path_(std::move(path)) {}
    void Load() override { log_.Add("load " + Stem(path_)); }
    void LoadMainModel(const std::string& modelPath) override {
        modelPath_ = modelPath;
        log_.Add("model " + Stem(modelPath));
    }
    std::string ShortTitle() const override { return Stem(path_); }
    std::string MainTitle() const override { return modelPath_.empty() ? "" : "The " + Stem(modelPath_); }
    std::string FilePath() const override { return path_; }
    std::string MainModelPath() const override { return modelPath_; }
    double TimeFactor() const override { return 1.0; }
    double FieldOfView() const override { return 0.75; }
    double FogStart() const override { return 5.0; }
    double FogEnd() const override { return 100.0; }
    double SoundRolloffFactor() const override { return 0.3; }
    void FrameMove(double) override {}
    // Counted instead of logged: a render comes with the frames and not with a command, and
    // entries for it would break the exact comparisons of the call list.
    void Render(Device& device) override {
        ++log_.renders;
        device.BeginScene();
        device.EndScene();
    }
    void SetLights(Device&) override {}
    void CreateDeviceObjects(Device&) override { log_.Add("create devices " + Stem(path_)); }
    void ReleaseDeviceObjects() override { log_.Add("release devices " + Stem(path_)); }
    void InvalidateDeviceObjects() override { log_.Add("invalidate " + Stem(path_)); }
    void Reset() override { log_.Add("reset " + Stem(path_)); }
    bool GroundViewer() const override { return groundViewer_; }
    // Not logged. Tests read the state back through GroundViewer, and an empty call list after a
    // view command therefore still means that NextView was not called.
    void SetGroundViewer(bool groundViewer) override { groundViewer_ = groundViewer; }
    void NextView() override { log_.Add("next view"); }
    bool FlownModelHasView() const override { return log_.flownModelHasView; }
    QParmObject* SceneQuickParameters() override { return &quick_; }
    // Null until a model has been loaded, the state in which the quick-edit test expects the
    // message "No Model Loaded".
    QParmObject* ModelQuickParameters() override { return modelPath_.empty() ? nullptr : &quick_; }

private:
    CallLog& log_;
    std::string path_;
    std::string modelPath_;
    bool groundViewer_ = true;
    QParmObject quick_;
};

// Logs the creation with the full path, unlike the scene's own entries, so a test can tell that
// the right file was chosen and not merely one with the same name.
class FakeSubsystem final : public SceneSubsystem {
public:
    explicit FakeSubsystem(CallLog& log) : log_(log) {}
    std::unique_ptr<SimScene> CreateScene(const std::string& path) override {
        log_.Add("new " + path);
        return std::make_unique<FakeScene>(log_, path);
    }

private:
    CallLog& log_;
};

// Keeps track of whether it is running, because the application's choice to stop it first depends
// on that answer: a first selection logs no "mic stop", a second one does.
class FakeMicrophone final : public MicrophoneInput {
public:
    explicit FakeMicrophone(CallLog& log) : log_(log) {}
    void Prepare() override { log_.Add("mic prepare"); }
    void Start() override {
        log_.Add("mic start");
        running_ = true;
    }
    bool Running() const override { return running_; }
    void Stop() override {
        log_.Add("mic stop");
        running_ = false;
    }

private:
    CallLog& log_;
    bool running_ = false;
};

// Records which scene and model a header was written for, such as "header field trainer".
class FakeRecorder final : public FlightRecorder {
public:
    explicit FakeRecorder(CallLog& log) : log_(log) {}
    void WriteSceneHeader(const RecordedScene& scene) override {
        log_.Add("header " + Stem(scene.scenePath) + " " + Stem(scene.modelPath));
    }

private:
    CallLog& log_;
};

class FakeSound final : public SoundDevice {
public:
    explicit FakeSound(CallLog& log) : log_(log) {}
    bool HasListener() const override { return true; }
    // std::to_string prints six decimals, so the fake scene's factor 0.3 appears in the expected
    // lists as "rolloff 0.300000".
    void SetRolloffFactor(double rolloff) override { log_.Add("rolloff " + std::to_string(rolloff)); }

private:
    CallLog& log_;
};

// Runs the whole application on a temporary program folder. SetUp writes the files, a test may
// change them, and Start then reads the settings and builds the application. Command calls the
// handler directly; whatever the application puts off until later needs Frames as well. The fakes
// share one log, which Calls hands over and empties, so each comparison covers what happened since
// the previous one.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(folder.Path());
        // Profiles are cached, so entries left from an earlier test's files are dropped before
        // this test's files are written and read.
        FlushProfileCache();
        folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n");
        // Names the scene the list begins with: Start opens field, while lake stays out of the
        // list until a test opens or adds it.
        folder.Write("scene.def", "SCENES\\field\\field.sce\n");
        folder.Write("SCENES/field/field.sce", "[Main]\nShortTitle=Field\n");
        folder.Write("SCENES/lake/lake.sce", "[Main]\nShortTitle=Lake\n");
        folder.Write("MODELS/trainer.3dm", "[Main]\n");
        folder.Write("other.int", "[Throttle]\n");
        // The port name is a global that the port test changes; TearDown puts this value back.
        savedPort = InterfacePortName;
        ResetState();
    }
    void TearDown() override {
        // The application goes first, while the log, the script and the folder its parts refer to
        // still exist and before the globals are set back.
        app.reset();
        InterfacePortName = savedPort;
        ResetState();
        FlushProfileCache();
    }
    // These globals belong to the process and not to the application object, so a value left by
    // one test would change the next: a RecordingState of 2, for example, makes most scene
    // commands do nothing.
    static void ResetState() {
        RecordingState = 0;
        SkipNextStep = 0;
        AutoOrbitPending = 0;
        CameraState = 0;
        ViewKeyPulseActive = 0;
        ViewKeyPulseFrames = 0;
        std::fill(std::begin(KeyStates), std::end(KeyStates), 0);
    }
    // The settings are read before the application is built. An ASSERT that fails in here leaves
    // this helper but not the calling test, which then goes on; the first failure reported is the
    // one to look at.
    void Start() {
        ReadSettings();
        // Begins with idle services and replaces just the three whose calls the tests compare.
        // Others, such as the control panel or the stick display, are put in by the tests that
        // need them.
        AppServices services = MakeIdleServices();
        services.microphone = std::make_unique<FakeMicrophone>(log);
        services.recorder = std::make_unique<FakeRecorder>(log);
        services.sound = std::make_unique<FakeSound>(log);
        app = std::make_unique<Volantis>(std::make_unique<FakeSubsystem>(log), std::move(services),
                                         std::make_unique<OfflineNetSession>());
        app->Ui().SetScript(&script);
        // Each frame counts as 16 ms whatever the machine's speed, so results do not depend on
        // real time.
        app->Clock().UseFixedStep(16);
        ASSERT_EQ(app->MakeMainWindow(), 0);
        ASSERT_EQ(app->Create(), 0);
        // Starting the application loads a scene and makes its own calls. They are forgotten here
        // together with the skipped step, so a test sees the effects of its commands alone.
        log.calls.clear();
        SkipNextStep = 0;
    }
    void Frames(int count) { RunFrames(*app, count); }
    // The application with its control panel window and the panel's pictures.
    void StartWithControlPanel() {
        Start();
        // The panel needs the finished application, so it is made after Start. The two small
        // pictures are in the folder before a test opens the panel.
        app->Services().controlPanel = MakeControlPanelWindow(*app);
        BmpSpec picture;
        picture.pixels = std::string(4, '\x20');
        folder.Write("cskin.bmp", BuildBmp(picture));
        folder.Write("thumbn.bmp", BuildBmp(picture));
    }
    // Goes past the menu itself, so the handler has run when this returns. A dialog opened by the
    // handler takes its answer during the call, which is why Answer has to come before Command.
    void Command(int id) { app->HandleCommand(id, CommandSource::Menu); }
    // Adds one line to the end of the script. A line that cannot be parsed fails at once with the
    // parser's reason, instead of later as a dialog without an answer.
    void Answer(const std::string& line) {
        std::string error;
        ASSERT_TRUE(script.AddLines(line + "\n", error)) << error;
    }
    bool Checked(int id) const { return app->MainMenu.IsChecked(id); }
    void Click(ImVec2 at) { ClickAt(*app, static_cast<int>(at.x), static_cast<int>(at.y)); }
    // The Configure Inputs window as drawn in the last frame, opened for the user (no script).
    static ImGuiWindow* ConfigureInputsWindowShown() {
        // ImGui keeps a window's record after it is no longer drawn, so finding it by name is not
        // enough; Active tells whether the last frame drew it.
        ImGuiWindow* window = ImGui::FindWindowByName("Configure Inputs");
        return window && window->Active ? window : nullptr;
    }
    // Works out screen coordinates from the window's present position: the button's offset counts
    // from below the title bar, and 35 and 12 move the point from the button's corner into the
    // button. Without the window it returns (0, 0), so the click misses and the test's next check
    // fails.
    static ImVec2 ButtonCentre(ConfigureInputsButton button) {
        ImGuiWindow* window = ConfigureInputsWindowShown();
        if (!window) return ImVec2(0, 0);
        return ImVec2(window->Pos.x + static_cast<float>(ConfigureInputsButtonX(button)) + 35.0f,
                      window->Pos.y + window->TitleBarHeight() + static_cast<float>(kConfigureInputsButtonY) + 12.0f);
    }
    // The close box at the right end of the title bar.
    static ImVec2 CloseBoxCentre() {
        ImGuiWindow* window = ConfigureInputsWindowShown();
        if (!window) return ImVec2(0, 0);
        const ImGuiStyle& style = ImGui::GetStyle();
        const float size = window->CalcFontSize();
        // Steps back from the right edge by the padding and half the font size. For a window at x
        // 100 and 400 wide, with padding 4 and size 13, x is 100 + 400 - 4 - 6.5 = 489.5.
        return ImVec2(window->Pos.x + window->Size.x - style.FramePadding.x - size * 0.5f,
                      window->Pos.y + style.FramePadding.y + size * 0.5f);
    }
    // Opens Configure Inputs for the user and lets it draw.
    void OpenConfigureInputsForTheUser() {
        // Without a script the window is drawn and stays open; with one it would be answered at
        // once. The script is put back at the end, so file dialogs and messages opened from the
        // window still get their answers.
        app->Ui().SetScript(nullptr);
        Command(cmd::Calibrate);
        // The click positions are taken from the drawn window, so it must have been through its
        // first frames before a test asks for them.
        Frames(2);
        ASSERT_NE(ConfigureInputsWindowShown(), nullptr);
        // The menu item is disabled while the window is open and has to be enabled again after
        // closing.
        EXPECT_FALSE(app->MainMenu.IsEnabled(cmd::Calibrate));
        app->Ui().SetScript(&script);
    }
    // Empties the cache first so that the text comes from the file on disk. The fallback "(none)"
    // tells a missing key from one with an empty value.
    std::string ProfileText(const std::string& file, const char* section, const char* key) {
        FlushProfileCache();
        return ReadProfileString(folder.File(file), section, key, "(none)");
    }
    // The calls made by the last command, then forgotten.
    std::vector<std::string> Calls() {
        std::vector<std::string> calls = std::move(log.calls);
        // A vector that was moved from may be in any valid state; clear makes it certainly empty
        // for the next command.
        log.calls.clear();
        return calls;
    }
    // The device hooks a reset calls, which these tests do not look at.
    std::vector<std::string> CallsBesideDeviceReset() {
        // A device reset can add "invalidate" entries whose number and place are not what these
        // tests are about. Dropping them lets the order of the other calls be compared exactly.
        std::vector<std::string> calls;
        for (std::string& call : Calls())
            if (call.rfind("invalidate", 0) != 0) calls.push_back(std::move(call));
        return calls;
    }

    TempFolder folder;
    // Stand-ins of the desktop's programs first on PATH, restored after the application went.
    FakePrograms fakes;
    CallLog log;
    DialogScript script;
    std::unique_ptr<Volantis> app;
    std::string savedPort;
};

TEST_F(CommandsTest, SwitchesAreInvertedWithTheirCheckMarks) {
    Start();
    struct Switch {
        int id;
        uint8_t* value;
        // False for the one command whose name is the opposite of its variable: High Detail is
        // checked while LowDetail is 0.
        bool checkedWhenOn;
    };
    const Switch switches[] = {
        {cmd::Highlights, &HighLights, true},           {cmd::Reflections, &Reflections, true},
        {cmd::Transparency, &Transparency, true},       {cmd::HighDetail, &LowDetail, false},
        {cmd::Shadows, &Shadows, true},                 {cmd::AutoOrbit, &AutoOrbitEnabled, true},
        {cmd::CrashExamination, &CrashExamination, true}, {cmd::Collisions, &CollisionsEnabled, true},
    };
    for (const Switch& entry : switches) {
        SCOPED_TRACE(entry.id);
        const uint8_t before = *entry.value;
        for (int round = 0; round < 2; ++round) {
            // Inverts the starting value in the first round and restores it in the second. From 0
            // the two rounds expect 1 and then 0; from 1 they expect 0 and then 1, so the test
            // does not depend on the settings' defaults.
            const uint8_t expected = (round == 0) == (before == 0) ? 1 : 0;
            Command(entry.id);
            EXPECT_EQ(*entry.value, expected);
            EXPECT_EQ(Checked(entry.id), (expected != 0) == entry.checkedWhenOn);
        }
        // A switch does not interrupt the flight: the next step is not skipped, and the check
        // below shows that the scene is not called either.
        EXPECT_EQ(SkipNextStep, 0);
    }
    EXPECT_TRUE(Calls().empty());

    // Auto orbit starts or ends the orbit with it; crash examination arms the camera or
    // leaves it manual.
    AutoOrbitEnabled = 1;
    // Set to 1 by hand just above, so the first command switches it off and ends a pending orbit,
    // and the second switches it on and requests one.
    Command(cmd::AutoOrbit);
    EXPECT_EQ(AutoOrbitPending, 0);
    Command(cmd::AutoOrbit);
    EXPECT_EQ(AutoOrbitPending, 1);
    CrashExamination = 1;
    Command(cmd::CrashExamination);
    // The first command switched crash examination off, which gives camera state 3; switching it
    // on again gives 0.
    EXPECT_EQ(CameraState, 3);
    Command(cmd::CrashExamination);
    EXPECT_EQ(CameraState, 0);
}

TEST_F(CommandsTest, ChoicesSetTheirValueAndCheckOneItemOfTheGroup) {
    Start();
    struct Choice {
        int id;
        int32_t* value;
        int32_t expected;
        // The first and last identifier of the menu group, both included. The check walks from one
        // to the other, so a group's identifiers must follow one another without gaps.
        int firstId, lastId;
    };
    // Within a group each row chooses a different item from the row before, so the old check mark
    // has to disappear for the test to pass. The accuracy rows, for example, go 3, 1, 2.
    const Choice choices[] = {
        {cmd::RenderDots, &RenderMode, 1, cmd::RenderDots, cmd::RenderSmooth},
        {cmd::RenderWireframe, &RenderMode, 2, cmd::RenderDots, cmd::RenderSmooth},
        {cmd::RenderFlat, &RenderMode, 3, cmd::RenderDots, cmd::RenderSmooth},
        {cmd::RenderSmooth, &RenderMode, 4, cmd::RenderDots, cmd::RenderSmooth},
        {cmd::LowAccuracy, &PhysicsAccuracy, 3, cmd::HighAccuracy, cmd::LowAccuracy},
        {cmd::HighAccuracy, &PhysicsAccuracy, 1, cmd::HighAccuracy, cmd::LowAccuracy},
        {cmd::MediumAccuracy, &PhysicsAccuracy, 2, cmd::HighAccuracy, cmd::LowAccuracy},
        {cmd::ZoomWindow, &ViewMode, 2, cmd::AutoZoom, cmd::ZoomWindow},
        {cmd::AutoZoom, &ViewMode, 1, cmd::AutoZoom, cmd::ZoomWindow},
    };
    for (const Choice& entry : choices) {
        SCOPED_TRACE(entry.id);
        Command(entry.id);
        EXPECT_EQ(*entry.value, entry.expected);
        // Looks at the whole group and not just the chosen item, so a second mark left standing is
        // found too.
        for (int id = entry.firstId; id <= entry.lastId; ++id) EXPECT_EQ(Checked(id), id == entry.id) << id;
    }
    EXPECT_EQ(SkipNextStep, 0);
}

TEST_F(CommandsTest, ViewCyclingSwitchesBetweenGroundViewerModelViewsAndViewModes) {
    Start();
    // Fixes the starting mode, so that the toggles further down are known to give 2 and then 1.
    ViewMode = 1;
    SimScene& scene = *app->Scene();
    ASSERT_TRUE(scene.GroundViewer());
    // F11 through the accelerator: the first press shows the model's current view.
    InjectKey(app->MainWindow(), vk::F(11), true);
    InjectKey(app->MainWindow(), vk::F(11), false);
    // The injected key is handled when a frame runs, not at the injection.
    Frames(1);
    EXPECT_FALSE(scene.GroundViewer());
    // Leaving the ground viewer does not also move on to the next view; otherwise the view the
    // model was last left in would be passed over. The second command does call it.
    EXPECT_TRUE(Calls().empty());
    Command(cmd::CycleAircraftViews);
    EXPECT_EQ(Calls(), (std::vector<std::string> {"next view"}));
    EXPECT_FALSE(scene.GroundViewer());

    // F10 while the model's view is shown only brings back the ground viewer; then it
    // toggles the view mode.
    Command(cmd::CycleSceneViews);
    EXPECT_TRUE(scene.GroundViewer());
    EXPECT_EQ(ViewMode, 1);
    Command(cmd::CycleSceneViews);
    EXPECT_EQ(ViewMode, 2);
    EXPECT_TRUE(Checked(cmd::ZoomWindow));
    EXPECT_FALSE(Checked(cmd::AutoZoom));
    Command(cmd::CycleSceneViews);
    EXPECT_EQ(ViewMode, 1);
    EXPECT_TRUE(Checked(cmd::AutoZoom));
    EXPECT_TRUE(scene.GroundViewer());
}

TEST_F(CommandsTest, ViewMenuCommandsPulseTheirCameraKey) {
    Start();
    for (int id = cmd::ZoomIn; id <= cmd::RotateDown; ++id) {
        SCOPED_TRACE(id);
        ViewKeyPulseActive = 0;
        ViewKeyPulseFrames = 0;
        Command(id);
        // The identifiers and the function keys run in parallel from ZoomIn and F4: an identifier
        // two above ZoomIn belongs to F6.
        const int key = vk::F(4 + id - cmd::ZoomIn);
        EXPECT_EQ(KeyStates[key], 1);
        // Read straight after the command, before any frame has run.
        EXPECT_EQ(ViewKeyPulseFrames, 9);
        EXPECT_EQ(ViewKeyPulseActive, 1);
        // No frame runs in this loop to end the pulse, so the key is released by hand. A key still
        // held from an earlier round could not hide a command that presses the wrong one.
        KeyStates[key] = 0;
    }
    // The key after the range stays up, so no command reaches beyond the camera keys into the one
    // for cycling scene views.
    EXPECT_EQ(KeyStates[vk::F(10)], 0);
    EXPECT_EQ(SkipNextStep, 0);
}

TEST_F(CommandsTest, ResetRestartsTheFlightAndSkipsTheStepExceptDuringPlayback) {
    Start();
    AutoOrbitEnabled = 1;
    AutoOrbitPending = 0;
    Command(cmd::Reset);
    std::vector<std::string> calls = Calls();
    ASSERT_FALSE(calls.empty());
    // The scene is reset before the device. The device's call is only looked for somewhere in the
    // list, since its exact place is not part of the rule.
    EXPECT_EQ(calls[0], "reset field");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "invalidate field"), calls.end()) << "the device is reset";
    EXPECT_EQ(AutoOrbitPending, 1);
    EXPECT_EQ(SkipNextStep, 1);

    SkipNextStep = 0;
    AutoOrbitEnabled = 0;
    AutoOrbitPending = 0;
    Command(cmd::Reset);
    EXPECT_EQ(AutoOrbitPending, 0);
    // With auto orbit off the same reset reaches the scene but requests no orbit.
    EXPECT_EQ(CallsBesideDeviceReset(), (std::vector<std::string> {"reset field"}));

    // State 2 is playback: the command is ignored altogether, without a reset and without a
    // skipped step.
    RecordingState = 2;
    SkipNextStep = 0;
    Command(cmd::Reset);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(SkipNextStep, 0);
}

TEST_F(CommandsTest, FrameworkCommandsAndUnknownIdentifiers) {
    Start();
    // Single step: the frames stop moving and one step is taken.
    ASSERT_TRUE(app->FrameMoving);
    Command(cmd::SingleStep);
    EXPECT_FALSE(app->FrameMoving);
    EXPECT_TRUE(app->SingleStep);
    Command(cmd::ToggleFrameMoving);
    EXPECT_TRUE(app->FrameMoving);

    // Scene-list items and unknown identifiers only skip the next step; during playback
    // not even that. Participants' items do nothing without a session.
    for (int id : {41001, 40007, 45000, 44001}) {
        SkipNextStep = 0;
        Command(id);
        // 41001 and 40007 lie below 44000 and expect a skipped step; 45000 and 44001 expect none.
        EXPECT_EQ(SkipNextStep, id < 44000 ? 1 : 0) << id;
    }
    RecordingState = 2;
    SkipNextStep = 0;
    Command(41001);
    EXPECT_EQ(SkipNextStep, 0);
    EXPECT_TRUE(Calls().empty());

    // About pauses the frames while it is shown.
    RecordingState = 0;
    Answer("answer dialog Volantis ok");
    Command(cmd::About);
    // The pause made for the dialog has been taken back by the time the command returns; a count
    // above 0 would leave the frames standing.
    EXPECT_EQ(app->PauseCount, 0);
    ASSERT_EQ(script.Log().size(), 1u);
    EXPECT_EQ(script.Log()[0].title, "Volantis");

    // Exit closes the window through the normal shutdown.
    Command(cmd::Exit);
    EXPECT_TRUE(app->QuitRequested());
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, InterfaceConfigurationsFromTheListAndTheFileDialog) {
    Start();
    const std::string other = folder.Path() + "/other.int";
    // The path is relative to the folder the dialog opens in, here the program folder.
    Answer("answer file Open ok path=other.int");
    // The chosen configuration is shown in the Configure Inputs window.
    Answer("answer dialog \"Configure Inputs\" cancel");
    Command(cmd::OpenInterfaceConfig);
    EXPECT_EQ(InterfaceConfigPath, other);
    EXPECT_EQ(InterfacesList->CurrentPath(), other);
    EXPECT_EQ(SkipNextStep, 1);
    EXPECT_TRUE(app->MainMenu.IsEnabled(cmd::Calibrate));

    // The list's item of the default configuration takes it back.
    int defaultId = 0;
    // An item's identifier depends on its place in the list, which the command above has changed,
    // so it is looked up by path among the first 20 instead of being assumed. It stays 0 if the
    // file is not listed, which the ASSERT below catches.
    for (int id = kInterfacesListBaseId; id < kInterfacesListBaseId + 20 && defaultId == 0; ++id)
        if (InterfacesList->PathForId(id) == folder.Path() + "/default.int") defaultId = id;
    ASSERT_NE(defaultId, 0);
    SkipNextStep = 0;
    Answer("answer dialog \"Configure Inputs\" cancel");
    Command(defaultId);
    EXPECT_EQ(InterfaceConfigPath, folder.Path() + "/default.int");
    EXPECT_EQ(InterfacesList->CurrentPath(), folder.Path() + "/default.int");
    EXPECT_EQ(SkipNextStep, 1);

    // A cancelled dialog changes nothing but the step.
    Answer("answer file Open cancel");
    // Cleared so that the 1 expected below can come only from the cancelled command and not from
    // the one before.
    SkipNextStep = 0;
    Command(cmd::OpenInterfaceConfig);
    EXPECT_EQ(InterfaceConfigPath, folder.Path() + "/default.int");
    EXPECT_EQ(SkipNextStep, 1);
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, PortSelectionSwitchesBetweenMicrophoneAndSerialInput) {
    Start();
    Answer("answer dialog \"Select Interface Port\" ok port=Microphone");
    Command(cmd::InterfacePort);
    EXPECT_EQ(InterfacePortName, "Microphone");
    // The microphone was not running yet, so no stop comes between prepare and start.
    EXPECT_EQ(Calls(), (std::vector<std::string> {"mic prepare", "mic start"}));
    EXPECT_FALSE(SerialReaderRunning());

    // Chosen again: the running input is stopped before it starts anew.
    Answer("answer dialog \"Select Interface Port\" ok port=Microphone");
    Command(cmd::InterfacePort);
    // Prepare comes before the stop, so it must cope with an input that is still running.
    EXPECT_EQ(Calls(), (std::vector<std::string> {"mic prepare", "mic stop", "mic start"}));

    Answer("answer dialog \"Select Interface Port\" ok port=none");
    Command(cmd::InterfacePort);
    EXPECT_EQ(InterfacePortName, "none");
    // Choosing "none" stops the running input and prepares nothing.
    EXPECT_EQ(Calls(), (std::vector<std::string> {"mic stop"}));
    EXPECT_EQ(app->PauseCount, 0);
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, OpenSceneReplacesTheSceneInOrder) {
    Start();
    const std::string lake = folder.Path() + "/SCENES/lake/lake.sce";
    Answer("answer file Open ok path=SCENES/lake/lake.sce");
    Command(cmd::OpenScene);
    // The old scene gives up its device objects before the new one is created. The new scene is
    // loaded and its rolloff factor passed to the sound before its own device objects are made.
    // There is no "model" entry, since none was flown.
    EXPECT_EQ(CallsBesideDeviceReset(),
              (std::vector<std::string> {"release devices field", "new " + lake, "load lake", "rolloff 0.300000",
                                         "create devices lake"}));
    EXPECT_EQ(app->WindowTitle(), "Volantis:lake");
    EXPECT_EQ(app->Scene()->FilePath(), lake);
    EXPECT_EQ(ScenesList->ChosenPath, lake);
    EXPECT_EQ(SkipNextStep, 1);
    // Frames after the exchange must still draw: the counter belongs to the shared log, so it goes
    // on across scenes and only its growth matters.
    int renders = log.renders;
    Frames(2);
    EXPECT_GT(log.renders, renders);
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, OpenModelFliesItInTheCurrentSceneAndReloadReadsBothAgain) {
    Start();
    const std::string field = folder.Path() + "/SCENES/field/field.sce";
    const std::string trainer = folder.Path() + "/MODELS/trainer.3dm";
    // Reload without a flown model only skips the step.
    Command(cmd::ReloadScene);
    // Without a model there is nothing to fly again, so not even the scene is read anew.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(SkipNextStep, 1);

    AutoOrbitEnabled = 1;
    AutoOrbitPending = 0;
    SkipNextStep = 0;
    Answer("answer file Open ok path=trainer.3dm");  // the dialog opens in the models folder
    Command(cmd::OpenModel);
    // Opening a model builds the current scene anew and does not change the existing one. The
    // model is loaded after the rolloff factor is set and before the device objects are created.
    // Reload makes the same calls, so the list serves for both.
    const std::vector<std::string> replacement = {"release devices field", "new " + field,     "load field",
                                                  "rolloff 0.300000",      "model trainer", "create devices field"};
    EXPECT_EQ(CallsBesideDeviceReset(), replacement);
    EXPECT_EQ(app->WindowTitle(), "Volantis:field; The trainer");
    EXPECT_EQ(app->Scene()->MainModelPath(), trainer);
    EXPECT_EQ(AutoOrbitPending, 1);
    EXPECT_EQ(SkipNextStep, 1);

    // While recording, every replacement writes a scene header.
    RecordingState = 1;
    Command(cmd::ReloadScene);
    std::vector<std::string> withHeader = replacement;
    // The header comes after the finished replacement, so it names the scene and model that the
    // recording goes on with.
    withHeader.push_back("header field trainer");
    EXPECT_EQ(CallsBesideDeviceReset(), withHeader);
    EXPECT_EQ(app->WindowTitle(), "Volantis:field; The trainer");
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, AMissingOrCancelledFileKeepsTheSceneAndPlaybackShowsNoDialog) {
    Start();
    // The pointer shows that the very same scene object stays in use; a reload of the same file
    // would have the same path and title.
    SimScene* before = app->Scene();
    // The missing file leads to three dialogs in a row: the file dialog, the message, and the file
    // dialog again, which the last answer cancels. The three records in the log confirm this.
    Answer("answer file Open ok path=SCENES/gone.sce");
    Answer("answer message Open ok");
    Answer("answer file Open cancel");
    Command(cmd::OpenScene);
    ASSERT_EQ(script.Log().size(), 3u);
    EXPECT_EQ(script.Log()[1].kind, "message");
    EXPECT_EQ(script.Log()[1].text, "gone.sce\nFile not found.\nPlease verify the correct file name was given.");
    EXPECT_EQ(app->Scene(), before);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(SkipNextStep, 1);
    EXPECT_EQ(app->WindowTitle(), "Volantis:field");
    int renders = log.renders;
    Frames(2);
    EXPECT_GT(log.renders, renders);

    Answer("answer file Open cancel");
    SkipNextStep = 0;
    Command(cmd::OpenModel);
    EXPECT_EQ(app->Scene(), before);
    EXPECT_EQ(SkipNextStep, 1);

    // During playback the scene commands do nothing at all.
    RecordingState = 2;
    // The number of dialogs must stay the same over the three commands. No answers are left in the
    // script, so a dialog that did appear would also be listed as unexpected.
    const size_t dialogs = script.Log().size();
    for (int id : {cmd::OpenScene, cmd::OpenModel, cmd::ReloadScene}) {
        SkipNextStep = 0;
        Command(id);
        EXPECT_EQ(SkipNextStep, 0) << id;
    }
    EXPECT_EQ(script.Log().size(), dialogs);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, ShowControlsOpensTheStickDisplayDrawnEveryFrame) {
    // Replaces the text from SetUp before Start reads it. InterfaceComm=none is repeated because
    // the whole file is written again.
    folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n[ControlDisplay]\nMode=1\n");
    Start();
    // The function given here answers 0.5 for each channel, a centred stick, which the form shows
    // as position 36 on all four axes.
    auto owned = std::make_unique<StickDisplayWindow>(app->Ui(), app->MainMenu, [](int) { return 0.5; }, nullptr);
    // Kept because ownership goes to the services in the next line; the reference stays valid as
    // long as they hold the window.
    StickDisplayWindow& display = *owned;
    app->Services().stickDisplay = std::move(owned);

    Command(cmd::ShowControls);
    EXPECT_TRUE(display.IsOpen());
    EXPECT_FALSE(app->MainMenu.IsEnabled(cmd::ShowControls));
    Frames(3);
    EXPECT_EQ(display.Form().Positions(), (StickPositions{36, 36, 36, 36}));

    // "Config." runs the sheet through the posted command, between frames.
    Answer("answer dialog \"Configure Mode Display\" ok M1RightYRev=1");
    // Only posts the request. The sheet opens during the frames that follow and finds the answer
    // queued above.
    display.RequestConfiguration();
    Frames(2);
    EXPECT_EQ(display.Form().Settings().mode1.reversed[RightY], 1);
    // Reversing a centred stick leaves it where it was, so 36 is still expected; the check before
    // this one proves that the setting arrived.
    EXPECT_EQ(display.Form().Positions()[RightY], 36);

    display.Close();
    EXPECT_TRUE(app->MainMenu.IsEnabled(cmd::ShowControls));
    // Closing has stored the settings. Without the flush the values could come from the cache
    // instead of the file.
    FlushProfileCache();
    EXPECT_EQ(ReadProfileInt(SettingsFilePath, "ControlDisplay", "M1RightYRev", 0), 1);
    EXPECT_EQ(ReadProfileInt(SettingsFilePath, "ControlDisplay", "Mode", 0), 1);
    Frames(1);
    EXPECT_TRUE(script.Unexpected().empty());
    EXPECT_EQ(script.Remaining(), 0u);
}

// The scenes are never offered in the menu, and no command acts on a scene's item: a scene
// opened through File > Open Scene (a new entry of the scene list, or one moved to its
// front) and a scene the control panel starts leave the Skyfair menu as it was, the scene
// list's separator last.
TEST_F(CommandsTest, OpenedAndStartedScenesAreNotOfferedInTheSkyfairMenu) {
    StartWithControlPanel();
    const Menu* skyfair = app->MainMenu.SubmenuAt(1);
    ASSERT_NE(skyfair, nullptr);
    // Reads the captions anew at each call, so the comparison in the loop sees the menu as it is
    // after that step.
    auto captions = [skyfair] {
        std::vector<std::string> all;
        for (size_t i = 0; i < skyfair->ItemCount(); ++i) all.push_back(skyfair->ItemAt(i)->caption);
        return all;
    };
    const std::vector<std::string> before = captions();
    ASSERT_EQ(skyfair->ItemAt(skyfair->ItemCount() - 1)->type, MenuItem::Type::Separator);
    const std::string lake = folder.Path() + "/SCENES/lake/lake.sce";
    const std::string field = folder.Path() + "/SCENES/field/field.sce";
    const struct {
        const char* how;
        std::string answer;
        int command;
        std::string scene;
    } steps[] = {
        {"a new scene opened", "answer file Open ok path=SCENES/lake/lake.sce", cmd::OpenScene, lake},
        {"the start scene opened again", "answer file Open ok path=SCENES/field/field.sce", cmd::OpenScene, field},
        {"the control panel's second line started", "answer dialog \"Control Panel\" ok scene=1", cmd::ControlPanel, lake},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.how);
        Answer(step.answer);
        Command(step.command);
        // A start from the control panel takes effect in the next frame; for the other two steps
        // the frame does no harm.
        Frames(1);
        EXPECT_EQ(app->Scene()->FilePath(), step.scene);
        EXPECT_EQ(ScenesList->CurrentPath(), step.scene) << "the scene list keeps it";
        EXPECT_EQ(captions(), before);
        for (size_t i = 0; i < skyfair->ItemCount(); ++i) {
            const int32_t id = skyfair->ItemAt(i)->id;
            // The scene list's items would have identifiers strictly between its base and the end
            // of its block. Checking these as well finds an item whose caption happens to match an
            // old one.
            EXPECT_FALSE(id > kScenesListBaseId && id < kScenesListBaseId + kListIdBlock) << skyfair->ItemAt(i)->caption;
        }
    }
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, ControlPanelStartLoadsTheChosenSceneWithTheFlownModel) {
    StartWithControlPanel();
    const std::string lake = folder.Path() + "/SCENES/lake/lake.sce";
    const std::string trainer = folder.Path() + "/MODELS/trainer.3dm";
    Answer("answer file Open ok path=trainer.3dm");
    Command(cmd::OpenModel);
    // The list now has three lines with lake in the middle, so picking the first or the last line
    // by mistake would load another scene.
    ScenesList->AddEntry(lake);
    ScenesList->AddEntry(folder.Write("SCENES/hills/hills.sce", "[Main]\nShortTitle=Hills\n"));
    // Throws away the calls made by opening the model, so the list below begins with the start
    // from the panel.
    Calls();

    // Lake is the second line; without a session's aircraft list the flown model stays.
    Answer("answer dialog \"Control Panel\" ok scene=1");
    Command(cmd::ControlPanel);
    // The command does not load the scene itself. Until the next frame does, the state is 2, in
    // which the scene commands are ignored; afterwards it is 0 again.
    EXPECT_EQ(RecordingState, 2);
    Frames(1);
    EXPECT_EQ(CallsBesideDeviceReset(), (std::vector<std::string>{"release devices field", "new " + lake, "load lake",
                                                                  "rolloff 0.300000", "model trainer",
                                                                  "create devices lake"}));
    EXPECT_EQ(RecordingState, 0);
    EXPECT_EQ(app->Scene()->FilePath(), lake);
    EXPECT_EQ(ScenesList->CurrentPath(), lake);
    EXPECT_TRUE(app->MainMenu.IsEnabled(cmd::ControlPanel));

    // Cancel loads nothing.
    Answer("answer dialog \"Control Panel\" cancel scene=2");
    Command(cmd::ControlPanel);
    Frames(1);
    EXPECT_EQ(RecordingState, 0);
    EXPECT_EQ(app->Scene()->FilePath(), lake);
    EXPECT_TRUE(script.Unexpected().empty());

    // Drawn for the user: the panel stays open over the flight until Escape closes it.
    app->Ui().SetScript(nullptr);
    Command(cmd::ControlPanel);
    Frames(3);
    // The service is held by its interface, and IsOpen belongs to the window class. The cast gives
    // null for another kind of panel, which the ASSERT turns into a plain failure.
    const auto* panel = dynamic_cast<const ControlPanelWindow*>(app->Services().controlPanel.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsOpen());
    InjectKey(app->MainWindow(), vk::Escape, true);
    // Press and release are given a frame each, so the panel sees the key go down before it comes
    // up again.
    Frames(1);
    InjectKey(app->MainWindow(), vk::Escape, false);
    Frames(1);
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_EQ(RecordingState, 0);
    EXPECT_EQ(app->Scene()->FilePath(), lake);
}

// A quick-edit sheet that logs its runs and applies (sets QuickParametersChanged) on request.
class FakeQuickEdit final : public QuickEditSheet {
public:
    // Takes the switch by reference: the test can still change it after the sheet has moved into
    // the application's services.
    FakeQuickEdit(CallLog& log, bool& apply) : log_(log), apply_(apply) {}
    void Show(QParmObject&) override {
        log_.Add("quick edit");
        // Also writes 0, so a sheet closed without applying clears a flag left from an earlier
        // run.
        QuickParametersChanged = apply_ ? 1 : 0;
    }

private:
    CallLog& log_;
    bool& apply_;
};

TEST_F(CommandsTest, QuickEditNeedsAModelAndAnAppliedSceneSheetReloadsTheScene) {
    Start();
    bool apply = false;
    app->Services().quickEdit = std::make_unique<FakeQuickEdit>(log, apply);
    Answer("answer message \"No Model Loaded\" ok");
    Command(cmd::QuickEdit);
    ASSERT_EQ(script.Log().size(), 1u);
    EXPECT_EQ(script.Log()[0].text, "Load Model File first.");
    EXPECT_TRUE(Calls().empty());

    const std::string field = app->Scene()->FilePath();
    // Four cases for the scene's sheet: closed without applying, applied during playback, applied,
    // and applied with a model flown. The first two leave the scene alone, the third reloads it,
    // and the fourth loads the model again too.
    const struct {
        bool withModel;
        bool apply;
        int recordingState;
        std::vector<std::string> calls;
        const char* title;
    } cases[] = {
        {false, false, 0, {"quick edit"}, "Volantis:field"},
        {false, true, 2, {"quick edit"}, "Volantis:field"},
        {false, true, 0, {"quick edit", "release devices field", "new " + field, "load field", "rolloff 0.300000", "create devices field"},
         "Volantis:field"},
        {true, true, 0,
         {"quick edit", "release devices field", "new " + field, "load field", "rolloff 0.300000", "model trainer",
          "create devices field"},
         "Volantis:field; The trainer"},
    };
    for (const auto& c : cases) {
        if (c.withModel) {
            // Puts the model in place without a dialog; the calls this makes are discarded before
            // the case begins.
            app->ReplaceScene(field, folder.File("MODELS/trainer.3dm"), true);
            Calls();
        }
        apply = c.apply;
        RecordingState = c.recordingState;
        Command(cmd::QuickEditScene);
        EXPECT_EQ(CallsBesideDeviceReset(), c.calls) << c.apply << c.recordingState;
        EXPECT_EQ(app->WindowTitle(), c.title);
    }
    RecordingState = 0;
    // The sheet still applies, as in the last case, yet only its own entry is expected: applying
    // the model's parameters does not reload the scene.
    Command(cmd::QuickEdit);  // with the flown model now
    EXPECT_EQ(CallsBesideDeviceReset(), (std::vector<std::string>{"quick edit"}));
    // The flag is global and would otherwise be carried into later tests.
    QuickParametersChanged = 0;
    EXPECT_TRUE(script.Unexpected().empty());
}

}  // namespace

namespace {

// The three ways to end the window. A failure prints the number: 0 for Ok, 1 for Cancel, 2 for
// CloseBox.
enum class CloseBy { Ok, Cancel, CloseBox };

TEST_F(CommandsTest, ClosingConfigureInputsNeverMarksAnUncalibratedChannelCalibrated) {
    // The throttle was never calibrated; the aileron was.
    folder.Write("default.int", "[Main]\nShortTitle=Box\n[_Throttle]\nID=1\n[_Aileron]\nID=2\nCLow=0.2\nCHi=0.6\n");
    Start();
    for (CloseBy how : {CloseBy::Ok, CloseBy::Cancel, CloseBy::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(how));
        // The file's ID counts from 1 and this array from 0: the throttle with ID 1 reads element
        // 0 and the aileron with ID 2 reads element 1. The values are set again in each round.
        TransmitterChannels[0].store(0.3f);
        TransmitterChannels[1].store(0.4f);
        OpenConfigureInputsForTheUser();
        Click(how == CloseBy::Ok       ? ButtonCentre(ConfigureInputsButton::Ok)
              : how == CloseBy::Cancel ? ButtonCentre(ConfigureInputsButton::Cancel)
                                       : CloseBoxCentre());
        EXPECT_EQ(ConfigureInputsWindowShown(), nullptr);
        EXPECT_TRUE(app->MainMenu.IsEnabled(cmd::Calibrate));
        const ObjCalcInputVar& throttle = *ControlChannels[0];
        const ObjCalcInputVar& aileron = *ControlChannels[1];
        EXPECT_EQ(throttle.Calibrated, 0);
        // An uncalibrated channel passes the raw value through, so 0.3 comes back unchanged.
        EXPECT_NEAR(ControlChannels[0]->ReadValue(), 0.3, 1e-6);
        EXPECT_EQ(aileron.Calibrated, 1);
        // A calibrated channel is scaled between its limits: (0.4 - 0.2) / (0.6 - 0.2) = 0.5.
        EXPECT_NEAR(ControlChannels[1]->ReadValue(), 0.5, 1e-6);
        // Even Ok, which writes the file, must leave the limits out: their presence in the file is
        // what would make the throttle count as calibrated at the next reading.
        EXPECT_EQ(ProfileText("default.int", "_Throttle", "CLow"), "(none)");
    }
    // Only the end of "Calibrate" marks the channels calibrated.
    OpenConfigureInputsForTheUser();
    // Keeps the message up for three frames, during which the calibration can read the inputs,
    // before it is answered. It must be queued before the click that opens it.
    Answer("answer message \"Calibrating All Inputs...\" ok after=3");
    Click(ButtonCentre(ConfigureInputsButton::Calibrate));
    EXPECT_EQ(ControlChannels[0]->Calibrated, 1);
    Click(ButtonCentre(ConfigureInputsButton::Ok));
    // Calibrated alone changes only the running program; the limits are in the file once Ok has
    // written them.
    EXPECT_NE(ProfileText("default.int", "_Throttle", "CLow"), "(none)");
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, AnotherConfigurationChosenWhileConfigureInputsIsOpenShowsItsDescription) {
    folder.Write("default.int", "[Main]\nShortTitle=First box\n");
    folder.Write("other.int", "[Main]\nShortTitle=Other box\n[_Throttle]\nID=5\n");
    Start();
    const std::string other = folder.File("other.int");
    // Using the other file first puts it in the list, and going back makes default.int current
    // again. The other file then has a menu item that can be chosen while the window is open.
    InterfacesList->UsePath(other);
    InterfacesList->UsePath(folder.File("default.int"));
    int otherId = 0;
    for (int id = kInterfacesListBaseId; id < kInterfacesListBaseId + 20 && otherId == 0; ++id)
        if (InterfacesList->PathForId(id) == other) otherId = id;
    ASSERT_NE(otherId, 0);

    OpenConfigureInputsForTheUser();
    Command(otherId);  // the Controls menu's item of the other configuration
    // Gives the open window the chance to take over the new configuration; the Ok below writes
    // what it then holds.
    Frames(2);
    EXPECT_EQ(InterfaceConfigPath, other);
    EXPECT_EQ(ControlChannels[0]->ID, 5);
    ASSERT_NE(ConfigureInputsWindowShown(), nullptr);
    Click(ButtonCentre(ConfigureInputsButton::Ok));
    EXPECT_EQ(ConfigureInputsWindowShown(), nullptr);
    // OK wrote the other file's own description back, not the first file's.
    EXPECT_EQ(ProfileText("other.int", "Main", "ShortTitle"), "Other box");
    // The first file keeps its title, so the change of configuration did not write the new
    // description to the old path.
    EXPECT_EQ(ProfileText("default.int", "Main", "ShortTitle"), "First box");

    // The same through the file dialog of the interface command.
    folder.Write("third.int", "[Main]\nShortTitle=Third box\n");
    OpenConfigureInputsForTheUser();
    // The script is active again although the window was opened without one, so the file dialog is
    // answered while the window stays open.
    Answer("answer file Open ok path=third.int");
    Command(cmd::OpenInterfaceConfig);
    Frames(2);
    ASSERT_NE(ConfigureInputsWindowShown(), nullptr);
    Click(ButtonCentre(ConfigureInputsButton::Ok));
    EXPECT_EQ(ProfileText("third.int", "Main", "ShortTitle"), "Third box");
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, ConfigureInputsSaveAsNamesANewFileThatOkWrites) {
    folder.Write("default.int", "[Main]\nShortTitle=Mine\n[_Throttle]\nID=3\n");
    Start();
    const std::string copy = folder.File("copy.int");
    OpenConfigureInputsForTheUser();
    // A full path, so the new file's place does not depend on the folder the dialog opens in.
    Answer("answer file \"Save As\" ok path=" + copy);
    Click(ButtonCentre(ConfigureInputsButton::SaveAs));
    // Save As changes the current path at once and leaves the window open. The file's contents are
    // checked only after Ok.
    EXPECT_EQ(InterfaceConfigPath, copy);
    ASSERT_NE(ConfigureInputsWindowShown(), nullptr);
    Click(ButtonCentre(ConfigureInputsButton::Ok));
    EXPECT_EQ(ConfigureInputsWindowShown(), nullptr);
    EXPECT_EQ(ProfileText("copy.int", "Main", "ShortTitle"), "Mine");
    EXPECT_EQ(ProfileText("copy.int", "_Throttle", "ID"), "3");
    // The file the window began with keeps its own entry; the copy is an additional file.
    EXPECT_EQ(ProfileText("default.int", "_Throttle", "ID"), "3");
    EXPECT_TRUE(script.Unexpected().empty());
}

}  // namespace

namespace {

// The texts of the message boxes shown so far under a title.
std::vector<std::string> MessagesTitled(const DialogScript& script, const std::string& title) {
    // Keeps the order in which the boxes were shown and includes repeated ones, so callers can
    // check the number as well as the text.
    std::vector<std::string> texts;
    for (const DialogScript::Record& record : script.Log())
        if (record.kind == "message" && record.title == title) texts.push_back(record.text);
    return texts;
}

TEST_F(CommandsTest, HelpWebPageAndTheControlPanelsLinksGoToTheDesktop) {
    // Puts recording programs in place of the desktop's, so nothing is really opened. A run is
    // noted as the number of arguments followed by each in brackets: "1 [file]" for a single one.
    fakes.Add("xdg-open");
    fakes.Add("xdg-email");
    Start();
    // Answers any number of message boxes under any title. The boxes no longer count as
    // unexpected, so the test has to compare their texts itself.
    Answer("answer message * ok repeat");

    // Help without its page: a message, nothing started.
    Command(cmd::Help);
    // The message is shown in a frame and not inside the command.
    Frames(1);
    ASSERT_EQ(MessagesTitled(script, "Help").size(), 1u);
    EXPECT_EQ(MessagesTitled(script, "Help")[0], "The help page was not found:\n" + folder.File("help.html"));
    folder.Write("help.html", "<html></html>");
    Command(cmd::Help);
    // The program runs as a process of its own, so its record may come a little later than the
    // command; the call waits for it.
    EXPECT_EQ(fakes.WaitForRuns("xdg-open"), (std::vector<std::string>{"1 [" + folder.File("help.html") + "]"}));
    Command(cmd::WebPage);
    // The runs accumulate over the test: it waits until there are two and looks at the last, the
    // web page, since the first was the help page.
    EXPECT_EQ(fakes.WaitForRuns("xdg-open", 2).back(), "1 [https://volantis.example.org/]");

    // The control panel's buttons: http and https only; a mail address with nothing else.
    ScenesList->AddEntry(folder.Write("SCENES/bad/bad.sce", "[Main]\nShortTitle=Bad\nWebsite=javascript:alert(1)\n"
                                                            "EmailAddr=a@example.org?attach=/etc/passwd\n"));
    app->Services().controlPanel = MakeControlPanelWindow(*app);
    auto* panel = dynamic_cast<ControlPanelWindow*>(app->Services().controlPanel.get());
    ASSERT_NE(panel, nullptr);
    // The script is taken away only while the panel opens, so the panel stays up; it is back
    // before the links are used, because their messages need answers.
    app->Ui().SetScript(nullptr);
    Command(cmd::ControlPanel);
    app->Ui().SetScript(&script);
    ASSERT_TRUE(panel->IsOpen());
    panel->Form().VisitWebsite(PanelSide::Scene);
    panel->Form().EmailAuthor(PanelSide::Scene);
    Frames(1);
    // Neither entry reaches a program: the website has another scheme, and the mail address
    // carries a "?" with a further field. The message shows the refused text as it stands in the
    // scene file.
    EXPECT_EQ(MessagesTitled(script, "Web Page"),
              (std::vector<std::string>{"Only web addresses beginning with http:// or https:// are opened:\n"
                                        "javascript:alert(1)"}));
    EXPECT_EQ(MessagesTitled(script, "Email Author"),
              (std::vector<std::string>{"This is not a mail address that can be written to:\n"
                                        "a@example.org?attach=/etc/passwd"}));
    // The scheme is accepted in capitals too, and the address is passed on with its spelling
    // unchanged.
    ScenesList->AddEntry(folder.Write("SCENES/good/good.sce", "[Main]\nShortTitle=Good\nWebsite=HTTPS://example.org/good\n"
                                                              "EmailAddr=ann@example.org\n"));
    panel->Form().Select(PanelSide::Scene, 0);
    panel->Form().VisitWebsite(PanelSide::Scene);
    panel->Form().EmailAuthor(PanelSide::Scene);
    EXPECT_EQ(fakes.WaitForRuns("xdg-open", 3).back(), "1 [HTTPS://example.org/good]");
    EXPECT_EQ(fakes.WaitForRuns("xdg-email"), (std::vector<std::string>{"1 [mailto:ann@example.org]"}));
    panel->Close();
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, ADesktopProgramThatFailsGivesAMessage) {
    fakes.Add("xdg-open", 3);
    Start();
    Answer("answer message * ok repeat");
    Command(cmd::WebPage);
    fakes.WaitForRuns("xdg-open");
    // The failure is known only once the process has ended, so frames run until the message
    // appears. The limit of 500 ends the loop if it never does, and the comparison then fails.
    for (int i = 0; i < 500 && MessagesTitled(script, "Volantis").empty(); ++i) Frames(1);
    EXPECT_EQ(MessagesTitled(script, "Volantis"),
              (std::vector<std::string>{"The desktop could not open\nhttps://volantis.example.org/\n"
                                        "(xdg-open ended with status 3)."}));
}

TEST_F(CommandsTest, AMissingDesktopProgramGivesAMessage) {
    // With the desktop's programs out of reach the start itself fails, a different case from a
    // program that starts and ends with an error. The message gives the system's reason.
    fakes.HideOtherPrograms();
    Start();
    Answer("answer message * ok repeat");
    Command(cmd::WebPage);
    Frames(1);
    ASSERT_EQ(MessagesTitled(script, "Web Page").size(), 1u);
    EXPECT_EQ(MessagesTitled(script, "Web Page")[0],
              "The desktop's browser (xdg-open) cannot be started: No such file or directory.");
    EXPECT_FALSE(app->QuitRequested());
}

TEST_F(CommandsTest, TheSourceEditorRunsTheSettingOnTheChosenAircraftFileWithoutAShell) {
    fakes.Add("xdg-open");
    // The space in the name is intended: the setting must be split by its quotes and not at each
    // blank. The aircraft file's name has one as well.
    const std::string editor = fakes.Add("my editor");
    const std::string aircraft = folder.Write("MODELS/my trainer.3dm", "[Main]\n");
    Start();
    Answer("answer message * ok repeat");
    const std::string saved = SourceEditorCommand;

    // Before a session has made the aircraft list, and before an aircraft was chosen from
    // it: a message says why, and no editor starts.
    SourceEditorCommand = "\"" + editor + "\" --line '1 2'";
    Command(cmd::EditModelSource);
    // An empty list, as it is before an aircraft has been chosen. It gives a second message,
    // different from that for no list at all.
    ModelsList = std::make_unique<MenuAutoList>(&app->MainMenu, 2, 4, folder.File("modelmp.lst"), kModelsListBaseId, false);
    Command(cmd::EditModelSource);
    Frames(1);
    const std::vector<std::string> noAircraft = MessagesTitled(script, "Source Editor");
    ASSERT_EQ(noAircraft.size(), 2u);
    EXPECT_NE(noAircraft[0].find("no session has been joined"), std::string::npos) << noAircraft[0];
    EXPECT_NE(noAircraft[1].find("none has been chosen yet"), std::string::npos) << noAircraft[1];
    EXPECT_TRUE(fakes.Runs("my editor").empty());
    // Makes the aircraft the list's current one; from here on the same command starts the editor.
    ModelsList->UsePath(aircraft);
    Command(cmd::EditModelSource);
    EXPECT_EQ(fakes.WaitForRuns("my editor"), (std::vector<std::string>{"3 [--line] [1 2] [" + aircraft + "]"}));

    // The default means the desktop's editor for the file.
    SourceEditorCommand = "notepad";
    Command(cmd::EditModelSource);
    EXPECT_EQ(fakes.WaitForRuns("xdg-open"), (std::vector<std::string>{"1 [" + aircraft + "]"}));

    // A setting that cannot be read, none, or an editor that is not there: a message each.
    for (const char* setting : {"\"unclosed", "", "volantis-no-such-editor -x"}) {
        SourceEditorCommand = setting;
        Command(cmd::EditModelSource);
    }
    Frames(1);
    EXPECT_EQ(MessagesTitled(script, "Source Editor"),
              (std::vector<std::string>{
                  noAircraft[0], noAircraft[1],
                  "The SourceEditor setting \"\"unclosed\" cannot be read: a double quote is not closed.",
                  "No source editor is set (SourceEditor in VL.INI).",
                  "The source editor \"volantis-no-such-editor\" cannot be started: No such file or directory."}));
    // Still the single run from above, so none of the failing settings fell back to the earlier
    // editor.
    EXPECT_EQ(fakes.Runs("my editor").size(), 1u);
    // The command is a global setting, so the value read at the start is put back.
    SourceEditorCommand = saved;
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, TheDesignerStartsOnlyWhenPresentAfterTheSettingsAreWritten) {
    Start();
    Answer("answer message \"Model Designer\" ok");
    Command(cmd::ModelDesigner);
    Frames(1);
    EXPECT_FALSE(app->QuitRequested());
    EXPECT_EQ(MessagesTitled(script, "Model Designer"),
              (std::vector<std::string>{"The model designer \"formwerk\" was not found in the program folder:\n" +
                                        folder.File("formwerk") + "\nThe simulator keeps running."}));
    // The simulator must still run its frames after the designer could not be found.
    Frames(2);

    // With the designer there, the simulator closes (settings written) and starts it.
    const std::string log = folder.File("designer.log");
    FakePrograms::WriteLogger(folder.File("formwerk"), log);
    // With the settings file gone, finding a key in it afterwards proves that closing wrote it
    // anew.
    std::remove(folder.File("VL.INI").c_str());
    Command(cmd::ModelDesigner);
    EXPECT_TRUE(app->QuitRequested());
    FlushProfileCache();
    EXPECT_NE(ReadProfileString(folder.File("VL.INI"), "Main", "SourceEditor", "(none)"), "(none)");
    // The designer runs as a separate process, so its log is polled every 10 ms, 1000 times at the
    // most, which is about ten seconds.
    for (int i = 0; i < 1000 && folder.Read("designer.log").empty(); ++i) usleep(10000);
    EXPECT_EQ(folder.Read("designer.log"), "1 [/L]\n");
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(CommandsTest, ListResetsAskAndTheListsAreRebuiltAtTheNextStart) {
    Start();
    const std::string field = folder.File("SCENES/field/field.sce");
    const std::string lake = folder.File("SCENES/lake/lake.sce");
    // Adds a second scene to the list, so that the rebuilt list can be told from the old one.
    ScenesList->UsePath(lake);
    // No aircraft list before a session: no question.
    Command(cmd::ResetModelList);
    EXPECT_TRUE(script.Log().empty());

    Answer("answer question \"Re-Initialize Scene SpeedList\" no");
    Command(cmd::ResetSceneList);
    // Answering no leaves the request unset; the same question answered with yes then sets it.
    EXPECT_FALSE(ScenesList->ResetRequested);
    ASSERT_EQ(script.Log().size(), 1u);
    EXPECT_EQ(script.Log()[0].text,
              "Pressing 'YES' will cause the Scene SpeedList\nto revert back to it's default contents when you\n"
              "next run Volantis. This may erase all subsequently\nadded scenes from the List.");
    Answer("answer question \"Re-Initialize Scene SpeedList\" yes");
    Command(cmd::ResetSceneList);
    EXPECT_TRUE(ScenesList->ResetRequested);
    Answer("answer question \"Re-Initialize Controls SpeedList\" yes");
    Command(cmd::ResetInterfaceList);
    EXPECT_TRUE(InterfacesList->ResetRequested);
    ModelsList = std::make_unique<MenuAutoList>(&app->MainMenu, 2, 4, folder.File("modelmp.lst"), kModelsListBaseId, false);
    Answer("answer question \"Re-Initialize Model SpeedList\" yes");
    Command(cmd::ResetModelList);
    EXPECT_TRUE(ModelsList->ResetRequested);
    EXPECT_EQ(script.Log().back().text,
              "Pressing 'YES' will cause the Model SpeedList\nto revert back to it's default contents when you\n"
              "next run Volantis. This may erase all subsequently\nadded models from the List.");

    // At exit the lists' files go; the next start rebuilds them from their defaults.
    app->Close();
    for (const char* list : {"scene.lst", "inter.lst", "modelmp.lst"})
        EXPECT_FALSE(FileOpens(folder.File(list))) << list;
    // Needed before Start: assigning a new application to the pointer would build it while the old
    // one still existed, and the two share the global lists.
    app.reset();
    Start();
    // Just the scene named in scene.def is listed; lake, added before the reset, is gone.
    EXPECT_EQ(folder.Read("scene.lst"), field + "\n");
    EXPECT_EQ(ScenesList->ChosenPath, field);
    EXPECT_TRUE(script.Unexpected().empty());
}

// F11 on an aircraft without a view of its own (or without an aircraft) keeps the ground
// viewer, which looks at the aircraft, and says so on the status line unless that tells of
// something else (a crash). Further presses change nothing.
TEST_F(CommandsTest, CycleAircraftViewsOnAnAircraftWithoutViewsKeepsTheGroundViewer) {
    Start();
    // The fake scene answers from this field, so the loaded scene now behaves like an aircraft
    // without views.
    log.flownModelHasView = false;
    SimScene& scene = *app->Scene();
    // A plain status, which the hint may replace; the crash text further down may not be.
    StatusText = "Status:Normal";
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        InjectKey(app->MainWindow(), vk::F(11), true);
        InjectKey(app->MainWindow(), vk::F(11), false);
        Frames(1);
        EXPECT_TRUE(scene.GroundViewer());
        // The scene is not even asked for its next view.
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(StatusText, "Status:No Aircraft Views to Show");
        EXPECT_EQ(app->StatusLine(), "Status:No Aircraft Views to Show");
    }
    const std::string crash = "Status:Collision-Dived into the ground - Press F12 to Reload";
    StatusText = crash;
    Command(cmd::CycleAircraftViews);
    EXPECT_TRUE(scene.GroundViewer());
    EXPECT_EQ(StatusText, crash);
    // With a view shown, an aircraft without one (a session's choice) gets the ground viewer
    // back at the next press.
    log.flownModelHasView = true;
    // Enters the aircraft's view while it has one. The answer is then withdrawn, as if the
    // aircraft had been exchanged with the view still showing.
    Command(cmd::CycleAircraftViews);
    ASSERT_FALSE(scene.GroundViewer());
    log.flownModelHasView = false;
    Command(cmd::CycleAircraftViews);
    EXPECT_TRUE(scene.GroundViewer());
    EXPECT_TRUE(Calls().empty());
    // The status line is a global text; later tests should not begin with the crash message.
    StatusText = "Status:Normal";
}

TEST_F(CommandsTest, LookAtMyModelReturnsToTheGroundViewerOffline) {
    Start();
    // Leaves the ground viewer first, otherwise the check after the command would pass without it
    // doing anything.
    Command(cmd::CycleAircraftViews);
    ASSERT_FALSE(app->Scene()->GroundViewer());
    // Set by hand, since there is no session here to choose a participant. The command must clear
    // it as well as change the view.
    FollowParticipant = 1;
    Command(cmd::LookAtMyModel);
    EXPECT_TRUE(app->Scene()->GroundViewer());
    EXPECT_EQ(FollowParticipant, 0);
}

}  // namespace
