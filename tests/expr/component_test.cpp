/*
 * Writes small section files to a temporary folder, lets BaseComponent read one named section, and
 * compares the collected lines. The path and a section name go in at construction, while
 * ReadSectionLines takes the section to read and fills sectionLines, which LineCount then
 * measures. Its result tells whether the file could be read, not whether the section was found.
 * The last test leaves files aside and checks that a component owning a pointer can be moved into
 * a vector.
 */
#include "expr/component.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

struct SectionCase {
    const char* name;
    const char* file;
    const char* section;
    Lines expected;
};

// The header name behaves as if cut at the first blank or tab and then stripped of its first and
// last characters: "[My Models]" becomes "[My" and answers to "M", while "[Models];x" isn't cut
// and never matches. An indented header can't open a section but does end one. Blanks around
// entries are trimmed, tabs are not.
const SectionCase kCases[] = {
    {"plain", "[Main]\nA=1\n[Models]\nTrainer\nGlider\n", "Models", {"Trainer", "Glider"}},
    {"header with comment", "[Models] ;list\nA\n", "Models", {"A"}},
    {"header with tab", "[Models]\tx\nA\n", "Models", {"A"}},
    {"semicolon glued to header", "[Models];x\nA\n", "Models", {}},
    {"indented header", " [Models]\nA\n", "Models", {}},
    {"blank in header name", "[My Models]\nA\n", "M", {"A"}},
    {"case matters", "[models]\nA\n", "Models", {}},
    {"blanks around names", "[Models]\n   Trainer   \n", "Models", {"Trainer"}},
    {"skipped lines", "[Models]\n\n    \n;c\n   ;c\nA\n", "Models", {"A"}},
    {"comment after name kept", "[Models]\nA ; note\n", "Models", {"A ; note"}},
    {"tab-only line", "[Models]\n\t\nA\n", "Models", {"\t", "A"}},
    {"next section ends", "[Models]\nA\n   [Forces]\nEngine\n", "Models", {"A"}},
    {"last line without end", "[Models]\nA\nB", "Models", {"A", "B"}},
    {"second section ignored", "[Models]\nA\n[Other]\n[Models]\nB\n", "Models", {"A"}},
    {"crlf", "[Models]\r\nA\r\nB \r\n", "Models", {"A", "B"}},
    {"equals and tabs kept", "[Models]\nk=v\tw\n", "Models", {"k=v\tw"}},
    {"empty header", "[]\nA\n", "", {"A"}},
    {"section absent", "[Main]\nA\n", "Models", {}},
};

TEST(ComponentSections, ReadLikeTheDataFilesExpect) {
    TempFolder folder;
    for (const SectionCase& c : kCases) {
        BaseComponent component(folder.Write("c.3dm", c.file), "Main");
        // True even for the rows where no header matches; those differ only in having no lines.
        EXPECT_TRUE(component.ReadSectionLines(c.section)) << c.name;
        EXPECT_EQ(component.sectionLines, c.expected) << c.name;
        EXPECT_EQ(component.LineCount(), static_cast<int32_t>(c.expected.size())) << c.name;
    }
}

TEST(ComponentSections, MissingFileGivesFalseAndNoLines) {
    TempFolder folder;
    BaseComponent component(folder.File("none.3dm"), "Main");
    // Lines from before must be gone even when the file can't be opened.
    component.sectionLines = {"stale"};
    EXPECT_FALSE(component.ReadSectionLines("Models"));
    EXPECT_TRUE(component.sectionLines.empty());
}

TEST(ComponentSections, LongLinesArriveInPiecesOf1998) {
    TempFolder folder;
    std::string longName(1998 + 5, 'n');
    BaseComponent component(folder.Write("c.3dm", "[Models]\n" + longName + "\nB\n"), "Main");
    ASSERT_TRUE(component.ReadSectionLines("Models"));
    // The 2003 characters split into 1998 and 5, and the remainder is stored as an entry of its
    // own. B shows that reading then continues normally.
    EXPECT_EQ(component.sectionLines, (Lines{std::string(1998, 'n'), "nnnnn", "B"}));
    // 1997 characters and the line end fit one piece.
    BaseComponent exact(folder.Write("d.3dm", "[Models]\n" + std::string(1997, 'e') + "\nB\n"), "Main");
    ASSERT_TRUE(exact.ReadSectionLines("Models"));
    EXPECT_EQ(exact.sectionLines, (Lines{std::string(1997, 'e'), "B"}));
}

TEST(ComponentSections, HostileFiles) {
    TempFolder folder;
    std::string many = "[Models]\n";
    for (int i = 0; i < 100000; ++i) many += "M" + std::to_string(i) + "\n";
    BaseComponent big(folder.Write("many.3dm", many), "Main");
    ASSERT_TRUE(big.ReadSectionLines("Models"));
    EXPECT_EQ(big.LineCount(), 100000);

    BaseComponent crOnly(folder.Write("cr.3dm", "[Models]\rA\rB\r"), "Main");
    ASSERT_TRUE(crOnly.ReadSectionLines("Models"));  // one line: a lone CR ends nothing
    EXPECT_TRUE(crOnly.sectionLines.empty());

    // The length 13 is given because a plain C string would end at the zero byte, which has to
    // survive inside the entry.
    BaseComponent nul(folder.Write("nul.3dm", std::string("[Models]\nA\0B\n", 13)), "Main");
    ASSERT_TRUE(nul.ReadSectionLines("Models"));
    EXPECT_EQ(nul.sectionLines, (Lines{std::string("A\0B", 3)}));

    folder.MakeFolder("dir.3dm");
    BaseComponent dir(folder.File("dir.3dm"), "Main");
    // A folder in place of a file counts as unreadable, just like a missing file.
    EXPECT_FALSE(dir.ReadSectionLines("Models"));
}

// The unique_ptr member makes this type movable but not copyable.
struct Owner : BaseComponent {
    using BaseComponent::BaseComponent;
    std::unique_ptr<int> expression = std::make_unique<int>(7);
};

TEST(ComponentOwnership, MovingIntoAListHandsOverTheExpressions) {
    std::vector<Owner> list;
    Owner temporary("file.3dm", "Wing");
    // The address is noted before the move, to prove that the same object arrives in the list and
    // not a new one.
    int* expression = temporary.expression.get();
    list.push_back(std::move(temporary));
    EXPECT_EQ(list.back().expression.get(), expression);
    EXPECT_EQ(temporary.expression, nullptr);
    EXPECT_EQ(list.back().sectionName, "Wing");
    EXPECT_FALSE(list.back().Load());
    static_assert(!std::is_copy_constructible_v<Owner>);
}

}  // namespace
