// The control panel's form against real menu lists in a temporary program folder, and the
// panel window under scripted answers.

#include "app/control_panel/control_panel.h"
#include "app/control_panel/control_panel_window.h"
#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/menu_auto_list.h"
#include "app/session_join/session_files.h"
#include "expr/globals.h"
#include "platform/system/messages.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/ui_shell.h"
#include "tests/platform/render/bmp_writer.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct EntryFile {
    std::string name;
    std::string keys;  // lines of its [Main] section
};

class ControlPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink = SetMessageSink(&messages);
        SetProgramFolder(folder.Path());
        menu.AppendSubmenu("&File").AppendCommand(cmd::ControlPanel, "Control Panel");
        menu.AppendSubmenu("&Scenes");
        menu.AppendSubmenu("&Aircraft");
        ShowControlPanelAtStart = 1;
        RecordingState = 0;
        ReloadScenePath.clear();
        ReloadModelPath.clear();
    }
    void TearDown() override {
        ScenesList.reset();
        ModelsList.reset();
        RecordingState = 0;
        SetMessageSink(previousSink);
    }
    // A list of the given entry files, front first; returns their paths.
    std::vector<std::string> MakeList(std::unique_ptr<MenuAutoList>& list, const std::string& listName,
                                      int submenu, int32_t baseId, const std::vector<EntryFile>& entries) {
        std::vector<std::string> paths;
        std::string listText;
        for (const EntryFile& entry : entries) {
            paths.push_back(folder.Write(entry.name, "[Main]\r\n" + entry.keys));
            listText += paths.back() + "\n";
        }
        folder.Write(listName, listText);
        list = std::make_unique<MenuAutoList>(&menu, submenu, 1, folder.File(listName), baseId, false);
        return paths;
    }
    std::vector<std::string> ThreeScenes() {
        return MakeList(ScenesList, "scene.lst", 1, kScenesListBaseId,
                        {{"field.sce", "ShortTitle=Field\r\nDescription1=Grass\r\nAuthor=Ann\r\n"},
                         {"lake.sce", "ShortTitle=Lake\r\n"},
                         {"hills.sce", "ShortTitle=Hills\r\nEmailAddr=h@example.org\r\nWebsite=example.org/hills\r\n"}});
    }
    std::vector<std::string> TwoModels() {
        return MakeList(ModelsList, "model.lst", 2, kModelsListBaseId,
                        {{"trainer.3dm", "ShortTitle=Trainer\r\nEmailAddr=t@example.org\r\n"},
                         {"glider.3dm", "ShortTitle=Glider\r\nWebsite=example.org/glider\r\n"}});
    }
    // A picture one pixel high of the given width.
    std::string SmallBmp(const std::string& name, int32_t width = 2) {
        BmpSpec picture;
        picture.width = width;
        picture.pixels = std::string(static_cast<size_t>(width * 3 + 3) / 4 * 4, '\x40');
        return folder.Write(name, BuildBmp(picture));
    }
    ControlPanelForm Form() {
        ControlPanelForm::Links links;
        links.mail = [this](const std::string& address) { opened.push_back("mail " + address); };
        links.web = [this](const std::string& address) { opened.push_back("web " + address); };
        return ControlPanelForm(std::move(links));
    }

    TempFolder folder;
    Menu menu;
    CapturingMessageSink messages;
    MessageSink* previousSink = nullptr;
    std::vector<std::string> opened;
};

TEST_F(ControlPanelTest, OpeningShowsTheFrontEntriesAndStartLoadsExactlyThem) {
    const std::vector<std::string> scenes = ThreeScenes();
    const std::vector<std::string> models = TwoModels();
    ControlPanelForm form = Form();
    form.Open();
    EXPECT_EQ(form.Titles(PanelSide::Scene), (std::vector<std::string>{"Field", "Lake", "Hills"}));
    EXPECT_EQ(form.Titles(PanelSide::Aircraft), (std::vector<std::string>{"Trainer", "Glider"}));
    EXPECT_EQ(form.Side(PanelSide::Scene).selection, 0);
    EXPECT_EQ(form.Side(PanelSide::Scene).entry.description1, "Grass");
    EXPECT_EQ(form.Side(PanelSide::Aircraft).entry.title, "Trainer");

    form.Start({"/in/use.sce", "/in/use.3dm"});
    EXPECT_EQ(RecordingState, 2);
    EXPECT_EQ(ReloadScenePath, scenes[0]);
    EXPECT_EQ(ReloadModelPath, models[0]);
    EXPECT_EQ(ScenesList->CurrentPath(), scenes[0]);
    EXPECT_EQ(ModelsList->CurrentPath(), models[0]);
    EXPECT_EQ(ScenesList->Titles(), (std::vector<std::string>{"Field", "Lake", "Hills"}));
}

TEST_F(ControlPanelTest, TheChosenEntriesMoveToTheFrontOfTheirLists) {
    const std::vector<std::string> scenes = ThreeScenes();
    const std::vector<std::string> models = TwoModels();
    ControlPanelForm form = Form();
    form.Open();
    form.Select(PanelSide::Scene, 2);
    form.Select(PanelSide::Aircraft, 1);
    EXPECT_EQ(form.Side(PanelSide::Scene).entry.title, "Hills");
    form.Start({});
    EXPECT_EQ(ReloadScenePath, scenes[2]);
    EXPECT_EQ(ReloadModelPath, models[1]);
    EXPECT_EQ(ScenesList->Titles(), (std::vector<std::string>{"Hills", "Field", "Lake"}));
    EXPECT_EQ(ModelsList->Titles(), (std::vector<std::string>{"Glider", "Trainer"}));
    EXPECT_EQ(ScenesList->ChosenPath, scenes[2]);

    // Opening again starts at line 0, which is now the last choice.
    form.Open();
    EXPECT_EQ(form.Side(PanelSide::Scene).selection, 0);
    EXPECT_EQ(form.Side(PanelSide::Scene).entry.title, "Hills");
}

TEST_F(ControlPanelTest, ALineWithoutEntryKeepsTheStringsAndAMissingListKeepsWhatIsInUse) {
    const std::vector<std::string> scenes = ThreeScenes();
    ControlPanelForm form = Form();
    form.Open();
    // No ModelsList before a session, and no aircraft list file nor its default: an empty
    // list box and empty strings.
    EXPECT_TRUE(form.Titles(PanelSide::Aircraft).empty());
    EXPECT_EQ(form.Side(PanelSide::Aircraft).entry.path, "");
    form.Select(PanelSide::Scene, 1);
    form.Select(PanelSide::Scene, 7);
    EXPECT_EQ(form.Side(PanelSide::Scene).selection, 7);
    EXPECT_EQ(form.Side(PanelSide::Scene).entry.title, "Lake");
    form.Select(PanelSide::Scene, -1);
    EXPECT_EQ(form.Side(PanelSide::Scene).entry.title, "Lake");

    // Start with no entry on either side: the scene and model in use are loaded again and
    // the lists keep their order.
    form.Start({"/in/use.sce", "/in/use.3dm"});
    EXPECT_EQ(RecordingState, 2);
    EXPECT_EQ(ReloadScenePath, "/in/use.sce");
    EXPECT_EQ(ReloadModelPath, "/in/use.3dm");
    EXPECT_EQ(ScenesList->CurrentPath(), scenes[0]);
}

// Flying alone no session has made ModelsList: the aircraft side lists the program
// folder's aircraft list file, rebuilt from its default (the trainer first) on a first
// start; Start flies the chosen aircraft, which comes first at the next opening.
TEST_F(ControlPanelTest, FlyingAloneTheAircraftSideListsTheProgramFoldersAircraft) {
    const std::vector<std::string> scenes = ThreeScenes();
    const std::string trainer = folder.Write("MODELS/trainer.3dm", "[Main]\nShortTitle=Trainer\n");
    const std::string glider = folder.Write("MODELS/glider.3dm", "[Main]\nShortTitle=Glider\n");
    folder.Write("modelmp.def", "MODELS\\trainer.3dm\nMODELS\\glider.3dm\n");
    SmallBmp("cskin.bmp");
    SmallBmp("thumbn.bmp");
    {
        ControlPanelForm form = Form();
        form.Open();
        EXPECT_EQ(form.Titles(PanelSide::Aircraft), (std::vector<std::string>{"Trainer", "Glider"}));
        EXPECT_EQ(form.Side(PanelSide::Aircraft).entry.path, trainer);
        // Pick (the trainer is already chosen) and Start: the trainer with the first scene.
        form.Start({"/in/use.sce", ""});
        EXPECT_EQ(ReloadModelPath, trainer);
        EXPECT_EQ(ReloadScenePath, scenes[0]);
        form.Close();
        EXPECT_TRUE(form.Titles(PanelSide::Aircraft).empty());
    }
    EXPECT_EQ(folder.Read("modelmp.lst"), trainer + "\n" + glider + "\n");

    // The next start: the list file is read; the glider chosen goes first.
    {
        ControlPanelForm form = Form();
        form.Open();
        form.Select(PanelSide::Aircraft, 1);
        EXPECT_EQ(form.Side(PanelSide::Aircraft).entry.title, "Glider");
        form.Start({"/in/use.sce", ""});
        EXPECT_EQ(ReloadModelPath, glider);
        form.Close();
    }
    EXPECT_EQ(folder.Read("modelmp.lst"), glider + "\n" + trainer + "\n");
    ControlPanelForm form = Form();
    form.Open();
    EXPECT_EQ(form.Titles(PanelSide::Aircraft), (std::vector<std::string>{"Glider", "Trainer"}));

    // A session's aircraft list, once there, is what the side shows.
    TwoModels();
    form.Open();
    EXPECT_EQ(form.Side(PanelSide::Aircraft).entry.path, folder.File("trainer.3dm"));
    form.Close();
    EXPECT_EQ(messages.Count(), 0u);
}

// The panel opens on the program folder's aircraft (the trainer first), and a session that
// offers only the glider is joined while it is open: the panel shows the session's list from
// its first line, with the glider's strings and preview, and the program folder's list is
// never written over the session's list file. Start then depends on the session: flying in
// it, the command is the glider's item of the session's list (its scenery stays, nothing is
// reloaded); watching it, the same item, for the main window to say that a spectator flies
// nothing (its list is not reordered); with the session lost meanwhile, the stop command reloads
// the first scene with the glider. Cancel starts nothing.
TEST_F(ControlPanelTest, ASessionsAircraftListShownWhileOpenIsWhatStartFlies) {
    const std::vector<std::string> scenes = ThreeScenes();
    const std::string trainer = folder.Write("MODELS/trainer.3dm", "[Main]\nShortTitle=Trainer\nDescription1=Trains\n");
    const std::string glider = folder.Write(
        "MODELS/glider.3dm", "[Main]\nShortTitle=Glider\nDescription1=Soars\nThumbnailFile=MODELS\\glider.bmp\n");
    folder.Write("modelmp.def", "MODELS\\trainer.3dm\nMODELS\\glider.3dm\n");
    SmallBmp("cskin.bmp");
    SmallBmp("thumbn.bmp");  // the trainer's preview
    SmallBmp("MODELS/glider.bmp", 3);

    struct Case {
        const char* what;
        PanelSession session;
        bool start;  // Start, else Cancel
        enum class Posted { Nothing, GliderItem, Stop } posted;
        int recordingState;
        std::string reloadScene, reloadModel;
    };
    const Case cases[] = {
        {"flying", PanelSession::Flying, true, Case::Posted::GliderItem, 0, "", ""},
        {"watching", PanelSession::Watching, true, Case::Posted::GliderItem, 0, "", ""},
        {"session lost", PanelSession::None, true, Case::Posted::Stop, 2, scenes[0], glider},
        {"cancelled", PanelSession::Flying, false, Case::Posted::Nothing, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's session list goes first: it writes its file as it goes.
        ModelsList.reset();
        std::remove(folder.File("modelmp.lst").c_str());
        RecordingState = 0;
        ReloadScenePath.clear();
        ReloadModelPath.clear();
        UiShell ui;
        ControlPanelWindow window(ui, menu, [&c] { return PanelPathsInUse{"/in/use.sce", "", c.session}; }, {});
        window.Open();
        ASSERT_EQ(window.Form().Side(PanelSide::Aircraft).entry.path, trainer);
        EXPECT_EQ(window.Form().Side(PanelSide::Aircraft).preview.Width(), 2);

        // The session is joined: its list file written anew, its list made, the panel told.
        DeleteSessionAircraftList();
        AppendSessionAircraft(glider);
        ModelsList = std::make_unique<MenuAutoList>(&menu, 2, 1, SessionAircraftListPath(), kModelsListBaseId, false);
        window.AircraftListReplaced();
        const ControlPanelSideState& side = window.Form().Side(PanelSide::Aircraft);
        EXPECT_EQ(window.Form().Titles(PanelSide::Aircraft), std::vector<std::string>{"Glider"});
        EXPECT_EQ(side.selection, 0);
        EXPECT_EQ(side.entry.path, glider);
        EXPECT_EQ(side.preview.Width(), 3);
        EXPECT_EQ(window.Form().Texts()[0].text, "Soars");

        if (c.start)
            window.Start();
        else
            window.Close();
        EXPECT_FALSE(window.IsOpen());
        Command command;
        const bool posted = ui.Commands().Take(command);
        EXPECT_EQ(posted, c.posted != Case::Posted::Nothing);
        if (posted && c.posted == Case::Posted::GliderItem) {
            EXPECT_EQ(ModelsList->PathForId(command.id), glider);
            EXPECT_EQ(ModelsList->ListIndexForId(command.id), 0);
        }
        if (posted && c.posted == Case::Posted::Stop) {
            EXPECT_EQ(command.id, cmd::Stop);
        }
        EXPECT_EQ(RecordingState, c.recordingState);
        EXPECT_EQ(ReloadScenePath, c.reloadScene);
        EXPECT_EQ(ReloadModelPath, c.reloadModel);
        // Only the session's aircraft in its list file.
        EXPECT_EQ(folder.Read("modelmp.lst"), glider + "\n");
    }
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(ControlPanelTest, PreviewsAndSkinLoadWhenTheirFilesExist) {
    SmallBmp("cskin.bmp");
    const std::string thumb = SmallBmp("thumbs/field.bmp");
    MakeList(ScenesList, "scene.lst", 1, kScenesListBaseId,
             {{"field.sce", "ThumbnailFile=" + thumb + "\r\n"}, {"lake.sce", "ThumbnailFile=missing.bmp\r\n"},
              {"hills.sce", ""}});
    ControlPanelForm form = Form();
    form.Open();
    EXPECT_EQ(form.Skin().Width(), 2);
    EXPECT_EQ(form.Side(PanelSide::Scene).preview.Width(), 2);
    EXPECT_EQ(messages.Count(), 0u);
    // A missing thumbnail shows no picture (not the previous one); the loader reports it.
    form.Select(PanelSide::Scene, 1);
    EXPECT_TRUE(form.Side(PanelSide::Scene).preview.Empty());
    EXPECT_EQ(messages.Count(), 1u);
    // Without a thumbnail of its own an entry shows "thumbn.bmp" of the program folder.
    EXPECT_EQ(ScenesList->Entries().back().thumbnailPath, "thumbn.bmp");
    SmallBmp("thumbn.bmp");
    form.Select(PanelSide::Scene, 2);
    EXPECT_EQ(form.Side(PanelSide::Scene).preview.Width(), 2);
    EXPECT_EQ(messages.Count(), 1u);
    form.ReleaseImages();
    EXPECT_TRUE(form.Skin().Empty());
    EXPECT_TRUE(form.Side(PanelSide::Scene).preview.Empty());
}

TEST_F(ControlPanelTest, TextsArePaintedAtTheirPlacesCutToTheirLimits) {
    const std::string address62 = std::string(50, 'm') + "@example.org";
    const std::string web62 = "http://" + std::string(55, 'w');
    const std::string description = std::string(56, 'd') + "cut";
    MakeList(ModelsList, "model.lst", 2, kModelsListBaseId,
             {{"long.3dm", "ShortTitle=Long\r\nDescription1=" + description + "\r\nDescription3=short\r\nAuthor=" +
                               std::string(60, 'a') + "\r\nEmailAddr=" + address62 + "\r\nWebsite=" + web62 + "\r\n"}});
    MakeList(ScenesList, "scene.lst", 1, kScenesListBaseId, {{"plain.sce", "ShortTitle=Plain\r\n"}});
    ControlPanelForm form = Form();
    form.Open();
    ASSERT_EQ(address62.size(), 62u);
    const std::vector<PanelText> expected = {
        {130, 30, std::string(56, 'd')},
        {130, 44, ""},
        {130, 58, "short"},
        {130, 72, "Author:" + std::string(60, 'a')},
        {130, 86, "Email:" + address62},
        {130, 100, "Web:" + web62.substr(0, 52)},
        {155, 280, ""},
        {155, 294, ""},
        {155, 308, ""},
        {155, 322, "Author:No Author"},
        {155, 336, "Email:none"},
        {155, 350, "Web:none"},
        {295, 400, "Show This Control Panel on Startup"},
    };
    const std::vector<PanelText> texts = form.Texts();
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].x, expected[i].x) << i;
        EXPECT_EQ(texts[i].y, expected[i].y) << i;
        EXPECT_EQ(texts[i].text, expected[i].text) << i;
    }
}

TEST_F(ControlPanelTest, MailAndWebButtonsHandTheSidesAddressesToTheDesktop) {
    ThreeScenes();
    TwoModels();
    ControlPanelForm form = Form();
    form.Open();
    form.Select(PanelSide::Scene, 2);
    form.EmailAuthor(PanelSide::Aircraft);
    form.VisitWebsite(PanelSide::Aircraft);
    form.EmailAuthor(PanelSide::Scene);
    form.VisitWebsite(PanelSide::Scene);
    form.Select(PanelSide::Aircraft, 1);
    form.EmailAuthor(PanelSide::Aircraft);
    form.VisitWebsite(PanelSide::Aircraft);
    EXPECT_EQ(opened, (std::vector<std::string>{"mail t@example.org", "web none", "mail h@example.org",
                                                 "web example.org/hills", "mail none", "web example.org/glider"}));
}

TEST_F(ControlPanelTest, CheckBoxTogglesTheSettingAtEveryClick) {
    ThreeScenes();
    for (uint8_t start : {uint8_t{0}, uint8_t{1}, uint8_t{9}}) {
        ShowControlPanelAtStart = start;
        ControlPanelForm form = Form();
        form.Open();
        EXPECT_EQ(form.ShowOnStartChecked(), start != 0);
        for (int click = 1; click <= 3; ++click) {
            form.ToggleShowOnStart();
            const bool on = (start != 0) != (click % 2 == 1);
            EXPECT_EQ(ShowControlPanelAtStart, on ? 1 : 0) << int{start} << " " << click;
            EXPECT_EQ(form.ShowOnStartChecked(), on);
        }
    }
}

TEST_F(ControlPanelTest, WindowGraysItsCommandWhileOpenAndClosesWithoutLoading) {
    ThreeScenes();
    UiShell ui;
    ControlPanelWindow window(ui, menu, nullptr, {});
    window.Open();
    EXPECT_TRUE(window.IsOpen());
    EXPECT_FALSE(menu.IsEnabled(cmd::ControlPanel));
    window.Form().Select(PanelSide::Scene, 2);
    window.Open();  // already open: the choice stays
    EXPECT_EQ(window.Form().Side(PanelSide::Scene).selection, 2);
    window.Close();
    EXPECT_FALSE(window.IsOpen());
    EXPECT_TRUE(menu.IsEnabled(cmd::ControlPanel));
    EXPECT_EQ(RecordingState, 0);
    EXPECT_EQ(ui.Commands().Size(), 0u);
}

TEST_F(ControlPanelTest, ScriptedAnswersStartOrCancel) {
    const std::vector<std::string> scenes = ThreeScenes();
    UiShell ui;
    DialogScript script;
    std::string error;
    ASSERT_TRUE(script.AddLines("answer dialog \"Control Panel\" cancel scene=2 toggle=1\n"
                                "answer dialog \"Control Panel\" ok scene=1 toggle=2\n",
                                error))
        << error;
    ui.SetScript(&script);
    ControlPanelWindow window(ui, menu, [] { return PanelPathsInUse{"/s.sce", "/m.3dm"}; }, {});

    struct Step {
        int recordingState;
        uint8_t showAtStart;
        size_t commands;
        std::string front;
    };
    const Step steps[] = {
        {0, 0, 0, scenes[0]},  // cancel: the check box stays changed, nothing is loaded
        {2, 0, 1, scenes[1]},  // ok: the second scene with the model in use
        {2, 0, 1, scenes[1]},  // no answer left: closes as cancelled
    };
    for (const Step& step : steps) {
        window.Open();
        EXPECT_FALSE(window.IsOpen());
        EXPECT_TRUE(menu.IsEnabled(cmd::ControlPanel));
        EXPECT_EQ(RecordingState, step.recordingState);
        EXPECT_EQ(ShowControlPanelAtStart, step.showAtStart);
        EXPECT_EQ(ui.Commands().Size(), step.commands);
        EXPECT_EQ(ScenesList->CurrentPath(), step.front);
    }
    EXPECT_EQ(ReloadScenePath, scenes[1]);
    EXPECT_EQ(ReloadModelPath, "/m.3dm");
    Command command;
    ASSERT_TRUE(ui.Commands().Take(command));
    EXPECT_EQ(command.id, cmd::Stop);
    ASSERT_EQ(script.Unexpected().size(), 1u);
    EXPECT_EQ(script.Unexpected()[0].title, "Control Panel");
    ui.SetScript(nullptr);
}

}  // namespace
