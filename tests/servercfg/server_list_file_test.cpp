// "server.ctl": reading bounded lines, writing lines that read back the same.

#include "servercfg/server_list_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Lines = std::vector<std::string>;

// The contents are a std::string and not a char pointer, so that a case can hold a NUL.
struct ParseCase {
    const char* what;
    std::string contents;
    std::string scenery;
    Lines aircraft;
};

TEST(ServerListFile, ParsesLinesAsTheDialogShowsThem) {
    const std::string longLine(kServerLineLimit + 5, 'x');
    // The first line is the scenery and the rest are aircraft. A line end closes a line and opens
    // no empty one, so "\n" gives no aircraft, and a line of exactly the limit is not followed by
    // an empty entry. Of "\r\r\n" one CR belongs to the line end and the other stays. The 5
    // characters over the limit become the entry "xxxxx".
    const ParseCase cases[] = {
        {"empty file", "", "", {}},
        {"one empty line", "\n", "", {}},
        {"scenery only", "field.sce\n", "field.sce", {}},
        {"empty lines are entries", "field.sce\n\ntrainer.3dm\n\n", "field.sce", {"", "trainer.3dm", ""}},
        {"last line without line end", "field.sce\ntrainer.3dm\nglider.3dm", "field.sce", {"trainer.3dm", "glider.3dm"}},
        {"CRLF line ends", "field.sce\r\ntrainer.3dm\r\n", "field.sce", {"trainer.3dm"}},
        {"a lone CR stays in the line", "a\rb.sce\nc.3dm\r\r\n", "a\rb.sce", {"c.3dm\r"}},
        {"NUL cuts the line", std::string("fie\0ld.sce\ntrain\0er.3dm\n", 24), "fie", {"train"}},
        {"long line goes on as the next line", longLine + "\nnext.3dm\n", std::string(kServerLineLimit, 'x'),
         {"xxxxx", "next.3dm"}},
        {"line of exactly the limit", std::string(kServerLineLimit, 'y') + "\nnext.3dm\n",
         std::string(kServerLineLimit, 'y'), {"next.3dm"}},
        {"backslash names kept", "SCENES\\field.sce\nMODELS\\jets\\f.3dm\n", "SCENES\\field.sce", {"MODELS\\jets\\f.3dm"}},
    };
    for (const ParseCase& c : cases) {
        ServerList list = ParseServerList(c.contents);
        EXPECT_EQ(list.scenery, c.scenery) << c.what;
        EXPECT_EQ(list.aircraft, c.aircraft) << c.what;
    }
}

TEST(ServerListFile, TakesAtMostTheAircraftLimit) {
    std::string contents = "field.sce\n";
    for (size_t i = 0; i < kServerAircraftLimit + 50; ++i) contents += "m" + std::to_string(i) + ".3dm\n";
    ServerList list = ParseServerList(contents);
    ASSERT_EQ(list.aircraft.size(), kServerAircraftLimit);
    // Names count from m0, so the last one kept has the number limit - 1; the 50 further lines are
    // dropped without an error.
    EXPECT_EQ(list.aircraft.back(), "m" + std::to_string(kServerAircraftLimit - 1) + ".3dm");
    // One endless line is split up to the limit as well.
    EXPECT_EQ(ParseServerList(std::string(kServerLineLimit * (kServerAircraftLimit + 3), 'z')).aircraft.size(),
              kServerAircraftLimit);
}

TEST(ServerListFile, WritesLinesThatReadBackTheSame) {
    ServerList list {"field.sce", {"trainer.3dm", "", "MODELS\\jets\\f.3dm", "trainer.3dm"}};
    EXPECT_EQ(FormatServerList(list), "field.sce\ntrainer.3dm\n\nMODELS\\jets\\f.3dm\ntrainer.3dm\n");
    EXPECT_EQ(ParseServerList(FormatServerList(list)), list);
    // The scenery line is written even when it is empty. Without it the first aircraft would be
    // read back as the scenery.
    EXPECT_EQ(FormatServerList(ServerList {}), "\n");
    EXPECT_EQ(ParseServerList(FormatServerList(ServerList {})), ServerList {});

    // A name that would break the file's lines: line breaks and NUL become blanks, and a
    // name longer than a line is cut.
    ServerList awkward {std::string("a\nb\rc\0d", 7), {std::string(kServerLineLimit + 10, 'm'), "x\r\ny"}};
    // Each line break character and the NUL become one blank, so "\r\n" gives two. The 10
    // characters over the limit are dropped; written out, they would come back as an entry of
    // their own.
    ServerList back = ParseServerList(FormatServerList(awkward));
    EXPECT_EQ(back.scenery, "a b c d");
    EXPECT_EQ(back.aircraft, (Lines {std::string(kServerLineLimit, 'm'), "x  y"}));
}

TEST(ServerListFile, ReadsAndWritesFiles) {
    TempFolder folder;
    ServerList list;
    EXPECT_FALSE(ReadServerList(folder.File("server.ctl"), list));
    EXPECT_EQ(list, ServerList {});
    folder.MakeFolder("folder.ctl");
    // A folder can exist under the name, so existing is not enough for a read to succeed.
    EXPECT_FALSE(ReadServerList(folder.File("folder.ctl"), list));

    ServerList written {"field.sce", {"trainer.3dm", "glider.3dm"}};
    ASSERT_TRUE(WriteServerList(folder.File("server.ctl"), written));
    EXPECT_EQ(folder.Read("server.ctl"), "field.sce\ntrainer.3dm\nglider.3dm\n");
    ASSERT_TRUE(ReadServerList(folder.File("server.ctl"), list));
    EXPECT_EQ(list, written);

    // A file of another case is the one replaced.
    folder.Write("other/SERVER.CTL", "old\n");
    ASSERT_TRUE(WriteServerList(folder.File("other/server.ctl"), written));
    EXPECT_EQ(folder.Read("other/SERVER.CTL"), "field.sce\ntrainer.3dm\nglider.3dm\n");
    EXPECT_FALSE(std::filesystem::exists(folder.File("other/server.ctl")));

    // Writing into a folder that is missing, or over a folder, fails.
    EXPECT_FALSE(WriteServerList(folder.File("missing/server.ctl"), written));
    EXPECT_FALSE(WriteServerList(folder.File("folder.ctl"), written));
}

TEST(ServerListFile, ReadsOnlyTheFirstPartOfAHugeFile) {
    TempFolder folder;
    // The text is 10 bytes longer than the limit: "field.sce\n" takes 10, so of the q's the limit
    // less 10 are read and the last 10 are left in the file.
    std::string contents = "field.sce\n" + std::string(kServerListByteLimit, 'q');
    folder.Write("server.ctl", contents);
    ServerList list;
    ASSERT_TRUE(ReadServerList(folder.File("server.ctl"), list));
    EXPECT_EQ(list.scenery, "field.sce");
    size_t characters = 0;
    // The one long line arrives split into names of at most kServerLineLimit, so the test adds up
    // their sizes instead of counting entries.
    for (const std::string& name : list.aircraft) {
        EXPECT_LE(name.size(), kServerLineLimit);
        characters += name.size();
    }
    EXPECT_EQ(characters, kServerListByteLimit - 10);
}

}  // namespace
