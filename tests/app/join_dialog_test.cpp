/*
 * Drives the join dialog through scripted answers and its Join method, and checks what comes out:
 * the Joining globals, the Multiplayer section of the settings file, and messages on screen. The
 * constructor fills the fields from the settings, an answer may replace them, and an OK cuts the
 * values, publishes them in the globals and writes them to the file. Settings are cached in
 * memory, so the fixture flushes that cache wherever a test must see the file itself.
 */
#include "app/globals.h"
#include "app/join_dialog.h"
#include "expr/globals.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class JoinDialogTest : public ::testing::Test {
protected:
    // Settings cached by an earlier test would otherwise fill the dialog's fields. JoinCancelled
    // is a global that the cancel test leaves at 1, so it is cleared for the tests that expect 0.
    void SetUp() override {
        SetProgramFolder(folder.Path());
        FlushProfileCache();
        JoinCancelled = 0;
    }
    void TearDown() override { FlushProfileCache(); }
    // Flushing first makes the value come from the file. The default "<missing>" tells an absent
    // key from one stored with an empty value.
    std::string Key(const char* key) {
        FlushProfileCache();
        return ReadProfileString(SettingsFilePath, "Multiplayer", key, "<missing>");
    }
    // Builds the scripted answer that the dialog's own method of the same name takes. A field that
    // is not listed keeps the value the dialog already has.
    static ScriptedAnswer Answer(int result, std::vector<std::pair<std::string, std::string>> fields = {}) {
        ScriptedAnswer answer;
        answer.result = result;
        answer.fields = std::move(fields);
        return answer;
    }
    TempFolder folder;
};

TEST_F(JoinDialogTest, WithoutSettingsTheFieldsAreEmptyAndTheAddressIsZero) {
    JoinDialog dialog;
    EXPECT_EQ(dialog.name, "");
    EXPECT_EQ(dialog.password, "");
    EXPECT_FALSE(dialog.lanGame);
    EXPECT_EQ(dialog.address, "0.0.0.0");
    // Constructing the dialog is enough to set this global; no answer has been given yet.
    EXPECT_EQ(JoiningServerAddress, "0.0.0.0");
}

TEST_F(JoinDialogTest, JoinCutsTheValuesAndWritesThemIntoAPrivateFile) {
    JoinDialog dialog;
    EXPECT_EQ(dialog.Answer(Answer(DialogOk, {{"name", "LongPilotName"},
                                              {"password", "0123456789"},
                                              {"lan", "1"},
                                              {"address", "192.168.100.200:2309"}})),
              DialogOk);
    // Name and password keep 8 characters: "LongPilotName" gives "LongPilo" and "0123456789" gives
    // "01234567". The address loses its port and keeps the 15 characters before the colon.
    EXPECT_EQ(JoiningPlayerName, "LongPilo");
    EXPECT_EQ(JoiningPlayerPassword, "01234567");
    EXPECT_EQ(JoiningLanGame, 1);
    EXPECT_EQ(JoiningServerAddress, "192.168.100.200");
    EXPECT_EQ(JoinCancelled, 0);
    EXPECT_EQ(Key("PlayerName"), "LongPilo");
    EXPECT_EQ(Key("PlayerPassword"), "01234567");
    EXPECT_EQ(Key("LANGame"), "1");
    EXPECT_EQ(Key("IPAddress"), "192.168.100.200");
    struct stat info {};
    ASSERT_EQ(stat(SettingsFilePath.c_str(), &info), 0);
    // The file holds the player's password, so its owner alone may read and write it. The mask
    // removes the file type bits from the mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(JoinDialogTest, StoredValuesAreShownAndANonZeroLanGameIsWrittenBackAsOne) {
    folder.Write("VL.INI", "[Multiplayer]\r\nPlayerName=Ann\r\nPlayerPassword=pw\r\nLANGame=5\r\nIPAddress=10.0.0.2\r\n");
    // The file was written behind the cache's back, so the cache must be dropped before the dialog
    // reads its settings.
    FlushProfileCache();
    JoinDialog dialog;
    EXPECT_EQ(dialog.name, "Ann");
    EXPECT_EQ(dialog.password, "pw");
    EXPECT_TRUE(dialog.lanGame);
    EXPECT_EQ(dialog.address, "10.0.0.2");
    EXPECT_EQ(dialog.Answer(Answer(DialogOk)), DialogOk);
    EXPECT_EQ(Key("LANGame"), "1");
    EXPECT_EQ(Key("PlayerName"), "Ann");
}

TEST_F(JoinDialogTest, CancelWritesNothingAndEndsTheProgram) {
    JoinDialog dialog;
    // The typed name must be lost. The folder starts without a settings file, so its absence
    // afterwards proves that nothing was written.
    EXPECT_EQ(dialog.Answer(Answer(DialogCancel, {{"name", "x"}})), DialogCancel);
    EXPECT_EQ(JoinCancelled, 1);
    struct stat info {};
    EXPECT_NE(stat(SettingsFilePath.c_str(), &info), 0);
}

// The connection looks up no host names: a typed name would only leave a line in the
// connection's log while the pilot flies alone, so the pilot is told on screen.
TEST_F(JoinDialogTest, AnAddressThatIsNotNumericIsReportedOnScreenAndTheJoinGoesOn) {
    struct Case {
        const char* lan;
        const char* address;
        bool told;
    };
    const Case cases[] = {
        {"0", "skyfair.example.org", true},
        {"0", "myserver", true},
        {"0", "10.0.0.256", true},
        {"0", " 10.0.0.2", true},
        {"0", "192.168.1.20", false},
        {"0", "192.168.100.200:2309", false},  // cut to the address before the port
        {"0", "", false},                      // an empty address searches the local network
        {"1", "skyfair.example.org", false},   // the address is not used
    };
    // The cases share one folder, so a dialog starts with what the case before it stored; each
    // answer therefore sets both lan and address.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("lan=") + c.lan + " address='" + c.address + "'");
        CapturingMessageSink messages;
        MessageSink* previous = SetMessageSink(&messages);
        JoinDialog dialog;
        const int result = dialog.Answer(Answer(DialogOk, {{"lan", c.lan}, {"address", c.address}}));
        // The sink is a local of this loop, so it is taken out before the checks: a failing ASSERT
        // leaves the test at once and would leave the global pointing at a dead object.
        SetMessageSink(previous);
        EXPECT_EQ(result, DialogOk);
        EXPECT_EQ(JoinCancelled, 0);
        const auto shown = messages.Messages();
        if (!c.told) {
            // The text after << is evaluated only when the check fails, so front() is not called
            // on an empty vector.
            EXPECT_TRUE(shown.empty()) << shown.front().text;
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Join Skyfair");
        EXPECT_NE(shown[0].text.find("\"" + JoiningServerAddress + "\" is not a numeric IPv4 address"), std::string::npos)
            << shown[0].text;
        EXPECT_NE(shown[0].text.find("you fly alone"), std::string::npos) << shown[0].text;
    }
}

// The Join button takes the same path as a scripted answer.
TEST_F(JoinDialogTest, JoinWithAHostNameTypedTellsThePilot) {
    CapturingMessageSink messages;
    MessageSink* previous = SetMessageSink(&messages);
    JoinDialog dialog;
    // The fields are set directly, as typing into the dialog would, and Join takes its values from
    // them.
    dialog.lanGame = false;
    dialog.address = "volserve.lan";
    EXPECT_EQ(dialog.Join(), DialogOk);
    SetMessageSink(previous);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Join Skyfair");
}

}  // namespace
