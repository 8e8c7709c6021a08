/*
 * Checks the profile reader and writer on real files: what a lookup returns, which bytes a write
 * changes, and when a cached file is read again. Most tests write a file into a temporary folder,
 * call the profile functions and compare a value or the file's full bytes. Single lookups, a
 * ProfileSection, its views and the one-walk ViewEach have to agree on the same rules: the first
 * section and the first key of a name win, and names are trimmed and ignore ASCII case. The cache
 * and the profile folder outlast a single call, so some tests flush or reset them.
 */
#include "platform/system/files.h"
#include "platform/system/ini.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One file's contents, one lookup and its result. The large-file test reuses the type with an
// empty file field, because its rows share one file.
struct ReadCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

// Reads with the default "dflt".
const ReadCase kReadCases[] = {
    {"[Main]\nMass=1.5\n", "Main", "Mass", "1.5"},
    {"[Main]\nMass=1.5\n", "main", "MASS", "1.5"},                 // names ignore case
    {"[ Main ]\n  Mass  =  1.5  \n", "Main", "Mass", "1.5"},       // trimmed names and value
    {"[Main]\nName=\"Trainer 40\"\n", "Main", "Name", "Trainer 40"},  // outer quotes removed
    {"[Main]\nName='x'\n", "Main", "Name", "x"},
    {"[Main]\nName=\"x'\n", "Main", "Name", "\"x'"},               // quotes must match
    {"[Main]\nName=\"\n", "Main", "Name", "\""},
    {"[Main]\nEmpty=\n", "Main", "Empty", ""},                     // existing empty value
    {"[Main]\nKeyOnly\n", "Main", "KeyOnly", "dflt"},              // no "=": not a value
    {"[Main]\nA=1\nA=2\n", "Main", "A", "1"},                      // first key wins
    {"[Main]\nA=1\n[Main]\nA=2\nB=3\n", "Main", "B", "dflt"},      // first section only
    {"[Main]\r\nA=crlf\r\n", "Main", "A", "crlf"},
    {"[Main]\rA=cr\rB=2\r", "Main", "B", "2"},                     // lone CR ends a line
    {"[Main]\nA=1", "Main", "A", "1"},                             // no final line end
    {"A=outside\n[Main]\n", "Main", "A", "dflt"},                  // key before any section
    {"[Main]\n;A=1\n", "Main", "A", "dflt"},
    {"[Other]\nA=1\n", "Main", "A", "dflt"},
    {"[Main]\nA=x=y\n", "Main", "A", "x=y"},                       // first "=" splits
    {"[Main\nA=1\n", "Main", "A", "dflt"},                         // no "]": not a header
    {"[Main]\n\tA\t=\t7\t\n", "Main", "A", "7"},
};

TEST(Ini, ReadsValuesWithProfileSemantics) {
    TempFolder folder;
    int n = 0;
    for (const ReadCase& c : kReadCases) {
        // A new name for each case, so no row can be answered from the cached file of the row
        // before.
        std::string path = folder.Write("case" + std::to_string(n++) + ".ini", c.file);
        EXPECT_EQ(ReadProfileString(path, c.section, c.key, "dflt"), c.expected)
            << "file: " << c.file << " key: " << c.key;
        // A section found once reads its keys the same way, also as views and in one walk.
        const ProfileSection section(path, c.section);
        EXPECT_EQ(section.Read(c.key, "dflt"), c.expected) << "file: " << c.file << " key: " << c.key;
        EXPECT_EQ(section.View(c.key, "dflt"), c.expected) << "file: " << c.file << " key: " << c.key;
        // The array holds the defaults on entry and the results on return. The second key is in
        // none of the files, so its slot has to keep "other".
        std::string_view values[] = {"dflt", "other"};
        section.ViewEach(ProfileKeyNames{c.key, "NotThere"}, values);
        EXPECT_EQ(values[0], c.expected) << "file: " << c.file << " key: " << c.key;
        EXPECT_EQ(values[1], "other");
    }
}

TEST(Ini, OneWalkReadsManyKeysAsSingleLookupsDo) {
    // The first key of a name decides, even when it has no "="; names are trimmed and ignore
    // case; keys the section does not give keep the caller's values.
    TempFolder folder;
    std::string text = "[Entry]\nmodelname=Glider\nPositionX\nPositionX=7\n PositionY = \"2*3\" \nEmpty=\n"
                       "PositionY=9\n[Big]\n";
    for (int i = 0; i < 20; ++i) text += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += "k3=again\n";
    const std::string path = folder.Write("walk.ini", text);
    // Keys and values are matched by position. One name is asked for twice in different case, and
    // both slots have to be filled.
    const ProfileKeyNames keys{"ModelName", " PositionX ", "positiony", "PositionZ", "Empty", "MODELNAME"};
    std::string_view values[6] = {"", "0.0", "0.0", "0.0", "0.0", "none"};
    ProfileSection(path, "entry").ViewEach(keys, values);
    // PositionX keeps 0.0 because its first line has no "=", which hides the 7 after it. PositionY
    // takes the quoted 2*3 and not the later 9. Empty is given, so it replaces its default with
    // nothing.
    const std::string_view expected[6] = {"Glider", "0.0", "2*3", "0.0", "", "Glider"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(values[i], expected[i]) << i;

    // A large section (found through its index) and a missing one.
    std::string_view big[3] = {"-", "-", "-"};
    // The loop above stops at K19, so K20 keeps its dash; K3 gives 3 because "k3=again" comes
    // later.
    ProfileSection(path, "Big").ViewEach(ProfileKeyNames{"K3", "k19", "K20"}, big);
    EXPECT_EQ(big[0], "3");
    EXPECT_EQ(big[1], "19");
    EXPECT_EQ(big[2], "-");
    std::string_view none[1] = {"kept"};
    ProfileSection(path, "Missing").ViewEach(ProfileKeyNames{"K3"}, none);
    EXPECT_EQ(none[0], "kept");
}

TEST(Ini, ASectionIsThereByItsHeaderAlone) {
    TempFolder folder;
    // Covers a section without keys, a padded name, a header that lacks its "]" and a last header
    // without a line end. The key before the first header doesn't make a section with an empty
    // name exist.
    const std::string path = folder.Write("sections.ini", "A=outside\n[Empty]\n[ Spaced ]\nK=1\n[Open\nX=2\n[Last]");
    const std::pair<const char*, bool> cases[] = {
        {"Empty", true}, {"empty", true}, {"Spaced", true}, {" Spaced ", true}, {"Last", true},
        {"Open", false}, {"Missing", false}, {"", false},
    };
    for (const auto& [name, there] : cases) EXPECT_EQ(ProfileSection(path, name).Exists(), there) << name;
    EXPECT_FALSE(ProfileSection(folder.File("none.ini"), "Empty").Exists());
}

TEST(Ini, ASectionsViewsOutliveTheCachedFile) {
    TempFolder folder;
    const std::string path = folder.Write("held.ini", "[Main]\nA=" + std::string(100, 'a') + "\n");
    const ProfileSection section(path, "Main");
    const std::string_view before = section.View("A", "");
    folder.Write("held.ini", "[Main]\nA=b\n");
    // Drops the cache's own hold on the old contents, so from here the section object alone keeps
    // the viewed bytes alive.
    FlushProfileCache();
    EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "b");
    EXPECT_EQ(before, std::string(100, 'a'));  // the section holds the file it was found in
    // A section object is not refreshed: a new one is needed to see the new file.
    EXPECT_EQ(section.View("A", ""), std::string(100, 'a'));
}

TEST(Ini, MissingFileOrDirectoryGivesDefault) {
    TempFolder folder;
    folder.MakeFolder("dir.ini");
    // The default is trimmed at its end like this even when there is no file to read.
    EXPECT_EQ(ReadProfileString(folder.File("missing.ini"), "Main", "A", "d  "), "d");  // trailing blanks dropped
    // A folder with the right name counts as a missing file for reading, and a write to it fails.
    EXPECT_EQ(ReadProfileString(folder.File("dir.ini"), "Main", "A", "d"), "d");
    EXPECT_FALSE(WriteProfileString(folder.File("dir.ini"), "Main", "A", "1"));
}

TEST(Ini, ValuesAreCutAt1999Characters) {
    TempFolder folder;
    std::string path = folder.Write("long.ini", "[Main]\nA=" + std::string(5000, 'x') + "\n");
    // The excess is dropped without an error, so a caller can't tell a cut value from one of
    // exactly this length.
    EXPECT_EQ(ReadProfileString(path, "Main", "A", "").size(), 1999u);
}

TEST(Ini, IntegersParseSignAndDigitsAndSaturate) {
    TempFolder folder;
    std::string path = folder.Write("int.ini",
                                    "[I]\na=42\nb=-17\nc=+5\nd=12abc\ne=abc\nf=99999999999\ng=-99999999999\nh=\ni=\"8\"\nj= 3 \n");
    struct {
        const char* key;
        int32_t expected;
    } cases[] = {{"a", 42}, {"b", -17}, {"c", 5}, {"d", 12}, {"e", 0}, {"f", INT32_MAX},
                 {"g", INT32_MIN}, {"h", 0}, {"i", 8}, {"j", 3}, {"missing", -9}};
    for (auto& c : cases) EXPECT_EQ(ReadProfileInt(path, "I", c.key, -9), c.expected) << c.key;
}

TEST(Ini, WriteReplacesInPlaceAndKeepsEveryOtherByte) {
    TempFolder folder;
    const std::string original =
        "; model file\r\n[Main]\r\n  Mass = 1.5 ; heavy\r\nName=Trainer\r\n\r\n[Forces]\r\nEngine\r\n";
    std::string path = folder.Write("m.3dm", original);
    // The file's own spelling and indent of the key stay. The text after the key is replaced as a
    // whole, so the blanks around "=" and the "; heavy" note go: a note behind a value is part of
    // that value.
    ASSERT_TRUE(WriteProfileString(path, "main", "MASS", "2.000000"));
    EXPECT_EQ(folder.Read("m.3dm"),
              "; model file\r\n[Main]\r\n  Mass=2.000000\r\nName=Trainer\r\n\r\n[Forces]\r\nEngine\r\n");
    EXPECT_EQ(ReadProfileString(path, "Main", "Mass", ""), "2.000000");
}

TEST(Ini, WriteAppendsMissingKeyAtEndOfSectionAndMissingSectionAtEnd) {
    TempFolder folder;
    std::string path = folder.Write("a.ini", "[Main]\nA=1\n\n[Other]\nB=2");
    // The new key goes behind the last key, before the blank line that parts the sections, so C=3
    // follows A=1 directly.
    ASSERT_TRUE(WriteProfileString(path, "Main", "C", "3"));
    // B=2 has no line end, so it gets one before D=4 is added; otherwise both would share a line.
    ASSERT_TRUE(WriteProfileString(path, "Other", "D", "4"));
    ASSERT_TRUE(WriteProfileString(path, "New", "E", "5"));
    EXPECT_EQ(folder.Read("a.ini"), "[Main]\nA=1\nC=3\n\n[Other]\nB=2\nD=4\n\n[New]\nE=5\n");
}

TEST(Ini, WritesKeepTheFilesOwnLineEndsAndEveryOtherByte) {
    // A file, one write into it and the exact bytes expected afterwards.
    struct WriteCase {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    // The first line end in the file decides which kind is added, and a file without one gets CR
    // LF. A new section is set off by a blank line unless the file is empty or its last line is
    // already blank, even if just with spaces. An empty section name gets a header "[]" of its
    // own, since keys before the first header belong to no section.
    const WriteCase cases[] = {
        {"[A]\rX=1\r[B]\rY=2", "A", "Z", "3", "[A]\rX=1\rZ=3\r[B]\rY=2"},        // lone CR line ends
        {"[A]\rX=1\r[B]\rY=2", "B", "Z", "3", "[A]\rX=1\r[B]\rY=2\rZ=3\r"},      // last line gets its end
        {"[A]\nX=1", "A", "X", "5", "[A]\nX=5"},                                // no final line end
        {"[A]\nX=1", "A", "Z", "5", "[A]\nX=1\nZ=5\n"},
        {"[A]\nX=1", "N", "Z", "5", "[A]\nX=1\n\n[N]\nZ=5\n"},
        {"[A]\nX=1\n  \t\n", "N", "Z", "5", "[A]\nX=1\n  \t\n[N]\nZ=5\n"},       // a blank last line is kept
        {"[A]\nX=1\n\n", "N", "Z", "5", "[A]\nX=1\n\n[N]\nZ=5\n"},
        {"[A]\nX=1\n\r", "N", "Z", "5", "[A]\nX=1\n\r[N]\nZ=5\n"},
        {"", "N", "Z", "5", "[N]\r\nZ=5\r\n"},
        {"; only a comment", "N", "Z", "5", "; only a comment\r\n\r\n[N]\r\nZ=5\r\n"},
        {"\t x = 1 ; note\r\n", "", "x", "5", "\t x = 1 ; note\r\n\r\n[]\r\nx=5\r\n"},  // keys before any header
        {"[A]\n\t Flag \n", "A", "flag", "on", "[A]\n\t Flag=on\n"},             // a key without "="
        {"[A]\n\n[B]\n", "a", "K", "v", "[A]\nK=v\n\n[B]\n"},                    // after the header
        {"[A]\r\nX=1\r\n", "A", "Y", "2", "[A]\r\nX=1\r\nY=2\r\n"},
        {"[A]\nX=1\r\n[B]\r\n", "B", "Y", "2", "[A]\nX=1\r\n[B]\r\nY=2\n"},    // the first line end decides
        {"[A]\nX=1\nX=2\n", "A", "x", "9", "[A]\nX=9\nX=2\n"},                    // the first key of a name
        {"[A]\nX=1\n[A]\nY=1\n", "A", "Y", "9", "[A]\nX=1\nY=9\n[A]\nY=1\n"},  // the first section
    };
    TempFolder folder;
    int n = 0;
    for (const WriteCase& c : cases) {
        const std::string name = "w" + std::to_string(n++) + ".ini";
        const std::string path = folder.Write(name, c.before);
        ASSERT_TRUE(WriteProfileString(path, c.section, c.key, c.value)) << c.before;
        EXPECT_EQ(folder.Read(name), c.after) << "before: " << c.before;
        // Reads back through the cache, which must show the write and not the contents before it.
        EXPECT_EQ(ReadProfileString(path, c.section, c.key, "none"), c.value) << c.before;
    }
}

TEST(Ini, NewFileIsCreatedWithCrLfAndTheGivenMode) {
    TempFolder folder;
    std::string path = folder.File("VL.INI");
    ASSERT_TRUE(WriteProfileString(path, "Main", "SourceEditor", "vi", 0600));
    // The second write replaces an existing file, so the mode checked below also has to survive
    // that.
    ASSERT_TRUE(WriteProfileString(path, "Main", "ShowHintsOnStart", "1", 0600));
    // The first section of a new file has no blank line before it.
    EXPECT_EQ(folder.Read("VL.INI"), "[Main]\r\nSourceEditor=vi\r\nShowHintsOnStart=1\r\n");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(Ini, WriteKeepsTheValueOnOneLine) {
    TempFolder folder;
    std::string path = folder.Write("a.ini", "[Main]\nA=1\n");
    // Line breaks in a value would otherwise start lines of their own, and the text after them
    // would become a section with a key.
    ASSERT_TRUE(WriteProfileString(path, "Main", "A", "x\r\n[Evil]\r\nB=2"));
    EXPECT_EQ(ReadProfileString(path, "Evil", "B", "none"), "none");
    // Names that could not be read back are refused: an empty key, and a section whose "]" would
    // end the header early.
    EXPECT_FALSE(WriteProfileString(path, "Main", "", "1"));
    EXPECT_FALSE(WriteProfileString(path, "Ma]in", "A", "1"));
    EXPECT_FALSE(WriteProfileString(path, "Main", "[Key]", "1"));  // would read back as a header
}

TEST(Ini, FailedWriteLeavesTheFileAsItWas) {
    TempFolder folder;
    std::string path = folder.Write("a.ini", "[Main]\nA=1\n");
    // A folder in the place of the temporary file makes the write fail, also for root.
    folder.MakeFolder("a.ini.tmp" + std::to_string(getpid()));
    // The folder has the name this process would use for its temporary file, so the write stops
    // before the target is touched.
    EXPECT_FALSE(WriteProfileString(path, "Main", "A", "2"));
    EXPECT_EQ(folder.Read("a.ini"), "[Main]\nA=1\n");
    // The refused value must not stay in the cache either.
    EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "1");
}

TEST(Ini, SeveralWritesGoIntoTheFileTogetherOrNotAtAll) {
    TempFolder folder;
    const std::string original = "[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n";
    std::string path = folder.Write("m.3dm", original);
    // The entries apply in order to one text, so the last A/X wins with 11. Z joins the existing
    // section B, and C is created at the end.
    ASSERT_TRUE(WriteProfileStrings(path, {{"A", "X", "10"}, {"B", "Z", "3"}, {"C", "W", "4"}, {"A", "X", "11"}}));
    EXPECT_EQ(folder.Read("m.3dm"), "[A]\r\nX=11\r\n\r\n[B]\r\nY=2\r\nZ=3\r\n\r\n[C]\r\nW=4\r\n");
    EXPECT_EQ(ReadProfileString(path, "C", "W", ""), "4");

    folder.Write("m.3dm", original);
    FlushProfileCache();
    // The first entry is usable by itself, yet it is not written, because one bad entry refuses
    // the whole group.
    EXPECT_FALSE(WriteProfileStrings(path, {{"A", "X", "5"}, {"B]", "Y", "6"}}));  // one unusable section
    EXPECT_EQ(folder.Read("m.3dm"), original);
    folder.MakeFolder("m.3dm.tmp" + std::to_string(getpid()));
    // Here the entries are usable and the file write itself fails, with the same outcome.
    EXPECT_FALSE(WriteProfileStrings(path, {{"A", "X", "5"}, {"B", "Y", "6"}}));
    EXPECT_EQ(folder.Read("m.3dm"), original);
    EXPECT_EQ(ReadProfileString(path, "A", "X", ""), "1");
    // An empty group succeeds and creates no file.
    EXPECT_TRUE(WriteProfileStrings(folder.File("none.ini"), {}));
    EXPECT_FALSE(FileOpens(folder.File("none.ini")));
}

TEST(Ini, FileChangedByAnotherProgramIsReadAfresh) {
    TempFolder folder;
    std::string path = folder.Write("a.ini", "[Main]\nA=1\n");
    // Puts the file in the cache; without this read the second one would prove nothing about
    // noticing the change.
    EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "1");
    folder.Write("a.ini", "[Main]\nA=22\n");  // size differs, so the cache sees it
    EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "22");
}

TEST(Ini, BareNamesLiveInTheProfileFolder) {
    TempFolder folder;
    // Names without a folder resolve against this setting, which applies to later calls too and is
    // therefore put back to "." at the end.
    SetProfileFolder(folder.Path());
    ASSERT_TRUE(WriteProfileString("bare.ini", "Main", "A", "1"));
    EXPECT_EQ(folder.Read("bare.ini"), "[Main]\r\nA=1\r\n");
    EXPECT_EQ(ReadProfileString("BARE.INI", "Main", "A", ""), "1");  // case-insensitive file lookup
    SetProfileFolder(".");
}

TEST(Ini, HostileFilesGiveResultsNotCrashes) {
    TempFolder folder;
    // The length is passed because the string would otherwise end at the zero byte inside A's
    // value.
    std::string nul("[Main]\nA=1\0x\nB=2\n", 18);
    EXPECT_EQ(ReadProfileString(folder.Write("nul.ini", nul), "Main", "B", ""), "2");

    std::string many = "[Main]\n";
    // The last and an early key are both looked up, so a reader that stopped after some number of
    // keys would be noticed.
    for (int i = 0; i < 100000; ++i) many += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    std::string manyPath = folder.Write("many.ini", many);
    EXPECT_EQ(ReadProfileString(manyPath, "Main", "K99999", ""), "99999");
    EXPECT_EQ(ReadProfileString(manyPath, "Main", "K5", ""), "5");

    // A is ten mebibytes long. Its value is cut when read, but the line still has to be skipped in
    // full to reach B.
    std::string huge = "[Main]\nA=" + std::string(10 << 20, 'v') + "\nB=b\n";
    std::string hugePath = folder.Write("huge.ini", huge);
    EXPECT_EQ(ReadProfileString(hugePath, "Main", "A", "").size(), 1999u);
    EXPECT_EQ(ReadProfileString(hugePath, "Main", "B", ""), "b");

    // Section and key names have no such cut here: all 10000 characters take part in the match.
    std::string longName(10000, 'n');
    std::string namesPath = folder.Write("names.ini", "[" + longName + "]\n" + longName + "=1\n");
    EXPECT_EQ(ReadProfileString(namesPath, longName, longName, ""), "1");
    // A name too long for the file system can't be opened and counts as a missing file.
    EXPECT_EQ(ReadProfileString(folder.File(std::string(10000, 'f')), "Main", "A", "d"), "d");
}

TEST(Ini, LargeFilesFindTheirSectionsAndKeysWithTheSameRules) {
    // Many sections, and sections with many keys, are found through an index: the first
    // section and the first key of a name still win, names still ignore ASCII case only.
    TempFolder folder;
    std::string text = "Top=outside\n";
    // Makes S0 to S1999, so S2000 below is missing.
    for (int i = 0; i < 2000; ++i) text += "[S" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
    text += "[ Big ]\n";
    for (int i = 0; i < 50; ++i) text += "  Key" + std::to_string(i) + "  = v" + std::to_string(i) + " \n";
    // KEY7 repeats Key7 in other case and has to lose against v7. The last key begins and ends
    // with accented letters in UTF-8, whose bytes must match exactly.
    text += "KEY7=second\nNoValue\nEmpty=\n\xc3\x89t\xc3\xa9=accented\n";
    // Second copies of two sections. Their extra keys, Only and Extra, must stay unseen, because
    // the first section is not merged with later ones.
    text += "[s5]\nK=second section\nOnly=here\n[big]\nKey1=later\nExtra=1\n";
    const std::string path = folder.Write("large.ini", text);
    const ReadCase cases[] = {
        {"", "S0", "K", "0"},          {"", "s1999", "k", "1999"},   {"", "S5", "K", "5"},
        {"", "S5", "Only", "dflt"},    {"", "Big", "key7", "v7"},    {"", "BIG", "Key49", "v49"},
        {"", "Big", "Key1", "v1"},     {"", "Big", "Extra", "dflt"}, {"", "Big", "NoValue", "dflt"},
        {"", "Big", "Empty", ""},      {"", "Big", "\xc3\x89t\xc3\xa9", "accented"},
        {"", "Big", "\xc3\xa9t\xc3\xa9", "dflt"},  // only ASCII letters ignore case
        {"", "  Big ", " Key3 ", "v3"}, {"", "", "Top", "dflt"},   {"", "S2000", "K", "dflt"},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(ReadProfileString(path, c.section, c.key, "dflt"), c.expected) << c.section << " " << c.key;
        EXPECT_EQ(ProfileSection(path, c.section).Read(c.key, "dflt"), c.expected) << c.section << " " << c.key;
    }
    const std::vector<std::string> keys = ReadProfileKeys(path, "big");
    // The 50 numbered keys plus KEY7, NoValue, Empty and the accented one. The list keeps repeated
    // names and keys without "=", in file order and in the file's spelling, so entry 50 is KEY7.
    ASSERT_EQ(keys.size(), 54u);
    EXPECT_EQ(keys[50], "KEY7");
}

TEST(Ini, ABatchChecksEachFileOnceUntilItEndsOrWrites) {
    TempFolder folder;
    const std::string path = folder.Write("a.ini", "[Main]\nA=1\n[List]\nx\n");
    {
        // While the batch lives, a file already read on this thread is not checked on disk again,
        // so its reads agree with each other even if the file changes in between.
        const ProfileReadBatch batch;
        EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "1");
        EXPECT_EQ(*ReadFileInBatch(path), "[Main]\nA=1\n[List]\nx\n");
        folder.Write("a.ini", "[Main]\nA=22\n");  // another program changes the file
        {
            const ProfileReadBatch inner;
            // The inner batch joins the outer one: it neither checks the file afresh nor ends the
            // hold when it goes out of scope.
            EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "1");
        }
        EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "1") << "the outer batch still holds";
        EXPECT_EQ(*ReadFileInBatch(path), "[Main]\nA=1\n[List]\nx\n");
        // A missing file gives a null pointer, so the result has to be tested before it is
        // dereferenced where the file may be absent.
        EXPECT_EQ(ReadFileInBatch(folder.File("missing.ini")), nullptr);
        // A write on the thread is read back at once.
        ASSERT_TRUE(WriteProfileString(path, "Main", "B", "3"));
        // The write started from the file as it was on disk, so the other program's A=22 is kept
        // and becomes visible together with B.
        EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "22");
        EXPECT_EQ(ReadProfileString(path, "Main", "B", ""), "3");
        folder.Write("a.ini", "[Main]\nA=333\n");
        // After the write the batch holds the new contents, and a later change from outside stays
        // hidden again.
        EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "22");
    }
    // With the outer batch gone, the next read checks the file and finds the last change.
    EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "333");
    EXPECT_EQ(*ReadFileInBatch(path), "[Main]\nA=333\n");
}

}  // namespace
