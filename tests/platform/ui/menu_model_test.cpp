/*
 * Exercises caption parsing, label conversion and a tree of menus. The caption and label tests
 * work on plain strings, while the fixture builds one small tree that its tests then search and
 * change by command id or by position. Lookups start at the root and go down into submenus, so an
 * id that occurs twice is resolved by order. Each fixture test gets a fresh tree, so removals and
 * insertions do not carry over.
 */
#include "platform/ui/menu_model.h"
#include "platform/ui/ui_text.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuCaption, StripsMnemonicsAndSplitsTheShortcut) {
    struct Case {
        const char* caption;
        const char* label;
        const char* shortcut;
    };
    // Only the first tab splits: "Tab\tone\ttwo" gives the shortcut "one\ttwo". A doubled
    // ampersand leaves one, a single one is dropped even at the end, and blanks before the tab
    // stay in the label.
    const Case cases[] = {
        {"&Reset\tF12", "Reset", "F12"},
        {"C&alibrate... \tF3", "Calibrate... ", "F3"},
        {"Cycle &Scene Views\tF10", "Cycle Scene Views", "F10"},
        {"Advanced Configuration", "Advanced Configuration", ""},
        {"Fish && Chips", "Fish & Chips", ""},
        {"Tab\tone\ttwo", "Tab", "one\ttwo"},
        {"Trailing&", "Trailing", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        MenuCaption parsed = ParseMenuCaption(c.caption);
        EXPECT_EQ(parsed.label, c.label) << c.caption;
        EXPECT_EQ(parsed.shortcut, c.shortcut) << c.caption;
    }
}

TEST(UiLabel, ConvertsProgramTextAndKeepsEveryCharacterVisible) {
    // The input bytes are Windows-1252 and the result is UTF-8: 0xE9 becomes C3 A9, and 0x80 is
    // the euro sign, E2 82 AC, where Latin-1 would have a control character.
    EXPECT_EQ(UiLabel("Caf\xe9 \x80"), "Caf\xc3\xa9 \xe2\x82\xac");
    // "##" would make the rest of a label an identifier and hide it.
    EXPECT_EQ(UiLabel("Scene ##2"), "Scene # #2");
    // Neighbouring marks are parted one by one, so no pair is left in a longer run either.
    EXPECT_EQ(UiLabel("###"), "# # #");
    // Percent signs are not doubled: the result is meant as text, not as a format string.
    EXPECT_EQ(UiLabel("%s %d"), "%s %d");
}

// Command 100 sits in both top-level menus and 103 lies two levels down, which lets the tests tell
// search order and search depth apart.
class MenuModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Menu& file = menu.AppendSubmenu("&File");
        file.AppendCommand(100, "&Reset\tF12");
        file.AppendSeparator();
        file.AppendCommand(101, "E&xit");
        Menu& model = menu.AppendSubmenu("&Model");
        model.AppendCommand(100, "&Reset\tF12");
        model.AppendCommand(102, "&Quick Edit...");
        model.AppendSubmenu("More").AppendCommand(103, "Deep");
    }
    Menu menu;
};

TEST_F(MenuModelTest, FindsItemsByCommandInSubmenusFirstMatchFirst) {
    MenuItem* reset = menu.FindById(100);
    ASSERT_NE(reset, nullptr);
    // Comparing addresses shows which of the two items with id 100 was found; their captions are
    // the same.
    EXPECT_EQ(reset, menu.SubmenuAt(0)->ItemAt(0));
    ASSERT_NE(menu.FindById(103), nullptr);
    EXPECT_EQ(menu.FindById(103)->text.label, "Deep");
    EXPECT_EQ(menu.FindById(999), nullptr);
    EXPECT_EQ(menu.SubmenuAt(0)->ItemAt(1)->type, MenuItem::Type::Separator);
    EXPECT_EQ(menu.SubmenuAt(5), nullptr);
}

TEST_F(MenuModelTest, EnableAndCheckByCommand) {
    EXPECT_TRUE(menu.IsEnabled(102));
    EXPECT_TRUE(menu.SetEnabled(102, false));
    EXPECT_FALSE(menu.IsEnabled(102));
    EXPECT_TRUE(menu.SetChecked(103, true));
    EXPECT_TRUE(menu.IsChecked(103));
    // The setter reports an unknown command by returning false, while the getters below fall back
    // to fixed answers.
    EXPECT_FALSE(menu.SetEnabled(999, false));
    // A command without an item is not grayed.
    EXPECT_TRUE(menu.IsEnabled(999));
    EXPECT_FALSE(menu.IsChecked(999));
    // A new caption is parsed like the first one, so the shortcut is replaced along with the
    // label.
    EXPECT_TRUE(menu.SetCaption(101, "&Quit\tAlt+X"));
    EXPECT_EQ(menu.FindById(101)->text.shortcut, "Alt+X");
}

TEST_F(MenuModelTest, InsertsByPositionAndAppendsPastTheEnd) {
    Menu& model = *menu.SubmenuAt(1);
    ASSERT_EQ(model.ItemCount(), 3u);
    // A list asks for the position after the last fixed item: the separator is appended.
    model.InsertAt(model.ItemCount() + 1, MenuItem::Separator(42000, 7));
    // Four items exist now, so position 4 is the end. Trainer then goes in at the same position
    // and pushes Glider to 5.
    model.InsertAt(4, MenuItem::Command(42001, "Glider", 7));
    model.InsertAt(4, MenuItem::Command(42002, "Trainer", 7));
    ASSERT_EQ(model.ItemCount(), 6u);
    EXPECT_EQ(model.ItemAt(3)->id, 42000);
    EXPECT_EQ(model.ItemAt(4)->text.label, "Trainer");
    EXPECT_EQ(model.ItemAt(5)->text.label, "Glider");
    EXPECT_EQ(model.CountOwnedBy(7), 3u);

    EXPECT_TRUE(model.RemoveById(42002));
    EXPECT_EQ(model.ItemAt(4)->id, 42001);
    EXPECT_TRUE(model.RemoveAt(4));
    EXPECT_FALSE(model.RemoveAt(4));
    // Both commands with owner 7 are gone by now, so the separator is the one item left to remove,
    // and the three fixed items remain.
    EXPECT_EQ(model.RemoveOwnedBy(7), 1u);
    EXPECT_EQ(model.ItemCount(), 3u);
}

TEST_F(MenuModelTest, RemoveByCommandSearchesSubmenusAndRemovesTheFirstOnly) {
    EXPECT_TRUE(menu.RemoveById(100));
    EXPECT_EQ(menu.SubmenuAt(0)->ItemCount(), 2u);
    ASSERT_NE(menu.FindById(100), nullptr);
    EXPECT_EQ(menu.FindById(100), menu.SubmenuAt(1)->ItemAt(0));
    EXPECT_TRUE(menu.RemoveById(103));
    EXPECT_EQ(menu.FindById(103), nullptr);
    EXPECT_FALSE(menu.RemoveById(103));
}

}  // namespace
