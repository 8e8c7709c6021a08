/*
 * Checks how a hint text file becomes lines with screen positions, how its path is resolved, and
 * how the hints window uses both. The fixture writes an interface list whose front entry names a
 * hint file; Open takes that path, reads the text and the skin once and grays the menu command,
 * and Close enables the command again. The window tests share the globals InterfacesList and
 * ShowHintsAtStart and the message sink, so the fixture sets them before each test and takes down
 * the list and the sink after it.
 */
#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/hints/hints_window.h"
#include "app/menu_auto_list.h"
#include "expr/globals.h"
#include "platform/system/messages.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/ui_shell.h"
#include "tests/platform/render/bmp_writer.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// Drops the positions, so that a whole file can be compared with one vector of strings.
std::vector<std::string> Texts(const std::vector<HintLine>& lines) {
    std::vector<std::string> texts;
    for (const HintLine& line : lines) texts.push_back(line.text);
    return texts;
}

TEST(HintLines, LinesAsPainted) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::string> texts;
    };
    // The letters change exactly at the cut: 60 times 'a' is right, while a 'b' in the result
    // would show a cut that came too late.
    const std::string hundred = std::string(60, 'a') + std::string(40, 'b');
    // A long line gives two entries: the first 1998 characters, of which 60 are shown, and then
    // "yz". The NUL case passes its length of 6, because a string built from the bare literal
    // would stop at the NUL.
    const Case cases[] = {
        {"plain", "one\ntwo\n", {"one", "two"}},
        {"CRLF", "one\r\ntwo\r\n", {"one", "two"}},
        {"100 characters show their first 60", hundred + "\n", {std::string(60, 'a')}},
        {"last line without line end keeps its characters", "one\ntwo", {"one", "two"}},
        {"last line ending in a control character loses it", "one\ntwo\x07", {"one", "two"}},
        {"code 16 is kept", "ab\x10", {"ab\x10"}},
        {"empty lines stay", "a\n\n\nb\n", {"a", "", "", "b"}},
        {"a long line continues after 1998 characters", std::string(1998, 'x') + "yz\n", {std::string(60, 'x'), "yz"}},
        {"NUL ends the line", std::string("ab\0cd\n", 6), {"ab"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Write("hint.txt", c.contents);
        EXPECT_EQ(Texts(ReadHintLines(path)), c.texts) << c.name;
    }
    EXPECT_TRUE(ReadHintLines(folder.File("missing.txt")).empty());
    // On Linux a folder can be opened for reading and fails at the first read, so a successful
    // open alone must not count as a readable hint file.
    folder.MakeFolder("dir.txt");
    EXPECT_TRUE(ReadHintLines(folder.File("dir.txt")).empty());
}

TEST(HintLines, FortyLinesStepDownFifteenPixels) {
    TempFolder folder;
    std::string contents;
    for (int i = 0; i < 40; ++i) contents += "line " + std::to_string(i) + "\n";
    const std::string path = folder.Write("hint.txt", contents);
    std::vector<HintLine> lines = ReadHintLines(path);
    ASSERT_EQ(lines.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(lines[static_cast<size_t>(i)].x, 30);
        EXPECT_EQ(lines[static_cast<size_t>(i)].y, 50 + 15 * i);
    }
    // The window reads only what can be seen.
    EXPECT_EQ(ReadHintLines(path, 3).size(), 3u);
    EXPECT_EQ(ReadHintLines(path, 3)[2].text, "line 2");
}

TEST(HintLines, PathBelowProgramFolderOrAsItStands) {
    EXPECT_EQ(HintFilePath("/prog", "genhint.txt"), "/prog/genhint.txt");
    // A backslash in a relative name becomes a slash, so names written in the Windows manner are
    // found on Linux.
    EXPECT_EQ(HintFilePath("/prog", "HINTS\\a.txt"), "/prog/HINTS/a.txt");
    EXPECT_EQ(HintFilePath("/prog", "/data/x/hint.txt"), "/data/x/hint.txt");
}

class HintsWindowTest : public ::testing::Test {
protected:
    // The sink is set first, so that messages from everything built later are captured. The
    // program folder is the temporary one, where the hint files and hskin.bmp are looked for.
    void SetUp() override {
        previousSink = SetMessageSink(&messages);
        SetProgramFolder(folder.Path());
        menu.AppendSubmenu("&Help").AppendCommand(cmd::Hints, "H&ints");
        ShowHintsAtStart = 1;
    }
    // The list holds a pointer to this fixture's menu and works with files in its folder, so it
    // must go while both still exist.
    void TearDown() override {
        InterfacesList.reset();
        SetMessageSink(previousSink);
    }
    // An interface list whose front entry names the given hint file.
    void UseInterface(const std::string& hintFile) {
        folder.Write("keys.int", "[Main]\r\nShortTitle=Keys\r\nPreviewFile=" + hintFile + "\r\n");
        folder.Write("inter.lst", folder.File("keys.int") + "\n");
        // The list belongs to submenu 0, and 2 counts the Hints item and the separator below it.
        // Both files are written before this line because the constructor reads them.
        InterfacesList = std::make_unique<MenuAutoList>(&menu, 0, 2, folder.File("inter.lst"), kInterfacesListBaseId, false);
    }

    TempFolder folder;
    Menu menu;
    UiShell ui;
    CapturingMessageSink messages;
    MessageSink* previousSink = nullptr;
};

TEST_F(HintsWindowTest, OpenGraysTheCommandAndShowsTheFrontInterfaceHints) {
    folder.Write("keys.txt", "Throttle: Q and A\r\nAileron: J and L\r\n");
    UseInterface("keys.txt");
    BmpSpec skin;
    // The width of 2 is how the test later knows that this very file was loaded as the skin.
    skin.width = 2;
    skin.pixels = std::string(8, '\x40');
    folder.Write("hskin.bmp", BuildBmp(skin));

    HintsWindow hints(ui, menu);
    EXPECT_FALSE(hints.IsOpen());
    hints.Open();
    EXPECT_TRUE(hints.IsOpen());
    EXPECT_FALSE(menu.IsEnabled(cmd::Hints));
    EXPECT_EQ(hints.HintFile(), folder.File("keys.txt"));
    EXPECT_EQ(hints.Skin().Width(), 2);
    EXPECT_EQ(Texts(hints.Lines()), (std::vector<std::string>{"Throttle: Q and A", "Aileron: J and L"}));
    // Read once at opening, not at every paint: a change shows at the next opening.
    folder.Write("keys.txt", "changed\n");
    EXPECT_EQ(Texts(hints.Lines()), (std::vector<std::string>{"Throttle: Q and A", "Aileron: J and L"}));
    // The path was taken at opening: a new interface shows only after opening again.
    folder.Write("other.txt", "other\n");
    // The new entry goes to the front of the list, yet Open on a window that is already open keeps
    // the old path.
    InterfacesList->AddEntry(folder.Write("other.int", "[Main]\r\nPreviewFile=other.txt\r\n"));
    hints.Open();
    EXPECT_EQ(hints.HintFile(), folder.File("keys.txt"));
    hints.Close();
    EXPECT_TRUE(menu.IsEnabled(cmd::Hints));
    EXPECT_FALSE(hints.IsOpen());
    EXPECT_TRUE(hints.Skin().Empty());
    hints.Open();
    EXPECT_EQ(Texts(hints.Lines()), (std::vector<std::string>{"other"}));
    hints.Close();
    // keys.int has the id FirstId and other.int the next one, so this removes other.int. keys.int
    // is in front again, and its hint file now reads "changed".
    InterfacesList->RemoveEntry(InterfacesList->FirstId + 1);
    hints.Open();
    EXPECT_EQ(Texts(hints.Lines()), (std::vector<std::string>{"changed"}));
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(HintsWindowTest, CheckBoxTogglesTheSetting) {
    UseInterface("none.txt");
    // 7 stands for any other non-zero setting: it shows as checked, the first toggle gives 0 and
    // the second gives 1, not 7 again.
    for (uint8_t start : {uint8_t{0}, uint8_t{1}, uint8_t{7}}) {
        ShowHintsAtStart = start;
        HintsWindow hints(ui, menu);
        hints.Open();
        EXPECT_EQ(hints.ShowOnStartChecked(), start != 0);
        hints.ToggleShowOnStart();
        EXPECT_EQ(ShowHintsAtStart, start != 0 ? 0 : 1);
        EXPECT_EQ(hints.ShowOnStartChecked(), ShowHintsAtStart != 0);
        hints.ToggleShowOnStart();
        EXPECT_EQ(ShowHintsAtStart, start != 0 ? 1 : 0);
    }
}

TEST_F(HintsWindowTest, MissingFilesStillOpen) {
    // No hint file and no skin: no text, the skin's loader reports once, the window works.
    UseInterface("missing.txt");
    HintsWindow hints(ui, menu);
    hints.Open();
    EXPECT_TRUE(hints.IsOpen());
    EXPECT_TRUE(hints.Lines().empty());
    EXPECT_TRUE(hints.Skin().Empty());
    // The one message is about the skin; a missing hint file is silent.
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Error opening file");
    EXPECT_EQ(messages.Messages()[0].title, folder.File("hskin.bmp"));

    // An empty list keeps the path it had (none yet): no text.
    InterfacesList.reset();
    // A new window is needed here, since the first one already holds a path from its own opening.
    HintsWindow bare(ui, menu);
    bare.Open();
    EXPECT_TRUE(bare.Lines().empty());
    EXPECT_EQ(bare.HintFile(), "");
}

}  // namespace
