/*
 * Checks the file dialog's rules without showing a window: wildcard filters, the verdict on a
 * chosen path and the listing of a folder. CheckFileChoice returns its verdict and also writes the
 * resolved path, which can differ from the typed one in letter case or by an added extension. The
 * tests that need real files create them in a temporary folder.
 */
#include "platform/ui/file_dialog.h"
#include "platform/ui/file_filter.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(FileFilter, PatternsIgnoreCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // A star may match nothing, while a question mark needs exactly one character. For "abcabd"
    // with "*abd" the first "ab" leads to a mismatch at c, so the matcher has to go back and let
    // the star take more. Here "*.*" still needs a dot in the name to be shown as matching.
    const Case cases[] = {
        {"default.int", "*.int", true}, {"DEFAULT.INT", "*.int", true}, {"Default.Int", "*.INT", true},
        {"default.int.bak", "*.int", false}, {"int", "*.int", false}, {".int", "*.int", true},
        {"a.sce", "?.sce", true}, {"ab.sce", "?.sce", false}, {"anything", "*", true},
        {"x.y", "*.*", true}, {"", "*", true}, {"", "?", false}, {"aXbXc", "a*b*c", true},
        {"abcabd", "*abd", true}, {"abc", "a*c*", true}, {"abc", "*d", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;

    // A filter may list several patterns with blanks after the semicolon. The first one supplies
    // the default extension, unless it is a wildcard as in "*.*".
    FileFilter scenes {"Scenes", "*.sce; *.SCN"};
    EXPECT_TRUE(MatchesFilter("a.SCE", scenes));
    EXPECT_TRUE(MatchesFilter("b.scn", scenes));
    EXPECT_FALSE(MatchesFilter("c.rec", scenes));
    EXPECT_TRUE(MatchesFilter("c.rec", FileFilter {"All", ""}));
    EXPECT_EQ(DefaultExtension(scenes), "sce");
    EXPECT_EQ(DefaultExtension(FileFilter {"All", "*.*"}), "");
    EXPECT_EQ(DefaultExtension(FileFilter {"All", "*"}), "");
}

TEST(FileChoice, OpenFindsAnyCaseAndRefusesMissingFilesAndFolders) {
    TempFolder folder;
    folder.Write("Configs/Default.INT", "[Main]\n");
    FileDialogOptions open;
    open.fileMustExist = true;
    std::string resolved;
    EXPECT_EQ(CheckFileChoice(folder.File("configs/default.int"), open, resolved), FileChoice::Accept);
    // The resolved path has the spelling found on disk, for the folder as well as the file, so it
    // can be opened on a file system that distinguishes case.
    EXPECT_EQ(resolved, folder.File("Configs/Default.INT"));
    EXPECT_EQ(CheckFileChoice(folder.File("Configs/missing.int"), open, resolved), FileChoice::MissingFile);
    EXPECT_EQ(CheckFileChoice(folder.File("Nowhere/x.int"), open, resolved), FileChoice::MissingFolder);
    // A folder is not a file.
    EXPECT_EQ(CheckFileChoice(folder.File("Configs"), open, resolved), FileChoice::MissingFile);
}

TEST(FileChoice, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    TempFolder folder;
    folder.Write("flight.rec", "x");
    FileDialogOptions save;
    save.mode = FileDialogOptions::Mode::Save;
    save.overwritePrompt = true;
    save.defaultExtension = "rec";
    std::string resolved;
    // The extension is added before the search for an existing file: FLIGHT becomes FLIGHT.rec,
    // which matches flight.rec when case is ignored. The existing file's spelling is then used, so
    // no second file appears beside it.
    EXPECT_EQ(CheckFileChoice(folder.File("FLIGHT"), save, resolved), FileChoice::ConfirmOverwrite);
    EXPECT_EQ(resolved, folder.File("flight.rec"));
    EXPECT_EQ(CheckFileChoice(folder.File("new"), save, resolved), FileChoice::Accept);
    EXPECT_EQ(resolved, folder.File("new.rec"));
    // A name that already has an extension keeps it, even though it is not the default one.
    EXPECT_EQ(CheckFileChoice(folder.File("new.txt"), save, resolved), FileChoice::Accept);
    EXPECT_EQ(resolved, folder.File("new.txt"));
    // Without the prompt an existing file is accepted straight away, but a missing folder is still
    // refused.
    save.overwritePrompt = false;
    EXPECT_EQ(CheckFileChoice(folder.File("flight.rec"), save, resolved), FileChoice::Accept);
    EXPECT_EQ(CheckFileChoice(folder.File("no/such/new.rec"), save, resolved), FileChoice::MissingFolder);
}

TEST(FileDialogListing, ShowsFoldersThenMatchingFilesSortedIgnoringCase) {
    TempFolder folder;
    // The names are mixed in case so that plain byte order would fail: it would put Zeta before
    // alpha. The file with the leading dot matches the pattern and must still be left out.
    folder.Write("b.INT", "");
    folder.Write("A.int", "");
    folder.Write("c.txt", "");
    folder.Write(".hidden.int", "");
    folder.MakeFolder("Zeta");
    folder.MakeFolder("alpha");
    FileDialogOptions options;
    options.initialFolder = folder.Path();
    options.filters = {{"Interface Conf. Files", "*.int"}, {"All", "*.*"}};
    FileDialog dialog(options);
    std::vector<std::string> names;
    for (const auto& entry : dialog.Entries()) names.push_back(entry.name + (entry.folder ? "/" : ""));
    // The first filter is the active one at the start, so c.txt is missing although the second
    // filter would admit it.
    EXPECT_EQ(names, (std::vector<std::string> {"alpha/", "Zeta/", "A.int", "b.INT"}));
    EXPECT_EQ(dialog.Title(), "Open");
}

}  // namespace
