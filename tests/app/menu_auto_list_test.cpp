/*
 * Checks the parser for list files and the menu list built on it: each line becomes an entry with
 * a caption below a separator in a submenu, using an entry moves it to the front, and destroying
 * the list writes the new order back. A test writes its files into a temporary program folder,
 * calls Make, and compares entries, menu items and files. Resetting the list plays the part of
 * program exit, so what exit writes is checked after it. MenuAutoListRepairTest adds a default
 * list and a message sink for list files that are empty, too large or unreadable.
 */
#include "app/list_file.h"
#include "app/menu_auto_list.h"
#include "expr/globals.h"
#include "platform/system/messages.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

// The list goes into the second submenu, which has three items of its own. The separator therefore
// stands at index 3 and the entries start at index 4, the numbers used throughout these tests.
class MenuAutoListTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(folder.Path());
        menu.AppendSubmenu("&File").AppendCommand(1, "One");
        Menu& skyfair = menu.AppendSubmenu("&Skyfair");
        skyfair.AppendCommand(2, "Chat");
        skyfair.AppendCommand(3, "Next View");
        skyfair.AppendCommand(4, "Look");
    }
    // Call this after the list file is written, since the constructor reads it. The separator gets
    // the id 41000 and the entries count up from 41001. listPath is taken at the call, so a test
    // may change it first.
    std::unique_ptr<MenuAutoList> Make(bool grayed = false) {
        return std::make_unique<MenuAutoList>(&menu, 1, 4, listPath, 41000, grayed);
    }
    // Looked up anew at each call, so it stays right after a test has replaced the whole menu.
    Menu& Submenu() { return *menu.SubmenuAt(1); }
    std::vector<std::string> Paths(const MenuAutoList& list) {
        std::vector<std::string> paths;
        for (const MenuEntry& entry : list.Entries()) paths.push_back(entry.path);
        return paths;
    }
    // The captions of the list's block (below the separator).
    std::vector<std::string> BlockCaptions() {
        std::vector<std::string> captions;
        for (size_t i = 4; i < Submenu().ItemCount(); ++i) captions.push_back(Submenu().ItemAt(i)->caption);
        return captions;
    }

    TempFolder folder;
    Menu menu;
    // Initialized from folder, which must therefore be declared above it.
    std::string listPath = folder.File("scene.lst");
};

TEST(ListFileTest, LinesAreEntriesAsWritten) {
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::string> entries;
    };
    // A line of 300 characters is split into 255 and 45, while one of exactly 255 must not leave
    // an empty entry behind it.
    const std::string longLine(300, 'a');
    const Case cases[] = {
        {"plain", "a.sce\nb.sce\n", {"a.sce", "b.sce"}},
        {"last line without line end", "a.sce\nb.sce", {"a.sce", "b.sce"}},
        {"CRLF", "a.sce\r\nb.sce\r\n", {"a.sce", "b.sce"}},
        {"blank lines are empty entries", "a.sce\n\n\nb.sce\n", {"a.sce", "", "", "b.sce"}},
        {"duplicates stay", "a.sce\na.sce\n", {"a.sce", "a.sce"}},
        {"300 characters give 255 and 45", longLine + "\n", {std::string(255, 'a'), std::string(45, 'a')}},
        {"255 characters are one entry", std::string(255, 'b') + "\n", {std::string(255, 'b')}},
        {"NUL cuts the line", std::string("a.s\0ce\nb\0\n", 10), {"a.s", "b"}},
        {"blanks are kept", " a.sce \n", {" a.sce "}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseListFile(c.contents), c.entries) << c.name;
}

TEST(ListFileTest, LongFilesAreCutAtTheEntryLimit) {
    std::string contents;
    for (int i = 0; i < 10000; ++i) contents += "scene" + std::to_string(i) + ".sce\n";
    std::vector<std::string> entries = ParseListFile(contents);
    ASSERT_EQ(entries.size(), kListFileEntryLimit);
    // The limit is 999 entries: scene0.sce to scene998.sce are kept and the rest of the 10000 are
    // dropped.
    EXPECT_EQ(entries.back(), "scene998.sce");
}

TEST(ListFileTest, DefaultListNames) {
    EXPECT_EQ(DefaultListPath("/p/scene.lst"), "/p/scene.def");
    EXPECT_EQ(DefaultListPath("/p/list"), "/p/list.def");
    // The dot in the folder name is not the start of an extension; taking it for one would give
    // "/p.def".
    EXPECT_EQ(DefaultListPath("/p.q/list"), "/p.q/list.def");
}

TEST_F(MenuAutoListTest, AMissingListIsRebuiltFromItsDefaultList) {
    folder.Write("SCENES/a.sce", "[Main]\nShortTitle=Field A\n");
    folder.Write("b.sce", "[Main]\nShortTitle=Field B\nAuthor=Me\n");
    // The two lines end differently, and both endings must be accepted in a default list.
    folder.Write("scene.def", "a.sce\r\nb.sce\n");
    auto list = Make();
    // The bare names are resolved when the list is rebuilt: a.sce is found in SCENES and b.sce in
    // the program folder itself. The full paths are in the file as soon as the list is built, not
    // just at exit.
    EXPECT_EQ(folder.Read("scene.lst"), folder.Path() + "/SCENES/a.sce\n" + folder.Path() + "/b.sce\n");
    EXPECT_EQ(Paths(*list), (std::vector<std::string> {folder.Path() + "/SCENES/a.sce", folder.Path() + "/b.sce"}));
    // The separator with the base id lands after the fixed items, the entries below it.
    EXPECT_EQ(Submenu().ItemAt(3)->type, MenuItem::Type::Separator);
    EXPECT_EQ(Submenu().ItemAt(3)->id, 41000);
    EXPECT_EQ(BlockCaptions(), (std::vector<std::string> {"Field A", "Field B"}));
    EXPECT_EQ(list->IdAtPosition(0), 41001);
    EXPECT_EQ(list->IdAtPosition(1), 41002);
    MenuEntryInfo info;
    ASSERT_TRUE(list->GetEntryInfo(1, info));
    EXPECT_EQ(info.author, "Me");
    // b.sce sets a title and an author, so the remaining values are the defaults for absent keys.
    EXPECT_EQ(info.mailAddress, "none");
    EXPECT_EQ(info.thumbnailPath, "thumbn.bmp");
    EXPECT_EQ(info.hintFilePath, "genhint.txt");
    // There are two entries, so position 2 is past the end. The failed call must leave the
    // caller's struct untouched, and the id there is 0, which names no entry.
    info.title = "kept";
    EXPECT_FALSE(list->GetEntryInfo(2, info));
    EXPECT_EQ(info.title, "kept");
    EXPECT_EQ(list->IdAtPosition(2), 0);
}

TEST_F(MenuAutoListTest, WithoutListOrDefaultTheListIsEmpty) {
    auto list = Make();
    EXPECT_EQ(list->Count(), 0u);
    EXPECT_EQ(list->CurrentPath(), "");
    EXPECT_EQ(Submenu().ItemCount(), 4u);  // only the separator was added
    list.reset();
    EXPECT_EQ(folder.Read("scene.lst"), "");
}

TEST_F(MenuAutoListTest, ChosenEntryMovesFirstAndIsWrittenAtExit) {
    folder.Write("scene.lst", "one.sce\ntwo.sce\nthree.sce\n");
    auto list = Make();
    // The three entries were loaded as 41001 to 41003, so this chooses the last one.
    EXPECT_EQ(list->SelectById(41003), "three.sce");
    EXPECT_EQ(list->ChosenPath, "three.sce");
    EXPECT_EQ(Paths(*list), (std::vector<std::string> {"three.sce", "one.sce", "two.sce"}));
    // An entry that moves to the front is given the newest id, and its old id 41003 stops naming
    // anything. Choosing that id a second time therefore returns an empty path instead of some
    // other entry.
    EXPECT_EQ(list->IdAtPosition(0), list->NextId() - 1);
    EXPECT_EQ(Submenu().ItemAt(4)->id, list->NextId() - 1);  // directly below the separator
    EXPECT_EQ(list->PathForId(41003), "");
    EXPECT_EQ(list->SelectById(41003), "");
    EXPECT_EQ(list->SelectById(40999), "");
    list.reset();
    EXPECT_EQ(folder.Read("scene.lst"), "three.sce\none.sce\ntwo.sce\n");
}

TEST_F(MenuAutoListTest, UsePathMovesTheFirstOfDuplicatesOrAddsANewPath) {
    folder.Write("scene.lst", "a.sce\nb.sce\na.sce\n");
    auto list = Make();
    // UsePath returns true when it had to add the path and false when the path was listed already.
    // The order goes from a, b, a to b, a, a, and then the first of the two a.sce entries moves:
    // a, b, a.
    EXPECT_FALSE(list->UsePath("b.sce"));
    EXPECT_EQ(Paths(*list), (std::vector<std::string> {"b.sce", "a.sce", "a.sce"}));
    EXPECT_FALSE(list->UsePath("a.sce"));
    EXPECT_EQ(Paths(*list), (std::vector<std::string> {"a.sce", "b.sce", "a.sce"}));
    // The front entry's own path gets a new id and stays in front.
    int32_t before = list->IdAtPosition(0);
    EXPECT_FALSE(list->UsePath("a.sce"));
    EXPECT_NE(list->IdAtPosition(0), before);
    EXPECT_EQ(Paths(*list).front(), "a.sce");
    EXPECT_TRUE(list->UsePath("c.sce"));
    EXPECT_EQ(list->CurrentPath(), "c.sce");
    EXPECT_EQ(list->ChosenPath, "c.sce");
    // The three loaded entries and c.sce; the moves before it added none.
    EXPECT_EQ(list->Count(), 4u);
}

TEST_F(MenuAutoListTest, GrayedListsGrayOnlyTheItemsOfTheFile) {
    folder.Write("scene.lst", "a.sce\n");
    auto list = Make(true);
    EXPECT_FALSE(Submenu().ItemAt(4)->enabled);
    // The path used at run time comes in enabled at index 4 and pushes the grayed item from the
    // file down to index 5.
    list->UsePath("b.sce");
    EXPECT_TRUE(Submenu().ItemAt(4)->enabled);
    EXPECT_FALSE(Submenu().ItemAt(5)->enabled);
}

TEST_F(MenuAutoListTest, RemovedMenuItemsKeepTheEntriesAndLaterEntriesAppear) {
    folder.Write("scene.lst", "a.sce\nb.sce\n");
    auto list = Make();
    list->RemoveMenuItems();
    // The three fixed items and the separator remain.
    EXPECT_EQ(Submenu().ItemCount(), 4u);
    EXPECT_EQ(list->Count(), 2u);
    list->AddEntry("c.sce");
    // The entry added later gets an item, but the two removed ones do not come back with it. There
    // is no file c.sce to take a title from, hence the caption "No Title".
    EXPECT_EQ(Submenu().ItemCount(), 5u);
    EXPECT_EQ(Submenu().ItemAt(4)->caption, "No Title");
}

// A withdrawn list keeps its entries but offers none in the menu, now or later, whatever
// changes them; the submenu's own items and the separator stay.
TEST_F(MenuAutoListTest, AWithdrawnListOffersNoEntryInTheMenu) {
    folder.Write("scene.lst", "a.sce\nb.sce\n");
    auto list = Make();
    ASSERT_EQ(Submenu().ItemCount(), 6u);
    list->WithdrawFromMenu();
    // The empty caption at the end is the separator.
    const std::vector<std::string> kept = {"Chat", "Next View", "Look", ""};
    auto captions = [this] {
        std::vector<std::string> all;
        for (size_t i = 0; i < Submenu().ItemCount(); ++i) all.push_back(Submenu().ItemAt(i)->caption);
        return all;
    };
    EXPECT_EQ(captions(), kept);
    // The changes run in order on the same list, so each one starts from the result of the one
    // before.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a new entry", [&] { list->AddEntry("c.sce"); }},
        {"a new path used", [&] { list->UsePath("d.sce"); }},
        {"a listed path used", [&] { list->UsePath("a.sce"); }},
        {"an entry chosen by id", [&] { list->SelectById(list->IdAtPosition(2)); }},
        {"an entry removed", [&] { list->RemoveEntry(list->IdAtPosition(0)); }},
        {"the items removed again", [&] { list->RemoveMenuItems(); }},
    };
    for (const auto& change : changes) {
        change.change();
        EXPECT_EQ(captions(), kept) << change.what;
    }
    // Traced from a, b: adding c gives c, a, b; using d gives d, c, a, b; using a gives a, d, c,
    // b; choosing position 2 gives c, a, d, b; removing the front leaves a, d, b.
    EXPECT_EQ(Paths(*list), (std::vector<std::string>{"a.sce", "d.sce", "b.sce"}));
}

TEST_F(MenuAutoListTest, AResetRequestDeletesTheListSoTheNextStartRebuildsIt) {
    folder.Write("scene.def", "x.sce\n");
    folder.Write("scene.lst", "y.sce\n");
    auto list = Make();
    // With this flag set, destroying the list deletes its file instead of writing the entries
    // back.
    list->ResetRequested = true;
    list.reset();
    struct stat info {};
    EXPECT_NE(stat(listPath.c_str(), &info), 0);
    // SetUp appends its submenus, so it needs an empty menu, or they would be there twice and the
    // indexes would no longer fit.
    menu = Menu();
    SetUp();
    list = Make();
    EXPECT_EQ(list->CurrentPath(), folder.Path() + "/x.sce");
}

TEST_F(MenuAutoListTest, ThumbnailsAreFoundBesideTheListedFile) {
    folder.Write("SCENES/field/field.sce", "[Main]\nThumbnailFile=pic.bmp\nPreviewFile=gone.txt\n");
    folder.Write("SCENES/field/pic.bmp", "BM");
    folder.Write("scene.lst", folder.Path() + "/SCENES/field/field.sce\n");
    auto list = Make();
    MenuEntryInfo info;
    ASSERT_TRUE(list->GetEntryInfo(0, info));
    // A picture found beside the listed file is given with its full path. The hint file gone.txt
    // does not exist, so the default name takes its place.
    EXPECT_EQ(info.thumbnailPath, folder.Path() + "/SCENES/field/pic.bmp");
    EXPECT_EQ(info.hintFilePath, "genhint.txt");
}

TEST_F(MenuAutoListTest, ThumbnailAndHintNamesAreLookedForWhereTheyAreLoadedFrom) {
    // Relative names are looked for in the program folder, where the control panel and the
    // hints window load them; a file that only the current folder holds is not taken.
    TempFolder elsewhere;
    ScopedCurrentFolder inElsewhere(elsewhere.Path());
    elsewhere.Write("cwd.bmp", "BM");
    folder.Write("PICS/prog.bmp", "BM");
    folder.Write("HINTS/keys.txt", "hint");
    folder.Write("a.sce", "[Main]\nThumbnailFile=cwd.bmp\nPreviewFile=HINTS\\keys.txt\n");
    folder.Write("b.sce", "[Main]\nThumbnailFile=PICS/prog.bmp\n");
    folder.Write("scene.lst", folder.Path() + "/a.sce\n" + folder.Path() + "/b.sce\n");
    auto list = Make();
    MenuEntryInfo a, b;
    ASSERT_TRUE(list->GetEntryInfo(0, a));
    ASSERT_TRUE(list->GetEntryInfo(1, b));
    EXPECT_EQ(a.thumbnailPath, "thumbn.bmp");
    // A name found in the program folder is kept as it was written, backslash included.
    // EntryFileLocation turns it into a full path with slashes when the file is to be loaded.
    EXPECT_EQ(a.hintFilePath, "HINTS\\keys.txt");
    EXPECT_EQ(b.thumbnailPath, "PICS/prog.bmp");
    EXPECT_EQ(EntryFileLocation(b.thumbnailPath), folder.Path() + "/PICS/prog.bmp");
    EXPECT_EQ(EntryFileLocation(a.hintFilePath), folder.Path() + "/HINTS/keys.txt");
    EXPECT_EQ(EntryFileLocation("/abs/x.bmp"), "/abs/x.bmp");
}

TEST_F(MenuAutoListTest, LongValuesAreCutAndUnreadableListsStayEmpty) {
    folder.Write("a.sce", "[Main]\nShortTitle=" + std::string(100, 't') + "\n");
    // The second line is three NULs. It is cut at the first one but still counts as an entry, with
    // an empty path. The length of 10 is passed because the literal contains NULs.
    folder.Write("scene.lst", std::string("a.sce\n\0\0\0\n", 10));
    auto list = Make();
    ASSERT_EQ(list->Count(), 2u);
    // Of the 100 characters of the title 62 are kept.
    EXPECT_EQ(list->Entries().front().title, std::string(62, 't'));
    EXPECT_EQ(list->Entries().back().path, "");
    EXPECT_EQ(list->Entries().back().title, "No Title");
}

TEST_F(MenuAutoListTest, IdsAreNumberedAgainWhenTheirBlockIsUsedUp) {
    folder.Write("scene.lst", "a.sce\nb.sce\n");
    auto list = Make();
    // The two paths alternate, so each call moves the rear entry to the front and takes a new id.
    // 1500 calls need more than the 999 ids from 41001 to 41999, so the numbering has to start
    // again on the way.
    for (int i = 0; i < 1500; ++i) list->UsePath(i % 2 ? "a.sce" : "b.sce");
    EXPECT_LT(list->NextId(), 42000);
    EXPECT_GE(list->IdAtPosition(1), list->FirstId);
    // The menu items follow their entries' ids.
    EXPECT_EQ(Submenu().ItemAt(4)->id, list->IdAtPosition(0));
    EXPECT_EQ(Submenu().ItemAt(5)->id, list->IdAtPosition(1));
    EXPECT_EQ(list->PathForId(list->IdAtPosition(1)), Paths(*list)[1]);
}

TEST_F(MenuAutoListTest, TenThousandLinesAreReadUpToTheEntryLimit) {
    std::string contents;
    for (int i = 0; i < 10000; ++i) contents += "s" + std::to_string(i) + ".sce\n";
    folder.Write("scene.lst", contents);
    auto list = Make();
    EXPECT_EQ(list->Count(), kListFileEntryLimit);
    // A full list uses up its whole block: 41001 for position 0 up to 41999 for position 998.
    EXPECT_EQ(list->IdAtPosition(998), 41999);
    list->UsePath("new.sce");
    // The new path takes the front and one old entry gives way, so the count stays at the limit.
    // No id is left at this point, so the entries must also be renumbered to stay below 42000.
    EXPECT_EQ(list->Count(), kListFileEntryLimit);
    EXPECT_EQ(list->CurrentPath(), "new.sce");
    for (int position = 0; position < 999; ++position) EXPECT_LT(list->IdAtPosition(position), 42000);
}

// What a damaged or oversized list file gives at start: the list is rebuilt or cut, the
// user's file is kept as a backup first, and a message names the list.
class MenuAutoListRepairTest : public MenuAutoListTest {
protected:
    void SetUp() override {
        MenuAutoListTest::SetUp();
        previous = SetMessageSink(&messages);
        // The title "Field A" and the path of a.sce are how the tests recognize a list that was
        // rebuilt from the default.
        folder.Write("a.sce", "[Main]\nShortTitle=Field A\n");
        folder.Write("scene.def", "a.sce\n");
    }
    // A list held by a test body is destroyed before this runs, so messages at its exit still
    // reach the capturing sink.
    void TearDown() override { SetMessageSink(previous); }
    // Exactly one message is asked for, so a second report about the same file fails as well.
    bool OneMessageNamesTheList() {
        const auto shown = messages.Messages();
        return shown.size() == 1 && shown[0].text.find(listPath) != std::string::npos;
    }

    CapturingMessageSink messages;
    MessageSink* previous = nullptr;
};

TEST_F(MenuAutoListRepairTest, AnEmptyListFileIsRebuiltFromItsDefault) {
    folder.Write("scene.lst", "");
    auto list = Make();
    EXPECT_EQ(Paths(*list), (std::vector<std::string> {folder.Path() + "/a.sce"}));
    EXPECT_EQ(BlockCaptions(), (std::vector<std::string> {"Field A"}));
    EXPECT_EQ(folder.Read("scene.lst"), folder.Path() + "/a.sce\n");
    // An empty list file is treated like a missing one: it is rebuilt without a word to the user.
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(MenuAutoListRepairTest, AListFileThatCannotBeWrittenIsSaidAndTheDefaultIsUsed) {
    // A name so long that the temporary file of the write cannot be made beside it (the
    // superuser too is refused that), while the list file and its default list can be.
    const std::string base(251, 'n');  // "NAME.lst" takes the longest name a folder holds
    listPath = folder.File(base + ".lst");
    folder.Write(base + ".def", "a.sce\n");
    auto list = Make();
    EXPECT_EQ(Paths(*list), (std::vector<std::string> {folder.Path() + "/a.sce"}));
    ASSERT_TRUE(OneMessageNamesTheList());
    EXPECT_NE(messages.Messages()[0].text.find("could not be written"), std::string::npos) << messages.Messages()[0].text;
    // The failed write must not leave a part of the list behind under the real name.
    EXPECT_FALSE(std::filesystem::exists(listPath));
}

// A Linux kernel attribute for starting a new scan of the PCI bus. It can be written but not read,
// so it must be left alone by whatever meets it through the link.
constexpr const char* kWriteOnlyFile = "/sys/bus/pci/rescan";

// A list file that is there but cannot be read is another user's or damaged, not missing:
// it stays as it is, also at exit, and the default list serves this run. The message says
// why it cannot be read.
TEST_F(MenuAutoListRepairTest, AListFileThatCannotBeReadIsLeftAsItIsAndTheDefaultIsUsed) {
    // The cases that give no reason of their own take the default of the last member.
    const struct {
        const char* name;
        std::function<bool()> make;  // false: the case cannot be made here
        std::function<void()> check;  // the file is as it was
        const char* why = "cannot be read (does it belong to another user?)";
    } cases[] = {
        {"another user's file (mode 0000)",
         [&] {
             folder.Write("scene.lst", "mine.sce\n");
             chmod(listPath.c_str(), 0);
             // Mode 0000 does not stop the superuser, for whom the list would simply be read, so
             // the case is then reported as not tried.
             return geteuid() != 0;  // the superuser reads every file
         },
         [&] {
             struct stat info {};
             ASSERT_EQ(stat(listPath.c_str(), &info), 0);
             // The mode is checked before the next line changes it, which is needed to read the
             // contents back.
             EXPECT_EQ(info.st_mode & 07777, 0u);
             chmod(listPath.c_str(), 0600);
             EXPECT_EQ(folder.Read("scene.lst"), "mine.sce\n");
         }},
        {"a file that nobody may read",
         [&] {
             // A kernel attribute that may only be written: opening it for reading is refused
             // to the superuser as well.
             if (!std::filesystem::is_regular_file(kWriteOnlyFile)) return false;
             std::filesystem::create_symlink(kWriteOnlyFile, listPath);
             return true;
         },
         [&] {
             // Replacing the file by renaming a new one over it would turn the link into a plain
             // file, and this would show it.
             EXPECT_TRUE(std::filesystem::is_symlink(listPath));
             EXPECT_EQ(std::filesystem::read_symlink(listPath), kWriteOnlyFile);
         }},
        {"a folder in its place",
         [&] { return std::filesystem::create_directory(listPath); },
         [&] { EXPECT_TRUE(std::filesystem::is_directory(listPath)); },
         "is a folder, not a file"},
        {"a symbolic link to itself",
         [&] {
             // Following this link never reaches a file. is_symlink, read_symlink and remove act
             // on the link itself, so the test can still examine it and clear it away.
             std::filesystem::create_symlink(listPath, listPath);
             return true;
         },
         [&] {
             EXPECT_TRUE(std::filesystem::is_symlink(listPath));
             EXPECT_EQ(std::filesystem::read_symlink(listPath), listPath);
         },
         "is a symbolic link that leads round in a loop"},
    };
    // Skipped cases are collected and reported after the loop, so one that cannot be made here
    // does not keep the others from running.
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the file, link or empty folder of the case before; on the first round there
        // is nothing to remove, which is no error.
        std::filesystem::remove(listPath);
        // The check below wants exactly one message, so those of earlier cases must go.
        messages.Clear();
        if (!c.make()) {
            skipped += std::string(skipped.empty() ? "" : "; ") + c.name;
            continue;
        }
        auto list = Make();
        EXPECT_EQ(Paths(*list), (std::vector<std::string> {folder.Path() + "/a.sce"}));
        ASSERT_TRUE(OneMessageNamesTheList());
        EXPECT_NE(messages.Messages()[0].text.find(listPath + " " + c.why), std::string::npos)
            << messages.Messages()[0].text;
        EXPECT_NE(messages.Messages()[0].text.find("It is left as it was"), std::string::npos)
            << messages.Messages()[0].text;
        // Changes the list, so that a write at exit would have something new to store and would be
        // noticed.
        list->UsePath("b.sce");
        list.reset();  // exit: nothing is written
        c.check();
        // The original was not touched, so no backup may appear either.
        EXPECT_FALSE(std::filesystem::exists(ListBackupPath(listPath)));
    }
    // The superuser reads a file of mode 0000; a system without the attribute cannot give it.
    if (!skipped.empty()) GTEST_SKIP() << "not tried here: " << skipped;
}

TEST_F(MenuAutoListRepairTest, AListOverTheByteLimitIsKeptAsBackupAndRebuilt) {
    // One byte over the limit, the smallest size that must be refused.
    const std::string huge(kListFileByteLimit + 1, 'x');
    folder.Write("scene.lst", huge);
    auto list = Make();
    EXPECT_EQ(Paths(*list), (std::vector<std::string> {folder.Path() + "/a.sce"}));
    EXPECT_TRUE(OneMessageNamesTheList());
    // The backup has the full size, so the user's file was kept whole and not cut at the limit.
    EXPECT_EQ(std::filesystem::file_size(ListBackupPath(listPath)), huge.size());
    EXPECT_EQ(folder.Read("scene.lst"), folder.Path() + "/a.sce\n");
}

TEST_F(MenuAutoListRepairTest, EntriesPastTheLimitAreSaidAndTheWholeFileKept) {
    std::string contents;
    for (int i = 0; i < 1200; ++i) contents += "s" + std::to_string(i) + ".sce\n";
    folder.Write("scene.lst", contents);
    auto list = Make();
    EXPECT_EQ(list->Count(), kListFileEntryLimit);
    EXPECT_TRUE(OneMessageNamesTheList());
    // 1200 lines are 201 more than the list takes. The backup is there before exit, while the list
    // file still waits to be overwritten.
    EXPECT_EQ(folder.Read("scene.lst.bak"), contents);
    list.reset();
    std::vector<std::string> written;
    ASSERT_TRUE(ReadListFile(listPath, written));
    EXPECT_EQ(written.size(), kListFileEntryLimit);
    // The write at exit shortens the list file to 999 entries but must not replace the backup with
    // that shortened list.
    EXPECT_EQ(folder.Read("scene.lst.bak"), contents);
}

TEST_F(MenuAutoListRepairTest, AFullListWithNothingMoreIsNotSaid) {
    std::string contents;
    // Exactly 999 lines. The line end after the last one does not begin another entry, so nothing
    // was cut and neither a message nor a backup is due.
    for (size_t i = 0; i < kListFileEntryLimit; ++i) contents += "s" + std::to_string(i) + ".sce\n";
    folder.Write("scene.lst", contents);
    auto list = Make();
    EXPECT_EQ(list->Count(), kListFileEntryLimit);
    EXPECT_EQ(messages.Count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(ListBackupPath(listPath)));
}

}  // namespace
