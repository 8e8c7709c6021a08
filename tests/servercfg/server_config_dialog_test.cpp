// The dialog under scripted answers: its buttons through the shared file dialog, Save and
// Cancel, and the message of a failed Save. No window is needed for scripted answers.

#include "platform/ui/ui_shell.h"
#include "servercfg/server_config_dialog.h"
#include "tests/app/headless_imgui.h"
#include "tests/servercfg/server_config_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Drives the real dialog with a script in place of a user and keeps what the script recorded, so
// that a test can check the result, the files on disk and the sequence of dialogs.
class ServerConfigDialogTest : public ServerConfigFixture {
protected:
    // Runs the dialog on a freshly loaded form with the script's answers.
    int Run(const std::string& answers) {
        DialogScript script;
        std::string error;
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the ASSERT
        // macros.
        EXPECT_TRUE(script.AddLines(answers, error)) << error;
        ServerConfigForm form(paths);
        form.Load();
        UiShell ui;
        ui.SetScript(&script);
        int result = RunServerConfigDialog(ui, form);
        ui.SetScript(nullptr);
        // The script dies with this call, so its records are copied to the fixture for the test to
        // read.
        log = script.Log();
        unexpected = script.Unexpected();
        remaining = script.Remaining();
        return result;
    }

    // The first lists what was shown, in order; the second what came up without an answer in the
    // script. The count below is of answers left unused, so a test that expects zero also proves
    // that each dialog was opened.
    std::vector<DialogScript::Record> log, unexpected;
    size_t remaining = 0;
};

TEST_F(ServerConfigDialogTest, ButtonsAndFieldsActInTheOrderGiven) {
    Write("VLMP.INI", "[Main]\nSpectatorPassword=look\n");
    // Browse takes the first file answer and the three adds take the rest in order. Selection
    // counts from 0, so select=1 picks jets/f.3dm, the second aircraft, and delete removes it. The
    // others are stored without their folder: ../MODELS/glider.3dm becomes glider.3dm.
    int result = Run(
        "answer dialog \"Configure Skyfair Server\" ok browse=1 add=1 add=1 add=1 select=1 delete=1 "
        "players=8 frequency=\" 90 \" flyer=eight_ch\n"
        "answer file Open ok path=field.sce\n"
        "answer file Open ok path=trainer.3dm\n"
        "answer file Open ok path=jets/f.3dm\n"
        "answer file Open ok path=../MODELS/glider.3dm\n");
    EXPECT_EQ(result, DialogOk);
    EXPECT_TRUE(unexpected.empty());
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(Read("server.ctl"), "field.sce\ntrainer.3dm\nglider.3dm\n");
    // Drops cached settings first, so that the values compared come from the saved file.
    FlushProfileCache();
    // The blanks around 90 are gone, and the spectator password, which the script does not touch,
    // is kept from the old file.
    EXPECT_EQ(ReadServerSettings(paths.settingsPath), (ServerSettings {90, 8, "eight_ch", "look"}));
}

TEST_F(ServerConfigDialogTest, FileDialogsStartInTheDataFoldersWithTheirFilters) {
    FileDialogOptions scenery = SceneryFileOptions();
    EXPECT_EQ(scenery.initialFolder, File("SCENES"));
    ASSERT_EQ(scenery.filters.size(), 1u);
    EXPECT_EQ(scenery.filters[0].description, "Scene Files");
    EXPECT_EQ(scenery.filters[0].patterns, "*.sce");
    EXPECT_TRUE(scenery.fileMustExist);
    EXPECT_TRUE(scenery.pathMustExist);
    FileDialogOptions aircraft = AircraftFileOptions();
    EXPECT_EQ(aircraft.initialFolder, File("MODELS"));
    ASSERT_EQ(aircraft.filters.size(), 1u);
    EXPECT_EQ(aircraft.filters[0].description, "Model Files");
    EXPECT_EQ(aircraft.filters[0].patterns, "*.3dm");
    EXPECT_TRUE(aircraft.fileMustExist);
}

TEST_F(ServerConfigDialogTest, CancelLeavesBothFilesUntouched) {
    // The list has no line end after its last name, while Save writes one. An unwanted Save would
    // therefore show even if the names stayed the same.
    Write("server.ctl", "field.sce\ntrainer.3dm");
    Write("VLMP.INI", "[Main]\nNumberPlayers=2\n");
    int result = Run(
        "answer dialog \"Configure Skyfair Server\" cancel add=1 select=0 delete=1 players=9 scenery=other.sce\n"
        "answer file Open ok path=glider.3dm\n");
    EXPECT_EQ(result, DialogCancel);
    EXPECT_TRUE(unexpected.empty());
    EXPECT_EQ(Read("server.ctl"), "field.sce\ntrainer.3dm");
    EXPECT_EQ(Read("VLMP.INI"), "[Main]\nNumberPlayers=2\n");

    // With no answer at all the dialog ends as cancelled and creates nothing.
    std::filesystem::remove(File("server.ctl"));
    std::filesystem::remove(File("VLMP.INI"));
    EXPECT_EQ(Run(""), DialogCancel);
    // The one unanswered dialog is the configuration dialog itself.
    EXPECT_EQ(unexpected.size(), 1u);
    EXPECT_FALSE(Exists("server.ctl"));
    EXPECT_FALSE(Exists("VLMP.INI"));
}

TEST_F(ServerConfigDialogTest, ACancelledFileDialogChangesNothing) {
    Write("server.ctl", "field.sce\ntrainer.3dm\n");
    // Browse and add each open a file dialog, hence the two cancels. Save still runs, so the
    // unchanged file shows that neither cancel altered the form.
    int result = Run(
        "answer dialog \"Configure Skyfair Server\" ok browse=1 add=1\n"
        "answer file Open cancel\n"
        "answer file Open cancel\n");
    EXPECT_EQ(result, DialogOk);
    EXPECT_TRUE(unexpected.empty());
    EXPECT_EQ(Read("server.ctl"), "field.sce\ntrainer.3dm\n");
}

TEST_F(ServerConfigDialogTest, AFailedSaveShowsItsMessageAndTheDialogStaysOpen) {
    // A folder in the place of the file makes writing it fail, whatever rights the user running
    // the tests has.
    MakeFolder("server.ctl");
    // The third answer can be used only if the dialog is still open after the message.
    int result = Run(
        "answer dialog \"Configure Skyfair Server\" ok players=3\n"
        "answer message \"Server Configuration\" ok\n"
        "answer dialog \"Configure Skyfair Server\" cancel\n");
    EXPECT_EQ(result, DialogCancel);
    EXPECT_TRUE(unexpected.empty());
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].kind, "message");
    EXPECT_EQ(log[1].text, "Configuration File Cannot be Accessed.");
    EXPECT_EQ(log[2].kind, "dialog");
    // The settings file is not written either when the list of files cannot be saved.
    EXPECT_FALSE(Exists("VLMP.INI"));
}

// Save through the dialog keeps what the fields give, as the form said before Save.
TEST_F(ServerConfigDialogTest, SaveKeepsWhatTheFieldsGiveWithoutAMessage) {
    // Each field bends in its own way: 150ms is read up to the first letter as 150, the flyer name
    // is cut to 8 characters, and the plus sign of the password stays.
    int result = Run(
        "answer dialog \"Configure Skyfair Server\" ok players=8 frequency=150ms flyer=twelve_chars spectator=+look\n");
    EXPECT_EQ(result, DialogOk);
    EXPECT_TRUE(unexpected.empty());
    ASSERT_EQ(log.size(), 1u);
    FlushProfileCache();
    EXPECT_EQ(ReadServerSettings(paths.settingsPath), (ServerSettings {150, 8, "twelve_c", "+look"}));
}

// An update frequency the session server does not start with is saved as typed, and the
// dialog says so below its buttons before Save.
TEST_F(ServerConfigDialogTest, AFrequencyTheServerRefusesIsSavedAndTheDialogSaysSo) {
    // Values on both sides of the accepted range of 1 to 65535, one of them negative.
    for (const char* frequency : {"0", "70000", "-5"}) {
        SCOPED_TRACE(frequency);
        const int result = Run(std::string("answer dialog \"Configure Skyfair Server\" ok frequency=") + frequency + "\n");
        EXPECT_EQ(result, DialogOk);
        EXPECT_TRUE(unexpected.empty());
        ASSERT_EQ(log.size(), 1u);  // no message: Save stores it
        FlushProfileCache();
        // The number must come back whole: cut to 16 bits, 70000 would read as 4464.
        EXPECT_EQ(ReadServerSettings(paths.settingsPath).updateFrequency, std::stoi(frequency));

        // The dialog as drawn on the saved values.
        ServerConfigForm form(paths);
        form.Load();
        std::string shown;
        {
            HeadlessImGui imgui;
            UiShell ui;
            ServerConfigDialog dialog(form, ui);
            ImGui::NewFrame();
            ImGui::Begin("Configure Skyfair Server");
            // Collects the text of the widgets as they are drawn, so it must start before Draw.
            // The text is copied out before LogFinish, which empties the buffer.
            ImGui::LogToBuffer();
            dialog.Draw();
            shown = imgui.Context().LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::End();
            ImGui::Render();
        }
        EXPECT_NE(shown.find(std::string("does not start with an Update Frequency of ") + frequency +
                             ": it takes 1 to 65535 milliseconds."),
                  std::string::npos)
            << shown;
    }
    // A frequency the server takes gives no note.
    ServerConfigForm form(paths);
    form.Load();
    for (const char* frequency : {"1", "65535"}) {
        // The settings file still holds -5 from the last round above, so an empty note shows that
        // the notes follow the field and not the saved value. Both ends of the range are accepted.
        form.updateFrequency = frequency;
        EXPECT_EQ(form.SaveNotes(), "") << frequency;
    }
}

}  // namespace
