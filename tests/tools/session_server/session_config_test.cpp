// The session server's configuration from the files as skyfaircfg writes them, its
// refusals, and its command line.

#include "servercfg/server_list_file.h"
#include "servercfg/server_settings.h"
#include "tests/support/temp_folder.h"
#include "tools/session_server/server_options.h"
#include "tools/session_server/session_config.h"

#include <gtest/gtest.h>

namespace {

// One temporary folder with the two paths the reader is given. The folder stands first because
// members are initialised in declaration order and both paths are built from it. Nothing is
// written here, so a test that writes neither file tests missing files.
struct ConfigFiles {
    TempFolder folder;
    std::string settings = folder.File("VLMP.INI");
    std::string list = folder.File("server.ctl");
    bool Read(SessionServerConfig& config, std::string& error) const {
        return ReadSessionServerConfig(settings, list, config, error);
    }
};

}  // namespace

// The configuration tool's own writers make the files and the server's reader takes them, so a
// format change on one side alone fails here.
TEST(SessionServerConfig, TakesWhatTheConfigurationToolSaved) {
    ConfigFiles files;
    ServerSettings settings;
    settings.updateFrequency = 200;
    settings.numberPlayers = 6;
    settings.playerPassword = "flyers";
    settings.spectatorPassword = "watch";
    ASSERT_TRUE(WriteServerSettings(files.settings, settings));
    ServerList list;
    list.scenery = "default.sce";
    list.aircraft = {"trainer.3dm", "", "SUB\\glider.3dm"};
    ASSERT_TRUE(WriteServerList(files.list, list));

    SessionServerConfig config;
    std::string error;
    ASSERT_TRUE(files.Read(config, error)) << error;
    // The number is taken over unchanged as milliseconds: 200 means an interval of 200 ms, not 200
    // updates a second.
    EXPECT_EQ(config.updateIntervalMs, 200);
    EXPECT_EQ(config.maxParticipants, 6);
    EXPECT_EQ(config.flyerPassword, "flyers");
    EXPECT_EQ(config.spectatorPassword, "watch");
    EXPECT_EQ(config.session.scenery, "default.sce");
    // The empty line is skipped (it would end the list for the clients).
    EXPECT_EQ(config.session.aircraft, (std::vector<std::string> {"trainer.3dm", "SUB\\glider.3dm"}));
    // The length is given because the text holds zero bytes, at the first of which a plain C
    // string would end. 12 bytes of scenery, 12 and 15 of aircraft, each with its zero, and the
    // closing zero make 40.
    const std::string expected("default.sce\0trainer.3dm\0SUB\\glider.3dm\0\0", 40);
    EXPECT_EQ(std::string(config.sessionBlock.begin(), config.sessionBlock.end()), expected);

    // Without VLMP.INI the tool's defaults hold.
    files.folder.Write("VLMP.INI", "");
    // The same config is read into again, so the defaults must replace the 200, 6 and "flyers" of
    // the first read.
    ASSERT_TRUE(files.Read(config, error)) << error;
    EXPECT_EQ(config.updateIntervalMs, 150);
    EXPECT_EQ(config.maxParticipants, 4);
    EXPECT_EQ(config.flyerPassword, "");
}

// Each row is the settings text, the list text and a part of the expected message. The first line
// of the list is the scenery even when it is empty: the second row is refused and does not take
// trainer.3dm for it.
TEST(SessionServerConfig, RefusesWhatNoSessionCanUse) {
    const std::string longName(300, 'a');
    struct Case {
        const char* ini;
        std::string ctl;
        const char* error;
    } cases[] = {
        {"", "", "names no scenery"},
        {"", "\ntrainer.3dm\n", "names no scenery"},
        {"", "default.sce\n", "names no aircraft"},
        {"", "default.sce\n\n\n", "names no aircraft"},
        {"", "default.sce\n/home/pilot/trainer.3dm\n", "outside the data folders"},
        {"", "..\\default.sce\ntrainer.3dm\n", "outside the data folders"},
        {"", "C:\\scenes\\default.sce\ntrainer.3dm\n", "outside the data folders"},
        {"", "default.sce\n" + longName + ".3dm\n" + longName + ".3dm\n" + longName + ".3dm\n" + longName + ".3dm\n" +
                 longName + ".3dm\n" + longName + ".3dm\n" + longName + ".3dm\n",
         "too long"},
        {"[Main]\nUpdateFrequency=0\n", "default.sce\ntrainer.3dm\n", "UpdateFrequency 0"},
        {"[Main]\nUpdateFrequency=70000\n", "default.sce\ntrainer.3dm\n", "UpdateFrequency 70000"},
        {"[Main]\nNumberPlayers=0\n", "default.sce\ntrainer.3dm\n", "NumberPlayers 0"},
        {"[Main]\nNumberPlayers=33\n", "default.sce\ntrainer.3dm\n", "NumberPlayers 33"},
    };
    // Every row gets a new folder, so no file of an earlier row is left over. A row spoils just
    // one of the two files, so the refusal can come from that one alone.
    for (const Case& c : cases) {
        ConfigFiles files;
        files.folder.Write("VLMP.INI", c.ini);
        files.folder.Write("server.ctl", c.ctl);
        SessionServerConfig config;
        std::string error;
        EXPECT_FALSE(files.Read(config, error)) << c.ctl;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Neither file exists here, and the message has to name server.ctl: a missing VLMP.INI is not
    // what stops the read.
    ConfigFiles missing;
    SessionServerConfig config;
    std::string error;
    EXPECT_FALSE(missing.Read(config, error));
    EXPECT_NE(error.find("server.ctl cannot be read"), std::string::npos) << error;
}

TEST(SessionServerOptions, RootPortAndHelp) {
    ServerOptions options;
    std::string error;
    ASSERT_TRUE(ParseServerOptions({}, options, error));
    EXPECT_EQ(options.port, 2309);
    EXPECT_EQ(options.root, "");
    // Port 0 is a valid value, not an error: the process tests start the server with it and read
    // the real port from its output.
    ASSERT_TRUE(ParseServerOptions({"--root", "/srv/vl", "--port", "0"}, options, error));
    EXPECT_EQ(options.root, "/srv/vl");
    EXPECT_EQ(options.port, 0);
    ASSERT_TRUE(ParseServerOptions({"--help"}, options, error));
    EXPECT_TRUE(options.help);
    // The first entry spells out its type because the loop cannot deduce one from bare nested
    // braces. The entries are a missing value, 65536 (one past the largest 16-bit port), trailing
    // letters, an empty value, a sign, a missing folder and an unknown option.
    for (std::vector<std::string> bad : {std::vector<std::string> {"--port"}, {"--port", "65536"}, {"--port", "12x"},
                                         {"--port", ""}, {"--port", "-1"}, {"--root"}, {"--fast"}}) {
        EXPECT_FALSE(ParseServerOptions(bad, options, error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
    // The searched text spans a line break, so wrapping the usage text differently fails this
    // check.
    EXPECT_NE(ServerUsage().find("not\nthe Skyfair server"), std::string::npos);
}
