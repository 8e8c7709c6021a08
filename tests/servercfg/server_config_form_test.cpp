// The dialog's contents: loading, the aircraft list's selection, the names of chosen
// files, and Save.

#include "servercfg/server_config_form.h"
#include "tests/servercfg/server_config_fixture.h"

#include <filesystem>

#include <climits>

namespace {

using Lines = std::vector<std::string>;

// Tests compare the whole of VLMP.INI with this text, so its CRLF line ends and key order count as
// much as its values.
constexpr char kSettings[] =
    "[Main]\r\nUpdateFrequency=120\r\nNumberPlayers=6\r\nPlayerPassword=fly\r\nSpectatorPassword=look\r\n";

using ServerConfigFormTest = ServerConfigFixture;

TEST_F(ServerConfigFormTest, OpensWithDefaultsWhenTheFilesAreMissing) {
    ServerConfigForm form(paths);
    form.Load();
    EXPECT_EQ(form.scenery, "");
    EXPECT_TRUE(form.Aircraft().empty());
    EXPECT_EQ(form.updateFrequency, "150");
    EXPECT_EQ(form.players, "4");
    EXPECT_EQ(form.flyerPassword, "");
    EXPECT_EQ(form.spectatorPassword, "");
    EXPECT_EQ(form.SelectionIndex(), 0);
    EXPECT_EQ(form.ShownSelection(), -1);
}

TEST_F(ServerConfigFormTest, SaveWithoutChangesWritesTheSameLinesAndValues) {
    Write("server.ctl", "field.sce\ntrainer.3dm\n\nglider.3dm\n");
    Write("VLMP.INI", kSettings);
    ServerConfigForm form(paths);
    form.Load();
    EXPECT_EQ(form.scenery, "field.sce");
    EXPECT_EQ(form.Aircraft(), (Lines {"trainer.3dm", "", "glider.3dm"}));
    EXPECT_EQ(form.ShownSelection(), 0);
    EXPECT_EQ(form.updateFrequency, "120");
    EXPECT_EQ(form.players, "6");
    EXPECT_EQ(form.flyerPassword, "fly");
    EXPECT_EQ(form.spectatorPassword, "look");

    // Nothing was edited, so this catches a Save that drops the empty entry, changes line ends or
    // reorders keys.
    EXPECT_EQ(form.Save(), SaveOutcome::Saved);
    EXPECT_EQ(Read("server.ctl"), "field.sce\ntrainer.3dm\n\nglider.3dm\n");
    EXPECT_EQ(Read("VLMP.INI"), kSettings);
}

TEST_F(ServerConfigFormTest, BadFilesOpenWithWhatCanBeRead) {
    // The length of 25 is given because the string would otherwise end at the NUL. The 3000
    // characters without a line end come back as one full line and a rest of 1002, which fits a
    // kServerLineLimit of 1998.
    Write("server.ctl", std::string("fie\0ld.sce\r\ntrainer.3dm\r\n", 25) + std::string(3000, 'g'));
    Write("VLMP.INI", std::string("[Main]\nUpdateFrequency=1e9\nNumberPlayers=-7x\nPlayerPassword=ab\0cd\n", 65));
    ServerConfigForm form(paths);
    form.Load();
    EXPECT_EQ(form.scenery, "fie");
    EXPECT_EQ(form.Aircraft(), (Lines {"trainer.3dm", std::string(kServerLineLimit, 'g'), std::string(1002, 'g')}));
    // Reading a number stops at the first character that cannot belong to a whole number: "1e9"
    // gives 1 and "-7x" gives -7. Neither falls back to the defaults 150 and 4.
    EXPECT_EQ(form.updateFrequency, "1");
    EXPECT_EQ(form.players, "-7");
    EXPECT_EQ(form.flyerPassword, "ab");

    // The unreadable "server.ctl" of a folder opens the dialog empty.
    std::filesystem::remove(File("server.ctl"));
    // A folder under the file's name makes the read fail. The same form is loaded again, so Load
    // must also clear the names left from the first load.
    MakeFolder("server.ctl");
    form.Load();
    EXPECT_EQ(form.scenery, "");
    EXPECT_TRUE(form.Aircraft().empty());
}

struct NumberCase {
    const char* text;
    int32_t value;
};

TEST_F(ServerConfigFormTest, SaveReadsNumbersAndCutsPasswords) {
    // Leading blanks and tabs are skipped, then a sign and the digits count up to the first other
    // character, so "1 2" gives 1. No digits give 0, and values beyond 32 bits stop at INT32_MAX
    // or INT32_MIN instead of wrapping.
    const NumberCase cases[] = {
        {"250", 250},          {"  -12abc", -12},     {"+7", 7},           {"abc", 0},
        {"", 0},               {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
        {"\t 42", 42},         {"1 2", 1},
    };
    ServerConfigForm form(paths);
    form.Load();
    for (const NumberCase& c : cases) {
        form.updateFrequency = c.text;
        form.players = c.text;
        EXPECT_EQ(form.SettingsToSave().updateFrequency, c.value) << c.text;
        EXPECT_EQ(form.SettingsToSave().numberPlayers, c.value) << c.text;
    }
    // Only the first 63 characters of a field are read.
    form.players = std::string(62, '0') + "12";
    // The text has 64 characters: 62 zeros, then "1" and "2". The 63rd is the "1" and the "2" is
    // cut, so the result is 1 and not 12.
    EXPECT_EQ(form.SettingsToSave().numberPlayers, 1);

}

// Save stores the fields as far as they go; what it changes of them is said on the form
// before Save, never refused.
TEST_F(ServerConfigFormTest, SaveStoresWhatItCanAndTheFormSaysWhatChanges) {
    // The range of 1 to 32 players is a note and no clamp: 33 is saved as 33. "four" gets two
    // notes, as it becomes 0 and 0 is out of range. " 150 " gets none, though "+150" does:
    // surrounding blanks are not reported.
    const struct {
        const char* frequency;
        const char* players;
        const char* flyer;
        const char* spectator;
        ServerSettings saved;
        std::vector<std::string> notes;  // parts of the notes; none: no notes
    } cases[] = {
        {"+150", "4", "", "", {150, 4, "", ""}, {"Update Frequency is saved as 150."}},
        {"150ms", "4", "", "", {150, 4, "", ""}, {"Update Frequency is saved as 150."}},
        {"abc", "4", "", "", {0, 4, "", ""}, {"Update Frequency is saved as 0."}},
        {"150", "33", "", "", {150, 33, "", ""}, {"A session has 1 to 32 players."}},
        {"150", "four", "", "", {150, 0, "", ""}, {"Players is saved as 0.", "1 to 32"}},
        {"150", "4", "twelve_chars", "", {150, 4, "twelve_c", ""}, {"first 8 characters of the flyer password"}},
        {"150", "4", "", "123456789", {150, 4, "", "12345678"}, {"first 8 characters of the spectator password"}},
        {" 150 ", "32", "eight_ch", "", {150, 32, "eight_ch", ""}, {}},
        {"1", "1", "", "short", {1, 1, "", "short"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.frequency) + "|" + c.players + "|" + c.flyer + "|" + c.spectator);
        // Each case starts from a missing settings file. The cache is flushed after the removal,
        // because it could still hold what the previous case saved under the same path.
        std::filesystem::remove(paths.settingsPath);
        FlushProfileCache();
        ServerConfigForm form(paths);
        form.Load();
        form.updateFrequency = c.frequency;
        form.players = c.players;
        form.flyerPassword = c.flyer;
        form.spectatorPassword = c.spectator;
        const std::string notes = form.SaveNotes();
        if (c.notes.empty()) {
            EXPECT_EQ(notes, "");
        }
        for (const std::string& part : c.notes) EXPECT_NE(notes.find(part), std::string::npos) << notes;
        ASSERT_EQ(form.Save(), SaveOutcome::Saved);
        // Without this flush the comparison could be met from the cache and would not prove what
        // reached the file.
        FlushProfileCache();
        EXPECT_EQ(ReadServerSettings(paths.settingsPath), c.saved);
        EXPECT_EQ(form.flyerPassword, c.flyer);  // the fields keep what was typed
    }
}

// The 40 characters over the limit are dropped by Save. Written out, they would be read back as a
// second line, the first aircraft.
TEST_F(ServerConfigFormTest, SaveCutsTheSceneryField) {
    ServerConfigForm form(paths);
    form.Load();
    form.scenery = std::string(kServerLineLimit + 40, 's');
    ASSERT_EQ(form.Save(), SaveOutcome::Saved);
    EXPECT_EQ(Read("server.ctl"), std::string(kServerLineLimit, 's') + "\n");
}

// The index stays where it is when a line goes, so the next line moves under it: deleting index 1
// of a, b, c leaves c there, and a second Delete removes c. Index 1 is then past the one line
// left, so nothing is shown selected.
TEST_F(ServerConfigFormTest, DeleteRemovesTheLineAtTheSelectionIndex) {
    Write("server.ctl", "field.sce\na.3dm\nb.3dm\nc.3dm\n");
    ServerConfigForm form(paths);
    form.Load();
    form.ClickLine(1);
    EXPECT_EQ(form.SelectionIndex(), 1);
    form.DeleteSelected();
    EXPECT_EQ(form.Aircraft(), (Lines {"a.3dm", "c.3dm"}));
    EXPECT_EQ(form.ShownSelection(), 1);  // the former third line
    EXPECT_EQ(form.SelectionIndex(), 1);
    form.DeleteSelected();
    EXPECT_EQ(form.Aircraft(), (Lines {"a.3dm"}));
    EXPECT_EQ(form.ShownSelection(), -1);
    EXPECT_EQ(form.SelectionIndex(), 1);
    form.DeleteSelected();  // the index is past the list: nothing
    EXPECT_EQ(form.Aircraft(), (Lines {"a.3dm"}));

    // A click into the list where no line is selects none, and Delete then deletes nothing.
    form.NotifyList();
    // NotifyList takes the shown selection over as the index. That is -1 at this point, so the
    // index goes from 1 to -1.
    EXPECT_EQ(form.SelectionIndex(), -1);
    form.DeleteSelected();
    EXPECT_EQ(form.Aircraft(), (Lines {"a.3dm"}));
    form.ClickLine(7);
    EXPECT_EQ(form.SelectionIndex(), -1);
    form.ClickLine(0);
    form.DeleteSelected();
    EXPECT_TRUE(form.Aircraft().empty());
}

TEST_F(ServerConfigFormTest, AddingKeepsTheSelectionIndex) {
    // An empty list at the start still has the index 0: the first line added is the one
    // Delete removes, although no line is shown selected.
    ServerConfigForm form(paths);
    form.Load();
    form.AddAircraft(File("MODELS/trainer.3dm"));
    form.AddAircraft(File("MODELS/glider.3dm"));
    EXPECT_EQ(form.ShownSelection(), -1);
    // Both additions left the index at 0, so trainer.3dm goes. Deleting also marks the line now at
    // the index, which is why glider.3dm is shown selected afterwards.
    form.DeleteSelected();
    EXPECT_EQ(form.Aircraft(), (Lines {"glider.3dm"}));
    EXPECT_EQ(form.ShownSelection(), 0);
}

TEST_F(ServerConfigFormTest, ChosenFilesAreStoredAsRelativeNames) {
    const std::string outside = top.Write("outside/far/away.3dm", "[Main]\n");
    // The program folder is the locator's referring path, so a file is also looked up
    // beside it, in the folder above the program folder.
    const std::string besideProgram = top.Write("prog/other/near.3dm", "[Main]\n");
    ServerConfigForm form(paths);
    form.Load();
    form.TakeScenery(File("SCENES/field.sce"));
    EXPECT_EQ(form.scenery, "field.sce");
    form.AddAircraft(File("MODELS/trainer.3dm"));
    form.AddAircraft(File("MODELS/jets/f.3dm"));
    form.AddAircraft(outside);
    form.AddAircraft(besideProgram);
    form.AddAircraft(File("MODELS/trainer.3dm"));
    // Names under SCENES or MODELS lose that folder and keep subfolders, joined by a backslash.
    // The outside file matches no such folder and keeps its full path. A file chosen twice is
    // listed twice.
    EXPECT_EQ(form.Aircraft(), (Lines {"trainer.3dm", "jets\\f.3dm", outside, "other\\near.3dm", "trainer.3dm"}));

    ASSERT_EQ(form.Save(), SaveOutcome::Saved);
    EXPECT_EQ(Read("server.ctl"),
              "field.sce\ntrainer.3dm\njets\\f.3dm\n" + outside + "\nother\\near.3dm\ntrainer.3dm\n");
}

TEST_F(ServerConfigFormTest, AFailedWriteOfTheListWritesNothing) {
    Write("VLMP.INI", kSettings);
    MakeFolder("server.ctl");
    ServerConfigForm form(paths);
    form.Load();
    // The changed setting would show in VLMP.INI if Save went on: it writes the list first and
    // must give up before the settings when that fails.
    form.players = "12";
    EXPECT_EQ(form.Save(), SaveOutcome::ListNotWritten);
    EXPECT_EQ(Read("VLMP.INI"), kSettings);
    EXPECT_EQ(MessageFor(SaveOutcome::ListNotWritten).text, "Configuration File Cannot be Accessed.");
    EXPECT_EQ(MessageFor(SaveOutcome::ListNotWritten).title, "Server Configuration");
}

TEST_F(ServerConfigFormTest, AFailedWriteOfTheSettingsIsReported) {
    MakeFolder("VLMP.INI");
    ServerConfigForm form(paths);
    form.Load();
    form.scenery = "field.sce";
    // The list comes first in Save, so it is already on disk when the settings fail, and it is not
    // rolled back.
    EXPECT_EQ(form.Save(), SaveOutcome::SettingsNotWritten);
    EXPECT_EQ(Read("server.ctl"), "field.sce\n");
    EXPECT_FALSE(MessageFor(SaveOutcome::SettingsNotWritten).text.empty());
}

}  // namespace
