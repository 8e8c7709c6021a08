// The application object in one process: start-up against a recording scene, frames with a
// fixed step, the keyboard state, the window placement, and the shutdown.

#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/hints/hints_window.h"
#include "app/menu_auto_list.h"
#include "app/settings.h"
#include "app/splash_screen.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/control_channels.h"
#include "input/interface_config.h"
#include "input/serial_transmitter.h"
#include "platform/render/device.h"
#include "platform/system/ini.h"
#include "platform/window/event_injection.h"
#include "platform/window/key_map.h"
#include "scene/globals.h"
#include "tests/app/run_frames.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// What the application asked of its scenes.
struct SceneLog {
    std::vector<std::string> created;
    int loads = 0, renders = 0, deviceObjects = 0, releases = 0, resets = 0;
    std::vector<double> steps;
    double timeFactor = 1.0;
};

class RecordingScene final : public SimScene {
public:
    RecordingScene(SceneLog& log) : log_(log) {}
    void Load() override { ++log_.loads; }
    void LoadMainModel(const std::string&) override {}
    std::string ShortTitle() const override { return "Test Field"; }
    std::string MainTitle() const override { return {}; }
    std::string FilePath() const override { return {}; }
    std::string MainModelPath() const override { return {}; }
    double TimeFactor() const override { return log_.timeFactor; }
    double FieldOfView() const override { return 0.75; }
    double FogStart() const override { return 5.0; }
    double FogEnd() const override { return 100.0; }
    double SoundRolloffFactor() const override { return 1.0; }
    void FrameMove(double seconds) override { log_.steps.push_back(seconds); }
    void Render(Device& device) override {
        ++log_.renders;
        device.BeginScene();
        device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0x00204060, 1.0f, 0);
        device.EndScene();
    }
    void SetLights(Device&) override {}
    void CreateDeviceObjects(Device&) override { ++log_.deviceObjects; }
    void ReleaseDeviceObjects() override { ++log_.releases; }
    void InvalidateDeviceObjects() override {}
    void Reset() override { ++log_.resets; }
    bool GroundViewer() const override { return true; }
    void SetGroundViewer(bool) override {}
    void NextView() override {}

private:
    SceneLog& log_;
};

class RecordingSubsystem final : public SceneSubsystem {
public:
    explicit RecordingSubsystem(SceneLog& log) : log_(log) {}
    std::unique_ptr<SimScene> CreateScene(const std::string& path) override {
        log_.created.push_back(path);
        return std::make_unique<RecordingScene>(log_);
    }

private:
    SceneLog& log_;
};

class VolantisTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(folder.Path());
        FlushProfileCache();
        folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n");
        folder.Write("scene.def", "SCENES\\field\\field.sce\n");
        folder.Write("SCENES/field/field.sce", "[Main]\nShortTitle=Field\n");
        savedPort = InterfacePortName;
    }
    void TearDown() override {
        app.reset();
        InterfacePortName = savedPort;
        FlushProfileCache();
    }
    // Reads the settings, makes the window and runs the set-up as start-up does.
    void Start(AppServices services = MakeIdleServices()) {
        ReadSettings();
        app = std::make_unique<Volantis>(std::make_unique<RecordingSubsystem>(log), std::move(services),
                                         std::make_unique<OfflineNetSession>());
        app->Ui().SetScript(&script);
        app->Clock().UseFixedStep(16);
        ASSERT_EQ(app->MakeMainWindow(), 0);
        ASSERT_EQ(app->Create(), 0);
    }
    void Frames(int count) { RunFrames(*app, count); }

    TempFolder folder;
    SceneLog log;
    DialogScript script;
    std::unique_ptr<Volantis> app;
    std::string savedPort;
};

TEST_F(VolantisTest, SetUpLoadsTheListedSceneAndShutdownWritesEverythingBack) {
    KeyStates['Q'] = 2;
    Start();
    ASSERT_EQ(log.created.size(), 1u);
    EXPECT_EQ(log.created[0], folder.Path() + "/SCENES/field/field.sce");
    EXPECT_EQ(log.loads, 1);
    EXPECT_EQ(log.deviceObjects, 1);
    EXPECT_EQ(app->WindowTitle(), "Volantis:Test Field");
    EXPECT_EQ(KeyStates['Q'], 0);
    EXPECT_EQ(InterfacePortName, "none");
    EXPECT_EQ(ControlChannelCount, kStandardChannelCount);
    EXPECT_NE(SystemCalcTable.Lookup("_Elevator"), nullptr);
    EXPECT_EQ(InterfacesList->CurrentPath(), folder.Path() + "/default.int");
    EXPECT_EQ(InterfaceConfigPath, folder.Path() + "/default.int");
    EXPECT_EQ(ScenesList->ChosenPath, log.created[0]);
    // The scenes are never offered in the menu: only the list's separator is left.
    const Menu* skyfair = app->MainMenu.SubmenuAt(1);
    ASSERT_EQ(skyfair->ItemCount(), 4u);
    EXPECT_EQ(skyfair->ItemAt(3)->type, MenuItem::Type::Separator);
    // The interface list shows its entry below the Controls submenu's items.
    const Menu* controls = app->MainMenu.SubmenuAt(3);
    ASSERT_EQ(controls->ItemCount(), 5u);
    EXPECT_EQ(controls->ItemAt(3)->type, MenuItem::Type::Separator);
    EXPECT_EQ(controls->ItemAt(4)->id, kInterfacesListBaseId + 1);
    EXPECT_EQ(ZoomViewport.X, 2 * MainViewport.Width / 3);
    EXPECT_EQ(ZoomViewport.Height, MainViewport.Height / 3);

    app->Close();
    EXPECT_EQ(log.releases, 2);  // device objects with the device, then with the scene
    EXPECT_EQ(CurrentScene, nullptr);
    EXPECT_EQ(ScenesList, nullptr);
    EXPECT_EQ(folder.Read("scene.lst"), log.created[0] + "\n");
    EXPECT_EQ(folder.Read("inter.lst"), folder.Path() + "/default.int\n");
    FlushProfileCache();
    EXPECT_EQ(ReadProfileKeys(SettingsFilePath, "Main").size(), 4u);
    EXPECT_EQ(ReadProfileString(SettingsFilePath, "Main", "InterfaceComm", ""), "none");
    EXPECT_TRUE(script.Unexpected().empty());
}

// The window carries the program's name from its creation (a window manager shows it while
// the set-up runs), and the scene's title once the set-up has loaded the scene.
TEST_F(VolantisTest, TheWindowIsTitledFromItsCreation) {
    ReadSettings();
    app = std::make_unique<Volantis>(std::make_unique<RecordingSubsystem>(log), MakeIdleServices(),
                                     std::make_unique<OfflineNetSession>());
    app->Ui().SetScript(&script);
    ASSERT_EQ(app->MakeMainWindow(), 0);
    EXPECT_EQ(app->WindowTitle(), "Volantis");
    ASSERT_EQ(app->Create(), 0);
    EXPECT_EQ(app->WindowTitle().rfind("Volantis:", 0), 0u) << app->WindowTitle();
}

TEST_F(VolantisTest, FrameStepsAreClampedDividedByTheTimeFactorAndSkippedAfterStartUp) {
    Start();
    log.timeFactor = 2.0;
    Frames(3);
    // The first frame after start-up steps nothing; then 16 ms each, halved for the scene.
    ASSERT_EQ(log.steps.size(), 2u);
    EXPECT_NEAR(log.steps[0], 0.008, 1e-9);
    EXPECT_NEAR(FrameDeltaSeconds, 0.016, 1e-9);
    EXPECT_EQ(log.renders, 3);

    app->Clock().UseFixedStep(300);  // a slow frame counts as 0.125 s
    Frames(1);
    EXPECT_DOUBLE_EQ(FrameDeltaSeconds, 0.125);
    EXPECT_DOUBLE_EQ(log.steps.back(), 0.0625);

    log.timeFactor = 0.0;  // no endless step
    Frames(1);
    EXPECT_EQ(log.steps.size(), 3u);
    EXPECT_DOUBLE_EQ(FrameDeltaSeconds, 0.125);

    log.timeFactor = 1.0;
    SkipNextStep = 1;
    Frames(2);
    EXPECT_EQ(log.steps.size(), 4u);
    EXPECT_EQ(SkipNextStep, 0);
}

TEST_F(VolantisTest, KeysUpdateTheKeyboardStateLikeTheWindowMessages) {
    Start();
    InjectKey(app->MainWindow(), 'W', true);
    Frames(1);
    EXPECT_EQ(KeyStates['W'], 1);
    InjectKey(app->MainWindow(), 'W', true, ModifierNone, true);
    InjectKey(app->MainWindow(), 'W', true, ModifierNone, true);
    Frames(1);
    EXPECT_EQ(KeyStates['W'], 2);
    InjectKey(app->MainWindow(), 'W', false);
    InjectKey(app->MainWindow(), 'W', false);
    Frames(1);
    EXPECT_EQ(KeyStates['W'], 0);
    // Keys with Alt held are system keys: the state stays.
    InjectKey(app->MainWindow(), 'E', true, ModifierAlt);
    Frames(1);
    EXPECT_EQ(KeyStates['E'], 0);
}

TEST_F(VolantisTest, PlacementFollowsMovesOnlyOnceTheWindowWasActivated) {
    Start();
    Frames(1);
    WindowEvent moved;
    moved.kind = WindowEvent::Kind::Moved;
    WindowActive = 0;
    app->HandleMessage(moved);
    EXPECT_EQ(WindowPlacement.Width, 640);  // not recorded before an activation
    WindowEvent activated;
    activated.kind = WindowEvent::Kind::Activated;
    activated.active = false;
    app->HandleMessage(activated);
    EXPECT_EQ(WindowActive, 1);
    app->HandleMessage(moved);
    int width = 0, height = 0;
    app->MainWindow().GetSize(width, height);
    EXPECT_EQ(WindowPlacement.Width, width + 1);
    EXPECT_EQ(WindowPlacement.Height, height + 1);
    EXPECT_EQ(PreviousWindowPlacement.Width, 640);

    // Maximising keeps the placement before the maximising move.
    app->HandleMessage(moved);
    WindowEvent maximized;
    maximized.kind = WindowEvent::Kind::Maximized;
    SkipNextStep = 0;
    app->HandleMessage(maximized);
    EXPECT_EQ(WindowPlacement.IsMaximized, 1);
    EXPECT_EQ(WindowPlacement.Width, width + 1);
    EXPECT_EQ(SkipNextStep, 1);
    WindowEvent minimized;
    minimized.kind = WindowEvent::Kind::Minimized;
    app->HandleMessage(minimized);
    EXPECT_EQ(WindowPlacement.IsMaximized, 0);
    EXPECT_FALSE(app->Active);
    WindowEvent restored;
    restored.kind = WindowEvent::Kind::Restored;
    app->HandleMessage(restored);
    EXPECT_TRUE(app->Active);

    app->Close();
    FlushProfileCache();
    EXPECT_EQ(ReadProfileInt(SettingsFilePath, "MainScreen", "Width", 0), width + 1);
}

TEST_F(VolantisTest, MenuChecksFollowTheSettings) {
    folder.Write("VL.INI", "[Main]\nInterfaceComm=none\n[Graphics]\nLowDetail=1\nShadows=0\nSurfaceRenderingMode=7\n"
                           "[Physics]\nMode=1\nCollisions=0\n[View]\nMode=5\n");
    FlushProfileCache();
    Start();
    app->SetMenuChecks();
    const Menu& menu = app->MainMenu;
    EXPECT_FALSE(menu.IsChecked(40082));  // "High Detail" is off with LowDetail
    EXPECT_FALSE(menu.IsChecked(40083));
    EXPECT_TRUE(menu.IsChecked(40079));
    EXPECT_TRUE(menu.IsChecked(40087));
    EXPECT_FALSE(menu.IsChecked(40084));
    EXPECT_TRUE(menu.IsChecked(40088));
    EXPECT_FALSE(menu.IsChecked(40089));
    EXPECT_TRUE(menu.IsChecked(40105));
    EXPECT_FALSE(menu.IsChecked(40104));
    EXPECT_FALSE(menu.IsChecked(40101));
    EXPECT_TRUE(menu.IsChecked(40098));
}

TEST_F(VolantisTest, AFirstStartAsksForThePortWithCom2Preset) {
    folder.Write("VL.INI", "");
    FlushProfileCache();
    ScriptedAnswer answer;
    answer.kind = "dialog";
    answer.title = "Select Interface Port";
    answer.result = DialogOk;
    answer.fields.push_back({"port", "Microphone"});
    script.Add(answer);
    Start();
    EXPECT_EQ(InterfacePortName, "Microphone");
    ASSERT_EQ(script.Log().size(), 1u);
    EXPECT_TRUE(script.Unexpected().empty());
}

TEST_F(VolantisTest, CancelOnAFirstStartMeansNoTransmitter) {
    folder.Write("VL.INI", "");
    FlushProfileCache();
    ScriptedAnswer answer;
    answer.kind = "dialog";
    answer.title = "Select Interface Port";
    answer.result = DialogCancel;
    script.Add(answer);
    Start();
    EXPECT_EQ(InterfacePortName, "none");
    // No message about a port that cannot be opened: the dialog was the only one.
    EXPECT_EQ(script.Log().size(), 1u);
    EXPECT_TRUE(script.Unexpected().empty());
    app->Close();
    FlushProfileCache();
    EXPECT_EQ(ReadProfileString(SettingsFilePath, "Main", "InterfaceComm", ""), "none");
}

// Counts the openings of the control panel.
struct CountingControlPanel final : ControlPanel {
    explicit CountingControlPanel(int& opened) : opened(opened) {}
    void Open() override { ++opened; }
    int& opened;
};

TEST_F(VolantisTest, TheHintsAndTheControlPanelOpenAtStartWhenTheSettingsAskForThem) {
    // The panel needs the scenery list only: the aircraft list comes with a joined session.
    struct Case {
        const char* settings;
        bool aircraftList;
        bool hints;
        bool panel;
    };
    const Case cases[] = {
        {"", false, true, true},  // a first start: hints and the panel, before any session
        {"", true, true, true},
        {"ShowHintsOnStart=0\nShowControlPanelOnStart=0\n", true, false, false},
        {"ShowHintsOnStart=5\nShowControlPanelOnStart=0\n", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        folder.Write("VL.INI", std::string("[Main]\nInterfaceComm=none\n") + c.settings);
        FlushProfileCache();
        folder.Write("models.lst", c.aircraftList ? folder.Write("trainer.3dm", "[Main]\nShortTitle=Trainer\n") + "\n" : "");
        Menu modelsMenu;
        ModelsList = std::make_unique<MenuAutoList>(&modelsMenu, 0, 1, folder.File("models.lst"), kModelsListBaseId, false);
        int opened = 0;
        AppServices services = MakeIdleServices();
        services.controlPanel = std::make_unique<CountingControlPanel>(opened);
        Start(std::move(services));
        DialogScript namesThePanel;
        app->Ui().SetScript(&namesThePanel);
        // A scripted run meets the start-up panel only when its script names it.
        app->OpenStartUpWindows();
        EXPECT_EQ(opened, 0);
        ScriptedAnswer answer;
        std::string error;
        ASSERT_TRUE(ParseScriptedAnswer("answer dialog \"Control Panel\" cancel", answer, error)) << error;
        namesThePanel.Add(answer);
        app->OpenStartUpWindows();
        EXPECT_EQ(!app->MainMenu.IsEnabled(cmd::Hints), c.hints);
        EXPECT_EQ(opened, c.panel ? 1 : 0);
        app.reset();
        ModelsList.reset();
    }
}

// The splash's pictures and textures go as soon as it is over, not at the end of the program.
TEST_F(VolantisTest, TheSplashLetsGoOfItsPicturesOnceItIsOver) {
    std::filesystem::copy(VOLANTIS_DATA "/sdata.sys", folder.File("sdata.sys"));
    Start();
    SplashWindow splash(app->Ui(), folder.File("sdata.sys"), [this] { return app->Clock().Now(); });
    splash.Start();
    ASSERT_FALSE(splash.Picture().Empty());
    Frames(20);
    EXPECT_TRUE(splash.Showing());
    EXPECT_FALSE(splash.Picture().Empty());
    EXPECT_FALSE(splash.Shadow().Empty());
    // 33 paints of 50 ms from the first frame.
    Frames(110);
    EXPECT_FALSE(splash.Showing());
    EXPECT_TRUE(splash.Picture().Empty());
    EXPECT_TRUE(splash.Shadow().Empty());
    Frames(2);
    splash.Join();
}

// With a window the skin lives in its texture only; every opening loads it again.
TEST_F(VolantisTest, TheHintsSkinIsKeptInItsTextureOnly) {
    std::filesystem::copy(VOLANTIS_DATA "/hskin.bmp", folder.File("hskin.bmp"));
    Start();
    HintsWindow hints(app->Ui(), app->MainMenu);
    for (int opening = 0; opening < 2; ++opening) {
        hints.Open();
        EXPECT_TRUE(hints.Skinned());
        EXPECT_TRUE(hints.Skin().Empty());
        Frames(2);
        hints.Close();
        EXPECT_FALSE(hints.Skinned());
        Frames(1);
    }
    // A skin that is gone by the next opening leaves the window plain, not on the old texture.
    std::filesystem::remove(folder.File("hskin.bmp"));
    script.Add({});
    hints.Open();
    EXPECT_FALSE(hints.Skinned());
    Frames(1);
    hints.Close();
}

// The parsed files of a load are let go once it is done; later reads parse them again.
TEST_F(VolantisTest, TheParsedFilesOfALoadAreLetGoOnceItIsDone) {
    Start();
    EXPECT_EQ(ReadProfileString(folder.File("VL.INI"), "Main", "InterfaceComm", ""), "none");
    EXPECT_GT(CachedProfileFileCount(), 0u);
    app->ReplaceScene(folder.File("SCENES/field/field.sce"), "", false);
    EXPECT_EQ(CachedProfileFileCount(), 0u);
    EXPECT_EQ(ReadProfileString(folder.File("VL.INI"), "Main", "InterfaceComm", ""), "none");
    EXPECT_EQ(log.created.size(), 2u);
}

}  // namespace
