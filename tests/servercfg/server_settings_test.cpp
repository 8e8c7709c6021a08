// The server's settings in VLMP.INI.

#include "platform/system/ini.h"
#include "servercfg/server_settings.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>

namespace {

// The INI functions keep a cache across calls, so it is flushed on both sides of each test: no
// values come in from an earlier test and none stay behind for a later one.
class ServerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { FlushProfileCache(); }
    void TearDown() override { FlushProfileCache(); }
    std::string Path() const { return folder.File("VLMP.INI"); }
    TempFolder folder;
};

TEST_F(ServerSettingsTest, MissingFileAndKeysGiveTheDefaults) {
    EXPECT_EQ(ReadServerSettings(Path()), (ServerSettings {150, 4, "", ""}));
    // No flush follows this write: a file that appears after a read of a missing one must be
    // noticed. UpdateFrequency under [Other] does not count, so it stays 150.
    folder.Write("VLMP.INI", "[Main]\nNumberPlayers=6\n[Other]\nUpdateFrequency=1\n");
    EXPECT_EQ(ReadServerSettings(Path()), (ServerSettings {150, 6, "", ""}));
}

struct ReadCase {
    const char* what;
    std::string text;
    ServerSettings expected;
};

TEST_F(ServerSettingsTest, ReadsTheFourKeys) {
    // The defaults stand in for absent keys, not for bad values: an empty NumberPlayers reads 0
    // and not 4. Quotes are removed and keep the blanks inside them.
    const ReadCase cases[] = {
        {"plain", "[Main]\nUpdateFrequency=100\nNumberPlayers=8\nPlayerPassword=fly\nSpectatorPassword=look\n",
         {100, 8, "fly", "look"}},
        {"case, blanks, quotes and CRLF", "[main]\r\n updatefrequency = 75 \r\nPLAYERPASSWORD=\" a b \"\r\n",
         {75, 4, " a b ", ""}},
        {"numbers out of range saturate", "[Main]\nUpdateFrequency=99999999999\nNumberPlayers=-99999999999\n",
         {INT32_MAX, INT32_MIN, "", ""}},
        {"text where a number belongs reads 0", "[Main]\nUpdateFrequency=fast\nNumberPlayers=\n", {0, 0, "", ""}},
        {"the first of duplicate keys wins", "[Main]\nNumberPlayers=2\nNumberPlayers=3\n", {150, 2, "", ""}},
        {"a long password is read cut", "[Main]\nPlayerPassword=" + std::string(5000, 'p') + "\n",
         {150, 4, std::string(kProfileValueLimit, 'p'), ""}},
    };
    for (const ReadCase& c : cases) {
        folder.Write("VLMP.INI", c.text);
        // The cases share one path, so the previous case's values could otherwise come from the
        // cache.
        FlushProfileCache();
        EXPECT_EQ(ReadServerSettings(Path()), c.expected) << c.what;
    }
}

TEST_F(ServerSettingsTest, WritesTheKeysInOrderIntoANewPrivateFile) {
    ASSERT_TRUE(WriteServerSettings(Path(), ServerSettings {200, -3, "secret", ""}));
    EXPECT_EQ(folder.Read("VLMP.INI"),
              "[Main]\r\nUpdateFrequency=200\r\nNumberPlayers=-3\r\nPlayerPassword=secret\r\nSpectatorPassword=\r\n");
    struct stat info {};
    ASSERT_EQ(stat(Path().c_str(), &info), 0);
    // The file holds passwords as plain text, so a new one is readable and writable by its owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadServerSettings(Path()), (ServerSettings {200, -3, "secret", ""}));
}

// A key that exists is changed in its place. The missing ones are added at the end of [Main],
// before [Log], with the file's own LF line ends.
TEST_F(ServerSettingsTest, KeepsEveryOtherLineOfTheFile) {
    folder.Write("VLMP.INI", "; server\n[Main]\nNumberPlayers=2\nPort=2309\n[Log]\nLevel=3\n");
    ASSERT_TRUE(WriteServerSettings(Path(), ServerSettings {150, 5, "a", "b"}));
    EXPECT_EQ(folder.Read("VLMP.INI"),
              "; server\n[Main]\nNumberPlayers=5\nPort=2309\nUpdateFrequency=150\nPlayerPassword=a\n"
              "SpectatorPassword=b\n[Log]\nLevel=3\n");
}

TEST_F(ServerSettingsTest, AFileThatCannotBeWrittenStaysAsItWas) {
    folder.MakeFolder("VLMP.INI");
    EXPECT_FALSE(WriteServerSettings(Path(), ServerSettings {}));
    EXPECT_FALSE(WriteServerSettings(folder.File("missing/VLMP.INI"), ServerSettings {}));
}

}  // namespace
