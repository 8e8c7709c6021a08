// The quick-edit sheet: pages made from the quick parameters, the value boxes, Reset, OK
// and Cancel on the form, and whole scripted runs of the sheet against a data file.

#include "app/quick_edit/quick_edit_window.h"
#include "expr/globals.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "platform/ui/ui_shell.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// The text pointers are borrowed, so the strings behind them must live until QuickFile has built
// its text.
struct ItemText {
    const char* name;
    const char* tab;
    const char* sort;
    double current;
    double defaultValue;
};

// A data file whose quick parameters are the items, in this file order.
std::string QuickFile(const std::vector<ItemText>& items, const std::string& main = "[Main]\n") {
    std::string text = main + "[QuickParameters]\n";
    // The names are listed first under [QuickParameters], then each item gets a section of its
    // own. Values are written by std::to_string with six decimals, so 0.5 becomes "0.500000".
    // Every item has Min=0 and Max=1, whatever its value.
    for (const auto& item : items) text += std::string(item.name) + "\n";
    for (const auto& item : items)
        text += "[" + std::string(item.name) + "]\nTabName=" + item.tab + "\nSortName=" + item.sort +
                "\nPrompt=Prompt " + item.name + "\nCurrentValue=" + std::to_string(item.current) +
                "\nDefaultValue=" + std::to_string(item.defaultValue) + "\nMin=0\nMax=1\n";
    return text;
}

class QuickEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        QuickParametersChanged = 0;
        FlushProfileCache();
        ui.SetScript(&script);
    }
    void TearDown() override {
        ui.SetScript(nullptr);
        QuickParametersChanged = 0;
        FlushProfileCache();
    }
    // Writes the data file and then flushes the profile cache, so the object reads this text and
    // not an earlier plane.3dm. The items are there only after LoadQuickParameters.
    std::unique_ptr<QParmObject> Load(const std::vector<ItemText>& items, const std::string& main = "[Main]\n") {
        const std::string path = folder.Write("plane.3dm", QuickFile(items, main));
        FlushProfileCache();
        auto object = std::make_unique<QParmObject>(path, "Main");
        object->LoadQuickParameters();
        return object;
    }
    static std::vector<std::string> Names(const QuickEditPage& page) {
        std::vector<std::string> names;
        for (const auto& item : page.items) names.push_back(item->sortName);
        return names;
    }
    void Answer(const std::string& line) {
        std::string error;
        ASSERT_TRUE(script.AddLines(line + "\n", error)) << error;
    }
    // Reads the page number as stored in the data file. "(none)" tells a missing entry apart from
    // a stored 0.
    std::string PageNumber() {
        FlushProfileCache();
        return ReadProfileString(folder.File("plane.3dm"), "Main", "QPPageNumber", "(none)");
    }

    TempFolder folder;
    DialogScript script;
    UiShell ui;
};

TEST_F(QuickEditTest, PagesFollowTabThenSortNameAndTheObjectKeepsThatOrder) {
    // The file order is P, Q, R. Sorting by tab puts Q on page A first, then sort name puts R
    // ("1") before P ("2") on page B. Building the form reorders the object's own list too, so the
    // tests can index QuickParameters in page order.
    auto object = Load({{"P", "B", "2", 0, 0}, {"Q", "A", "x", 0, 0}, {"R", "B", "1", 0, 0}});
    QuickEditForm form(*object, 0);
    ASSERT_EQ(form.Pages().size(), 2u);
    EXPECT_EQ(form.Pages()[0].tabName, "A");
    EXPECT_EQ(Names(form.Pages()[0]), (std::vector<std::string>{"x"}));
    EXPECT_EQ(form.Pages()[1].tabName, "B");
    EXPECT_EQ(Names(form.Pages()[1]), (std::vector<std::string>{"1", "2"}));
    std::vector<std::string> order;
    for (const auto& item : object->QuickParameters()) order.push_back(item->sortName);
    EXPECT_EQ(order, (std::vector<std::string>{"x", "1", "2"}));
}

TEST_F(QuickEditTest, AtMostTwelveRowsPerPageAndThirtyPages) {
    std::vector<std::string> names;
    std::vector<ItemText> items;
    names.reserve(64);
    for (int i = 0; i < 14; ++i) names.push_back("Row" + std::to_string(10 + i));
    for (int i = 0; i < 32; ++i) names.push_back("Tab" + std::to_string(10 + i));
    // The pointers are taken only once all 46 names are in place, since a vector that grew later
    // could leave them dangling.
    for (int i = 0; i < 14; ++i) items.push_back({names[i].c_str(), "Big", names[i].c_str(), 0, 0});
    for (int i = 14; i < 46; ++i) items.push_back({names[i].c_str(), names[i].c_str(), "s", 0, 0});
    auto object = Load(items);
    QuickEditForm form(*object, 0);
    ASSERT_EQ(form.Pages().size(), QuickEditForm::kMaxPages);
    EXPECT_EQ(form.Pages()[0].tabName, "Big");
    EXPECT_EQ(form.Pages()[0].items.size(), 12u);
    // Row10 to Row21 fill the twelve rows. Row22 and Row23 are dropped rather than carried over to
    // a second page, so page 1 is already Tab10 with its single item.
    EXPECT_EQ(form.Pages()[0].items.back()->sortName, "Row21");
    EXPECT_EQ(form.Pages()[1].items.size(), 1u);
    // One page for Big and 29 for Tab10 to Tab38 make the thirty.
    EXPECT_EQ(form.Pages().back().tabName, "Tab38");  // the tabs sorting after the 30th page are left out
}

TEST_F(QuickEditTest, BoxTextsAreNumbersOnlyWhenTheyHoldNothingElse) {
    const struct {
        std::string text;
        double value;
    } numbers[] = {
        {"1e3", 1000.0}, {" -2.5 ", -2.5}, {"+.5", 0.5}, {"7.", 7.0}, {"12.5e-1", 1.25}, {"0", 0.0},
        {std::string(58, '0') + "19", 19.0},
    };
    for (const auto& c : numbers) {
        // An ASSERT, because the next line dereferences the value. The longest text, 58 zeros and
        // then 19, shows that a long entry is read to its end.
        ASSERT_TRUE(QuickEditValue(c.text).has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*QuickEditValue(c.text), c.value) << c.text;
    }
    // The whole text has to be one decimal number. Hexadecimal, inf and nan are refused although
    // strtod would take them, as are an exponent without digits, a decimal comma and values too
    // large for a double, such as 1e999.
    for (const char* text : {"letters", "  -2.5volts", "1e", "2e+x", "0x10", "inf", "nan", "-", ".e3", "", "3,5",
                             "1e999", "-1e400", "1 2"})
        EXPECT_FALSE(QuickEditValue(text).has_value()) << text;
}

TEST_F(QuickEditTest, OkAppliesTheShownPagesOnlyAndResetPutsDefaultsIntoTheBoxes) {
    auto object = Load({{"A1", "A", "1", 0.5, 0.25}, {"A2", "A", "2", 3, 9}, {"B1", "B", "1", 4, 8},
                        {"C1", "C", "1", 6, 1}});
    QuickEditForm form(*object, 0);
    // Open shows page A and fills its boxes with the current values. SetText and Reset work on the
    // page being shown, and a page's boxes are filled when it is first activated.
    form.Open();
    EXPECT_EQ(form.Text(0, 0), "0.500000");
    EXPECT_EQ(form.Text(1, 0), "");  // not shown yet: not filled
    form.SetText(0, "5");            // beyond the Min/Max of the item
    form.SetText(1, "letters");
    form.Activate(1);
    // Resets page B only: its box goes from 4 to the default 8, while page A keeps the typed "5"
    // and does not fall back to 0.25.
    form.Reset();
    EXPECT_EQ(form.Text(1, 0), "8.000000");
    EXPECT_EQ(object->QuickParameters()[2]->currentValue, 4.0);  // Reset alone changes no item
    form.Activate(0);                                            // the boxes keep what was typed
    EXPECT_EQ(form.Text(0, 0), "5");
    // Apply goes through the pages that were shown and returns the entries it could not read. A1
    // takes 5, A2 keeps 3 because of "letters", B1 takes 8 from Reset and C1 stays 6. One refused
    // box does not stop the others, and the change flag is still set.
    const std::vector<QuickEditForm::Refused> refused = form.Apply();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].prompt, "Prompt A2");
    EXPECT_EQ(refused[0].text, "letters");
    const double expected[] = {5.0, 3.0, 8.0, 6.0};  // no number keeps the value; page C was never shown
    for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(object->QuickParameters()[i]->currentValue, expected[i]) << i;
    EXPECT_EQ(QuickParametersChanged, 1);
    EXPECT_EQ(form.StartPage(), 0);
}

TEST_F(QuickEditTest, TheStartPageIsTheStoredOneOrTheFirstWhenOutside) {
    auto object = Load({{"A1", "A", "1", 0, 0}, {"B1", "B", "1", 0, 0}, {"C1", "C", "1", 0, 0}});
    const struct {
        int stored;
        // Three pages make 0 to 2 valid. 3, -1 and 99 all lie outside and open page 0.
        int opened;
    } cases[] = {{0, 0}, {2, 2}, {3, 0}, {-1, 0}, {99, 0}};
    for (const auto& c : cases) {
        QuickEditForm form(*object, c.stored);
        EXPECT_EQ(form.StartPage(), c.stored);  // handed over unchanged until a page is shown
        form.Open();
        EXPECT_EQ(form.ActivePage(), c.opened) << c.stored;
        EXPECT_EQ(form.StartPage(), c.opened) << c.stored;
        form.Activate(7);  // not a page: ignored
        EXPECT_EQ(form.ActivePage(), c.opened);
    }
}

TEST_F(QuickEditTest, ScriptedSheetsRememberThePageAndCancelAppliesNothing) {
    auto object = Load({{"A1", "A", "1", 1, 0}, {"B1", "B", "1", 2, 0}, {"C1", "C", "1", 3, 0}, {"C2", "C", "2", 4, 7}},
                       "[Main]\nQPPageNumber=1\n");
    // Turning to the third page and cancelling: no value changes, the page is kept.
    QuickParametersChanged = 1;  // a sheet opening clears it
    // The fields are played in order, and v0 means the first row of the page showing at that
    // moment. The first v0 goes to page B, where the stored page 1 opens the sheet, and the second
    // to page C after the turn.
    Answer("answer dialog \"Quick Edit\" cancel v0=9 page=2 v0=9");
    ShowQuickEdit(ui, *object);
    EXPECT_EQ(QuickParametersChanged, 0);
    EXPECT_EQ(PageNumber(), "2");
    EXPECT_EQ(object->QuickParameters()[0]->currentValue, 1.0);
    EXPECT_EQ(object->QuickParameters()[2]->currentValue, 3.0);

    // The next sheet opens on the third page: typing there and Reset, then OK.
    Answer("answer dialog \"Quick Edit\" ok v0=1e3 v1=5 reset=1 v0=-4.5");
    ShowQuickEdit(ui, *object);
    EXPECT_EQ(QuickParametersChanged, 1);
    EXPECT_EQ(object->QuickParameters()[2]->currentValue, -4.5);
    EXPECT_EQ(object->QuickParameters()[3]->currentValue, 7.0);
    EXPECT_EQ(object->QuickParameters()[1]->currentValue, 2.0);  // page B not shown
    EXPECT_EQ(PageNumber(), "2");

    // The applied values reach the file when the object goes while the flag is set.
    object.reset();
    FlushProfileCache();
    EXPECT_EQ(ReadProfileString(folder.File("plane.3dm"), "C1", "CurrentValue", ""), "-4.500000");
    EXPECT_EQ(ReadProfileString(folder.File("plane.3dm"), "B1", "CurrentValue", ""), "2.000000");
    EXPECT_TRUE(script.Unexpected().empty());
    QuickParametersChanged = 0;
}

TEST_F(QuickEditTest, OkWithANonNumberSaysSoKeepsTheOldValueAndWritesOnlyNumbers) {
    auto object = Load({{"A1", "A", "1", 0.5, 0}, {"A2", "A", "2", 3, 0}});
    CapturingMessageSink messages;
    // The sink is a local object, so the previous one is put back right after the sheet and before
    // the checks. An ASSERT that left the test early would otherwise leave the program pointing at
    // a sink that is gone.
    MessageSink* previous = SetMessageSink(&messages);
    Answer("answer dialog \"Quick Edit\" ok v0=abc v1=4");
    ShowQuickEdit(ui, *object);
    SetMessageSink(previous);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Quick Edit");
    EXPECT_NE(messages.Messages()[0].text.find("Prompt A1: \"abc\""), std::string::npos) << messages.Messages()[0].text;
    EXPECT_EQ(object->QuickParameters()[0]->currentValue, 0.5);
    EXPECT_EQ(object->QuickParameters()[1]->currentValue, 4.0);
    object.reset();
    FlushProfileCache();
    // The refused box leaves no trace in the file: A1 is written with its old 0.5, while A2 gets
    // the new 4.
    EXPECT_EQ(ReadProfileString(folder.File("plane.3dm"), "A1", "CurrentValue", ""), std::to_string(0.5));
    EXPECT_EQ(ReadProfileString(folder.File("plane.3dm"), "A2", "CurrentValue", ""), "4.000000");
    QuickParametersChanged = 0;
}

TEST_F(QuickEditTest, AStoredPageOutsideOpensTheFirstAndNoItemsShowNothing) {
    auto object = Load({{"A1", "A", "1", 1, 0}}, "[Main]\nQPPageNumber=7abc\n");
    Answer("answer dialog \"Quick Edit\" cancel");
    ShowQuickEdit(ui, *object);
    // The object has a single page, so page 0 opens, and closing the sheet stores that number over
    // the old text even though it was cancelled.
    EXPECT_EQ(PageNumber(), "0");

    folder.Write("plane.3dm", "[Main]\nQPPageNumber=5\n");
    FlushProfileCache();
    QParmObject empty(folder.File("plane.3dm"), "Main");
    empty.LoadQuickParameters();
    // Set beforehand to show that the flag is cleared even when there is nothing to edit. The
    // stored page 5 stays as it is, because no page was shown.
    QuickParametersChanged = 1;
    ShowQuickEdit(ui, empty);
    EXPECT_EQ(QuickParametersChanged, 0);
    EXPECT_EQ(PageNumber(), "5");
    EXPECT_EQ(script.Log().size(), 1u);  // no sheet for the object without items
    EXPECT_TRUE(script.Unexpected().empty());
}

}  // namespace
