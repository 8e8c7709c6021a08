// Quick parameters: reading items with their defaults, binding them as names, the sheet
// order, and the write-back of changed values into the model or scene file.

#include "model_file_fixture.h"

#include "expr/quick_parameters.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using QuickParameters = ModelFileTest;

// Constructing the object does not read the items; that is the separate call here. The caller owns
// the result, and destroying it matters: with QuickParametersChanged set, the destructor writes
// changed values back into the file.
std::unique_ptr<QParmObject> LoadObject(const std::string& path) {
    auto object = std::make_unique<QParmObject>(path, "Main");
    object->LoadQuickParameters();
    return object;
}

// Looking items up by name keeps the tests independent of the list's order, which sorting changes.
// The list holds pointers, so an item can be edited even through a const object. An unknown name
// throws, which fails the test at once; of two items with one name the first is returned.
QPItem& Item(const QParmObject& object, const std::string& name) {
    for (const auto& item : object.QuickParameters())
        if (item->Name() == name) return *item;
    throw std::runtime_error("no item " + name);
}

TEST_F(QuickParameters, ItemsReadTheirKeysWithTheirDefaults) {
    const std::string path = WriteFile("items.3dm",
                                       "[QuickParameters]\nBare\nFull\nGarbage\nLower\nMissingSection\n"
                                       "[Bare]\n"
                                       "[Full]\nCurrentValue= 7.25 \nDefaultValue=2\nTabName=Engine\nSortName=B\n"
                                       "Prompt=Throttle limit\nHint=Keep low\nMax=5\nMin=1\nType=Float\n"
                                       "[Garbage]\nCurrentValue=x1\nDefaultValue=--2\nMax=1e999\nMin=nan\nType=\n"
                                       "[Lower]\nDefaultValue=2.5\nType=float\n");
    auto object = LoadObject(path);
    ASSERT_EQ(object->QuickParameters().size(), 5u);

    const QPItem& bare = Item(*object, "Bare");
    // Bare has a section without keys, so what follows are the defaults for absent keys. SortName
    // falls back to the item's own name.
    EXPECT_EQ(bare.currentValue, 0.0);
    EXPECT_EQ(bare.defaultValue, 0.0);
    EXPECT_EQ(bare.tabName, "Misc");
    EXPECT_EQ(bare.sortName, "Bare");
    EXPECT_EQ(bare.prompt, "Value");
    EXPECT_EQ(bare.hint, "None.");
    EXPECT_EQ(bare.max, 1.0);
    EXPECT_EQ(bare.min, 0.0);
    EXPECT_EQ(bare.nonFloat, 0);
    EXPECT_EQ(bare.sourceFile, path);
    // An item listed without any section of its own is still created, with the same fallback.
    EXPECT_EQ(Item(*object, "MissingSection").sortName, "MissingSection");

    const QPItem& full = Item(*object, "Full");
    EXPECT_EQ(full.currentValue, 7.25);  // outside Min..Max, used as it is
    EXPECT_EQ(full.defaultValue, 2.0);
    EXPECT_EQ(full.tabName, "Engine");
    EXPECT_EQ(full.sortName, "B");
    EXPECT_EQ(full.prompt, "Throttle limit");
    EXPECT_EQ(full.hint, "Keep low");
    EXPECT_EQ(full.max, 5.0);
    EXPECT_EQ(full.min, 1.0);

    const QPItem& garbage = Item(*object, "Garbage");
    // Neither "x1" nor "--2" reads as a number, and both give 0. The texts "1e999" and "nan" do
    // read as doubles, and Max and Min keep the infinity and the NaN.
    EXPECT_EQ(garbage.currentValue, 0.0);
    EXPECT_EQ(garbage.defaultValue, 0.0);
    EXPECT_TRUE(std::isinf(garbage.max));
    EXPECT_TRUE(std::isnan(garbage.min));
    // An empty Type differs from an absent one: Bare has no Type key and gets 0. Only the exact
    // spelling "Float" gives 0 as well, so "float" below is counted as 1.
    EXPECT_EQ(garbage.nonFloat, 1);

    const QPItem& lower = Item(*object, "Lower");
    EXPECT_EQ(lower.currentValue, 2.5);  // DefaultValue printed with "%f" and read back
    EXPECT_EQ(lower.nonFloat, 1);
    EXPECT_EQ(messages.Count(), 0u);

    // A file that does not exist gives an empty list and not a failure.
    EXPECT_TRUE(LoadObject(folder.File("missing.3dm"))->QuickParameters().empty());
}

TEST_F(QuickParameters, ExpressionsReadTheCurrentValueByName) {
    auto object = LoadObject(WriteFile("expr.3dm", "[QuickParameters]\nFlaps\n[Flaps]\nCurrentValue=1.5\n"));
    // The expression is built before the edit and not again after it. It holds the item and not a
    // copy of its value, so 1.5*2 becomes 4*2.
    MathLine line("Flaps*2");
    EXPECT_EQ(line.Evaluate(), 3.0);
    object->QuickParameters()[0]->currentValue = 4.0;  // as the sheet edits it
    EXPECT_EQ(line.Evaluate(), 8.0);
    EXPECT_EQ(line.EvaluateByNodes(), 8.0);
}

TEST_F(QuickParameters, AnItemOfALaterFileTakesTheNameOnlyForLaterExpressions) {
    auto model = LoadObject(WriteFile("plane.3dm", "[QuickParameters]\nGain\n[Gain]\nCurrentValue=1\n"));
    // A name is bound when the expression is built, so this line has to stand between the two
    // loads.
    MathLine early("Gain");
    auto scene = LoadObject(WriteFile("field.sce", "[QuickParameters]\nGain\n[Gain]\nCurrentValue=2\n"));
    MathLine late("Gain");
    EXPECT_EQ(early.Evaluate(), 1.0);
    EXPECT_EQ(late.Evaluate(), 2.0);
}

TEST_F(QuickParameters, TheSheetOrderIsTabNameThenSortNameAndStable) {
    auto object = LoadObject(WriteFile("order.3dm",
                                       "[QuickParameters]\nzeta\nPlain\nAlpha\nEngineB\nEngineA\nTwinA\nTwinB\nLow\nLonger\n"
                                       "[Plain]\n[Alpha]\n[zeta]\n"
                                       "[EngineB]\nTabName=Engine\nSortName=b\n"
                                       "[EngineA]\nTabName=Engine\nSortName=Z\n"
                                       "[TwinA]\nTabName=Twin\nSortName=same\n"
                                       "[TwinB]\nTabName=Twin\nSortName=same\n"
                                       "[Low]\nTabName=misc\n"
                                       "[Longer]\nTabName=Misc\nSortName=Plainer\n"));
    // Items without a TabName land in "Misc". The comparison goes by character code: SortName "Z"
    // puts EngineA before EngineB with "b", and the tab "misc" comes after "Twin".
    object->SortQuickParameters();
    std::vector<std::string> order;
    for (const auto& item : object->QuickParameters()) order.push_back(item->Name());
    // "Engine" < "Misc" < "Twin" < "misc"; upper case before lower case; a prefix first;
    // equal keys keep their load order.
    EXPECT_EQ(order, (std::vector<std::string>{"EngineA", "EngineB", "Alpha", "Plain", "Longer", "zeta", "TwinA",
                                               "TwinB", "Low"}));
    const auto& items = object->QuickParameters();
    // TwinA and TwinB agree in both keys, so neither is less than the other, and only a stable
    // sort keeps TwinA first.
    EXPECT_FALSE(*items[6] < *items[7]);
    EXPECT_FALSE(*items[7] < *items[6]);
}

// A model file with line ends, comments, spacing and quotes that the write-back must keep.
const char* const kModelFile =
    "; trainer\r\n"
    "[Main]\r\n"
    "Mass = 2.5 ; kg\r\n"
    "\r\n"
    "[QuickParameters]\r\n"
    "Throttle\r\n"
    "Trim\r\n"
    "Rate\r\n"
    "Unwritten\r\n"
    "\r\n"
    "[Throttle]\r\n"
    "  CurrentValue = 0.5\r\n"
    "TabName=\"Engine\"\r\n"
    "\r\n"
    "[Trim]\r\n"
    "Prompt=Elevator trim\r\n"
    "DefaultValue=1.25\r\n"
    "[Rate]\r\n"
    "CurrentValue=1.5\r\n"
    "[Forces]\r\n"
    "Engine\r\n";

TEST_F(QuickParameters, WriteBackChangesOnlyTheChangedValuesByteForByte) {
    const std::string path = WriteFile("trainer.3dm", kModelFile);
    {
        // The inner block matters: the write happens when the object is destroyed at its end,
        // before the file is compared.
        auto object = LoadObject(path);
        ASSERT_EQ(object->QuickParameters().size(), 4u);
        EXPECT_EQ(Item(*object, "Trim").currentValue, 1.25);
        Item(*object, "Throttle").currentValue = 0.75;
        // Trim has no CurrentValue line in the file and started from its DefaultValue, so the
        // write has to insert a line and not replace one.
        Item(*object, "Trim").currentValue = -3.0;
        Item(*object, "Unwritten").currentValue = 0.0;  // unchanged
        object->SortQuickParameters();  // the sheet's order does not matter to the file
        QuickParametersChanged = 1;
    }
    std::string expected = kModelFile;
    auto replace = [&](const std::string& from, const std::string& to) {
        expected.replace(expected.find(from), from.size(), to);
    };
    // Indentation and line end stay, but the spaces around "=" go and the value is written with
    // six decimals. The new line for Trim follows the last key of its section.
    replace("  CurrentValue = 0.5\r\n", "  CurrentValue=0.750000\r\n");
    replace("DefaultValue=1.25\r\n", "DefaultValue=1.25\r\nCurrentValue=-3.000000\r\n");
    EXPECT_EQ(folder.Read("trainer.3dm"), expected);
    EXPECT_EQ(messages.Count(), 0u);

    // The next load reads the written values back.
    QuickParametersChanged = 0;
    // With the flag back at 0, this object writes nothing when it is destroyed at the end of the
    // test.
    auto reloaded = LoadObject(path);
    EXPECT_EQ(Item(*reloaded, "Throttle").currentValue, 0.75);
    EXPECT_EQ(Item(*reloaded, "Trim").currentValue, -3.0);
    EXPECT_EQ(Item(*reloaded, "Rate").currentValue, 1.5);
}

TEST_F(QuickParameters, NothingIsWrittenWithoutAnAppliedEdit) {
    const std::string path = WriteFile("trainer.3dm", kModelFile);
    {
        // The value differs here, but QuickParametersChanged is still 0 from SetUp, so the
        // destructor leaves the file alone. The second block has the opposite case.
        auto object = LoadObject(path);
        Item(*object, "Throttle").currentValue = 0.75;
    }
    {
        auto object = LoadObject(path);  // applied, but nothing changed
        QuickParametersChanged = 1;
    }
    EXPECT_EQ(folder.Read("trainer.3dm"), kModelFile);
}

TEST_F(QuickParameters, AFailedWriteBackShowsOneMessageAndLeavesTheFileAsItWas) {
    const std::string path = WriteFile("trainer.3dm", kModelFile);
    // A folder where the write's temporary file would go makes the write fail, also for root.
    folder.MakeFolder("trainer.3dm.tmp" + std::to_string(getpid()));
    {
        auto object = LoadObject(path);
        Item(*object, "Throttle").currentValue = 0.75;
        Item(*object, "Rate").currentValue = 2.0;
        // The direct call tries to write even though QuickParametersChanged is 0. Two items have
        // changed, yet one attempt shows one message; the second box comes from the destructor.
        EXPECT_FALSE(object->WriteBackQuickParameters());
        // A failed write must leave the item marked as changed, or the next attempt would find
        // nothing to write.
        EXPECT_TRUE(Item(*object, "Throttle").Changed());
        QuickParametersChanged = 1;
    }  // the destructor tries again
    EXPECT_EQ(folder.Read("trainer.3dm"), kModelFile);
    const auto boxes = messages.Messages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "The quick parameters could not be written into the file " + path + ".");
    EXPECT_EQ(boxes[0].title, "Quick Parameters");
}

TEST_F(QuickParameters, ASecondLoadAppendsItemsAndTheLaterOneHoldsTheName) {
    const std::string path = WriteFile("twice.3dm", "[QuickParameters]\nGain\n[Gain]\nCurrentValue=1\n");
    auto object = LoadObject(path);
    // Loading does not clear the list: the same section is read again into a second item of the
    // same name.
    object->LoadQuickParameters();
    ASSERT_EQ(object->QuickParameters().size(), 2u);
    EXPECT_EQ(SystemCalcTable.Lookup("Gain"), object->QuickParameters()[1]);
}

}  // namespace
