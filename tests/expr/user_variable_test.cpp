// User variables: creation order and slots, initial values, the per-frame update in table
// order, per-instance values, and readings with no current instance.

#include "model_file_fixture.h"

#include "expr/model_function_list.h"
#include "expr/user_variable_list.h"

namespace {

using UserVariables = ModelFileTest;

// A model's variables and functions, loaded as a model loads them.
struct LoadedModel {
    // Both lists are already constructed when this body runs, although they are declared below it,
    // because members are initialized before the constructor body.
    explicit LoadedModel(const std::string& path) { ReadUserVariablesAndFunctions(path, variables, functions); }
    UserVariableList variables;
    ModelFunctionList functions;
};

// Makes the given instance current just for the reading, then puts the previous one back. The name
// is searched in the model's own list and must exist there, as the result of Find is used
// unchecked.
double Read(const LoadedModel& model, const char* name, TestInstance& instance) {
    ExpressionInstance* previous = CurrentModelInstance;
    CurrentModelInstance = &instance;
    const double value = model.variables.Find(name)->Value();
    CurrentModelInstance = previous;
    return value;
}

// The expressions refer to each other in a circle: A uses Twice and B, and Twice uses A. No order
// of binding one item at a time could resolve them all, so zero messages shows that every name was
// registered first.
TEST_F(UserVariables, AllVariablesAndFunctionsAreRegisteredBeforeAnyVariableExpressionIsBound) {
    const std::string path = WriteFile("order.3dm",
                                       "[UserVariables]\nA\nB\n[Functions]\nTwice\n"
                                       "[A]\nInitialValue=Twice(B)+1\nValue=A+Twice(1)\n"
                                       "[B]\nInitialValue=3\nValue=B\n"
                                       "[Twice]\nValue=$1*2+A\n");
    LoadedModel model(path);
    EXPECT_EQ(messages.Count(), 0u);
    ASSERT_EQ(model.variables.Count(), 2);
    // A slot is the variable's position in the [UserVariables] list and its index into an
    // instance's values.
    EXPECT_EQ(model.variables.Variables()[0]->Slot(), 0);
    EXPECT_EQ(model.variables.Variables()[1]->Slot(), 1);

    TestInstance first;
    model.variables.SetInitialValues(first);
    // A's initial value reads B's slot before B's own initial value is stored: 0.
    EXPECT_EQ(first.values[0], 1.0);
    EXPECT_EQ(first.values[1], 3.0);
    model.variables.Update(first);
    EXPECT_EQ(first.values[0], 1.0 + (2.0 + 1.0));  // Twice(1) reads this frame's A: 1
    // Update leaves the instance it worked on as the current one, while SetInitialValues restores
    // the previous one.
    EXPECT_EQ(CurrentModelInstance, &first);
}

TEST_F(UserVariables, OnlyTheFirst128LinesMakeVariablesInFileOrder) {
    std::string text = "[UserVariables]\n";
    for (int i = 1; i <= 130; ++i) text += "V" + std::to_string(i) + "\n";
    // The sections come in the opposite order to the list, which shows that slots follow the list
    // and not the sections.
    text += "[V128]\nInitialValue=128\n[V1]\nInitialValue=1\n";
    LoadedModel model(WriteFile("many.3dm", text));
    ASSERT_EQ(model.variables.Count(), 128);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(model.variables.Variables()[static_cast<size_t>(i)]->Slot(), i);
        EXPECT_EQ(model.variables.Variables()[static_cast<size_t>(i)]->Name(), "V" + std::to_string(i + 1));
    }
    EXPECT_EQ(messages.Count(), 0u);
    model.variables.SetInitialValues(instance);
    EXPECT_EQ(instance.values[0], 1.0);
    EXPECT_EQ(instance.values[127], 128.0);
    // Lines past the 128th are dropped without a message at load time. V129 is therefore an
    // unknown name that reads 0, and it is reported only when an expression uses it.
    EXPECT_EQ(Eval("V129+2"), 2.0);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Token 'V129' Undefined or Illegal");
}

// Each result is stored before the next variable is computed. A reads the B of the previous frame
// and adds 1, then B copies the new A, so both equal the frame number: 1, 2, 3. Updating all from
// a snapshot of the old values would leave B one behind.
TEST_F(UserVariables, TheFrameUpdateRunsInTableOrderAndStoresAtOnce) {
    LoadedModel model(WriteFile("frame.3dm",
                                "[UserVariables]\nTimer\nA\nB\nLag\n"
                                "[Timer]\nValue=Timer+_Tick\n"
                                "[A]\nValue=B+1\n[B]\nValue=A\n"
                                "[Lag]\nInitialValue=7\nValue=Timer\n"));
    TestInstance flying;
    model.variables.SetInitialValues(flying);
    // Slot 3 belongs to Lag, whose initial value lasts only until the first update overwrites it
    // with Timer.
    EXPECT_EQ(flying.values[3], 7.0);
    const double ticks[] = {0.1, 0.025, 0.125};
    double timer = 0.0;
    for (int frame = 1; frame <= 3; ++frame) {
        FrameDeltaSeconds = ticks[frame - 1];
        // Adds the same ticks in the same order as the Timer expression does.
        timer += FrameDeltaSeconds;
        model.variables.Update(flying);
        EXPECT_DOUBLE_EQ(flying.values[0], timer) << "frame " << frame;
        EXPECT_EQ(flying.values[1], frame) << "A after frame " << frame;
        EXPECT_EQ(flying.values[2], frame) << "B after frame " << frame;
        EXPECT_DOUBLE_EQ(flying.values[3], timer);  // Timer comes before Lag in the table
    }
}

TEST_F(UserVariables, EachInstanceKeepsItsOwnValues) {
    LoadedModel model(WriteFile("two.3dm", "[UserVariables]\nCount\n[Count]\nInitialValue=10\nValue=Count+1\n"));
    TestInstance first, second;
    model.variables.SetInitialValues(first);
    model.variables.SetInitialValues(second);
    for (int i = 0; i < 3; ++i) model.variables.Update(first);
    model.variables.Update(second);
    // Three updates take the first instance from 10 to 13, and one takes the second to 11. The
    // variables are shared by both; only the instance's slots differ.
    EXPECT_EQ(Read(model, "Count", first), 13.0);
    EXPECT_EQ(Read(model, "Count", second), 11.0);

    // An expression reads whichever instance is current when it is evaluated.
    MathLine twice("Count*2");
    CurrentModelInstance = &first;
    EXPECT_EQ(twice.Evaluate(), 26.0);
    CurrentModelInstance = &second;
    EXPECT_EQ(twice.Evaluate(), 22.0);
}

// Initial values are computed in table order straight into the slots, so an expression sees new
// values for variables above it and leftovers for those below. On a fresh instance B is 5 + 0 = 5.
TEST_F(UserVariables, InitialValuesSeeEarlierNewValuesAndTheOldSlotsOfTheRest) {
    LoadedModel model(WriteFile("init.3dm",
                                "[UserVariables]\nA\nB\nC\n"
                                "[A]\nInitialValue=5\nValue=A+1\n"
                                "[B]\nInitialValue=A+C\nValue=B+1\n"
                                "[C]\nInitialValue=-1\nValue=C+1\n"));
    TestInstance fresh;  // slots start at 0.0
    ExpressionInstance* outer = CurrentModelInstance;
    model.variables.SetInitialValues(fresh);
    EXPECT_EQ(CurrentModelInstance, outer);  // restored
    EXPECT_EQ(fresh.values[0], 5.0);
    EXPECT_EQ(fresh.values[1], 5.0);  // C not yet set: 0
    EXPECT_EQ(fresh.values[2], -1.0);

    model.variables.Update(fresh);
    model.variables.Update(fresh);
    EXPECT_EQ(fresh.values[2], 1.0);
    // Two updates have raised C from -1 to 1 and A from 5 to 7. The reset puts A back to 5 first,
    // so B becomes 5 + 1 = 6 before C returns to -1.
    model.variables.SetInitialValues(fresh);  // a reset reads C's value before the reset
    EXPECT_EQ(fresh.values[1], 6.0);
    EXPECT_EQ(fresh.values[2], -1.0);
}

// "Empty" has no section at all, and "Bad" has no initial value; a missing key counts as zero. The
// unknown name is reported once while the model loads, and the update then stores 0 + 4.
TEST_F(UserVariables, MissingKeysGiveZeroAndUnknownNamesReadZero) {
    LoadedModel model(WriteFile("keys.3dm", "[UserVariables]\nEmpty\nBad\n[Bad]\nValue=Nowhere+4\n"));
    EXPECT_EQ(messages.Count(), 1u);  // Nowhere
    // A leftover value, so that the zero expected below can only come from being written.
    instance.values[0] = 9.0;
    model.variables.SetInitialValues(instance);
    model.variables.Update(instance);
    EXPECT_EQ(instance.values[0], 0.0);
    EXPECT_EQ(instance.values[1], 4.0);
}

TEST_F(UserVariables, WithNoCurrentInstanceReadingsGiveZeroAndUpdatesChangeNothing) {
    LoadedModel model(WriteFile("none.3dm", "[UserVariables]\nX\n[X]\nValue=X+1\n"));
    MathLine line("X+0.5");
    CurrentModelInstance = nullptr;
    EXPECT_EQ(line.Evaluate(), 0.5);
    EXPECT_EQ(line.EvaluateByNodes(), 0.5);
    model.variables.Find("X")->Update();
    EXPECT_EQ(model.variables.Find("X")->Value(), 0.0);
    // X + 1 would have stored 1 here if the update had reached the fixture's instance.
    EXPECT_EQ(instance.values[0], 0.0);
}

// "Spare" pushes the first model's Gear to slot 1, while the second model's Gear has slot 0. An
// expression bound to the wrong variable would therefore read the wrong slot and not pass by
// chance.
TEST_F(UserVariables, AVariableOfALaterModelTakesTheNameOnlyForLaterExpressions) {
    LoadedModel first(WriteFile("first.3dm", "[UserVariables]\nSpare\nGear\n[Gear]\nInitialValue=1\n"));
    MathLine early("Gear");
    LoadedModel second(WriteFile("second.3dm", "[UserVariables]\nGear\n[Gear]\nInitialValue=2\n"));
    MathLine late("Gear");
    TestInstance a, b;
    first.variables.SetInitialValues(a);
    second.variables.SetInitialValues(b);
    CurrentModelInstance = &a;
    EXPECT_EQ(early.Evaluate(), 1.0);  // slot 1 of the first model's instance
    CurrentModelInstance = &b;
    EXPECT_EQ(late.Evaluate(), 2.0);  // slot 0 of the second's
    // The table itself now gives the later model's variable; only the expression built earlier
    // keeps the first.
    EXPECT_EQ(SystemCalcTable.Lookup("Gear"), second.variables.Find("Gear"));
}

}  // namespace
