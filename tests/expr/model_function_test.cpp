// Model functions: equations with parameters, tables with their search start and
// DefaultValue, the fallback on falling X values, short tables, and refused counts.

#include "model_file_fixture.h"

#include "expr/model_function_list.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using ModelFunctions = ModelFileTest;

constexpr const char* kTitle = "Model Function Definition Error";

// Lower spells its type "table", which does not make it a table: its Value is used in spite of
// NumberOfPoints, so Lower(1) gives 1+100=101. NoArgs has X keys without Y keys, and Shifted takes
// its DefaultValue from its second argument, so what it gives outside the table changes with each
// call.
const char* const kFunctionsFile =
    "[Functions]\nFive\nThree\nFour\nTwo\nOne\nLower\nMul\nAfterMul\nNoArgs\nShifted\n"
    "[Five]\nType=Table\nDefaultValue=-1\nNumberOfPoints=5\n"
    "X01=0\nY01=0\nX02=10\nY02=5\nX03=20\nY03=10\nX04=30\nY04=15\nX05=40\nY05=20\n"
    "[Three]\nType=Table\nDefaultValue=-2\nNumberOfPoints=3\nX01=0\nY01=0\nX02=1\nY02=1\nX03=2\nY03=4\n"
    "[Four]\nType=Table\nDefaultValue=-4\nNumberOfPoints=4\nX01=0\nY01=0\nX02=1\nY02=10\nX03=2\nY03=20\nX04=3\nY04=30\n"
    "[Two]\nType=Table\nDefaultValue=-3\nNumberOfPoints=2\nX01=0\nY01=0\nX02=2\nY02=4\n"
    "[One]\nType=Table\nDefaultValue=-5\nNumberOfPoints=1\nX01=1\nY01=1\n"
    "[Lower]\nType=table\nValue=$1+100\nNumberOfPoints=5\n"
    "[Mul]\nNumberOfParameters=2\nValue=$1*$2\n"
    "[AfterMul]\nNumberOfParameters=1\nValue=Mul($1,$1)+Five(15)\n"
    "[NoArgs]\nType=Table\nNumberOfParameters=0\nDefaultValue=8\nNumberOfPoints=3\nX01=0\nX02=1\nX03=2\n"
    "[Shifted]\nType=Table\nNumberOfParameters=2\nDefaultValue=$2\nNumberOfPoints=3\n"
    "X01=0\nY01=0\nX02=1\nY02=2*2\nX03=2\nY03=8\n";

struct CallCase {
    const char* text;
    double expected;
};

// Between two points the result is interpolated: 15 lies halfway between X02=10 and X03=20, so
// Five(15) is halfway between 5 and 10, which is 7.5. The first X itself already counts as
// outside, hence Five(0) is -1, while Five(40) still reaches the last Y. Nested calls must not
// disturb each other's arguments: AfterMul(3) is 3*3 plus Five(15), 9+7.5=16.5.
const CallCase kCalls[] = {
    {"Five(15)", 7.5},   {"Five(40)", 20},     {"Five(0)", -1},       {"Five(45)", -1},      {"Five(10)", 5},
    {"Five(-3)", -1},    {"Five(39)", 19.5},   {"Five(0.5)", 0.25},
    // Three or four points start at the last point: its X gives DefaultValue.
    {"Three(2)", -2},    {"Three(1.5)", 2.5},  {"Three(0.5)", 0.5},   {"Three(1)", 1},
    {"Four(3)", -4},     {"Four(2.5)", 25},    {"Four(0.5)", 5},
    // One and two points: never past the last point.
    {"Two(1)", 2},       {"Two(2)", -3},       {"Two(0)", -3},        {"Two(3)", -3},
    {"One(1)", -5},      {"One(0)", -5},       {"One(2)", -5},
    {"Lower(1)", 101},
    {"Mul(3,4)", 12},    {"Mul(3,4)+1", 13},   {"Mul(2, Mul(3,4))", 36},  {"2*Mul(1+1,3)", 12},
    {"AfterMul(3)", 16.5},
    {"NoArgs()", 8},     {"Shifted(0.5, 9)", 2}, {"Shifted(5, 9)", 9},
};

TEST_F(ModelFunctions, CallsGiveTheTableAndEquationValues) {
    ModelFunctionList functions;
    functions.Load(WriteFile("functions.3dm", kFunctionsFile));
    const auto boxes = messages.Messages();
    ASSERT_EQ(boxes.size(), 2u);  // the two short tables
    EXPECT_EQ(boxes[0].text, "Table Two in File " + folder.File("functions.3dm") + " - No. of values < 3");
    EXPECT_EQ(boxes[0].title, kTitle);
    EXPECT_EQ(boxes[1].text, "Table One in File " + folder.File("functions.3dm") + " - No. of values < 3");

    // Each text is evaluated in both ways the expression class offers, and the two must agree to
    // the same expected value.
    for (const CallCase& c : kCalls) {
        MathLine line(c.text);
        EXPECT_DOUBLE_EQ(line.Evaluate(), c.expected) << c.text;
        EXPECT_DOUBLE_EQ(line.EvaluateByNodes(), c.expected) << c.text << " (node walk)";
    }
    // Still the two messages from loading: arguments outside a table give DefaultValue silently.
    EXPECT_EQ(messages.Count(), 2u);
}

TEST_F(ModelFunctions, SearchStartIsTheMiddlePointAndNeverPastTheLast) {
    std::string text = "[Functions]\n";
    const int counts[] = {1, 2, 3, 4, 5, 6, 7, 120};
    for (int n : counts) text += "T" + std::to_string(n) + "\n";
    for (int n : counts) {
        text += "[T" + std::to_string(n) + "]\nType=Table\nNumberOfPoints=" + std::to_string(n) + "\n";
        for (int i = 1; i <= n; ++i) {
            // Point numbers are padded to two digits only, so the keys run X01, X10, X100.
            std::string key = (i < 10 ? "0" : "") + std::to_string(i);
            text += "X" + key + "=" + std::to_string(i) + "\nY" + key + "=" + std::to_string(i * 3) + "\n";
        }
    }
    ModelFunctionList functions;
    functions.Load(WriteFile("starts.3dm", text));
    // The expected index is the smaller of n/2+1 and n-1, with n/2 rounded down. For 4 points both
    // are 3, the last point; for 5 points it is 3 and the last point is 4; for 120 points it is
    // 61. The limit n-1 keeps the start inside tables of one or two points.
    const int expectedStart[] = {0, 1, 2, 3, 3, 4, 4, 61};
    for (size_t i = 0; i < std::size(counts); ++i) {
        const auto& f = functions.Functions()[i];
        EXPECT_EQ(f->NumberOfPoints(), counts[i]);
        EXPECT_EQ(f->SearchStart(), expectedStart[i]) << counts[i] << " points";
    }
    // 120 points: keys X100 and above are read as well.
    EXPECT_DOUBLE_EQ(Eval("T120(110.5)"), 331.5);
}

TEST_F(ModelFunctions, FallingXValuesFallBackToValueWithOneMessagePerRun) {
    const std::string path = WriteFile("falling.3dm",
                                       "[Functions]\nFlat\nDrop\n"
                                       "[Flat]\nType=Table\nNumberOfPoints=6\nValue=$1*10\n"
                                       "X01=0\nX02=1\nX03=2\nX04=3\nX05=3\nY05=Probe\nX06=9\n"
                                       "[Drop]\nType=Table\nNumberOfPoints=3\nValue=7\nX01=5\nX02=4\nX03=6\n");
    // Y05 of Flat names Probe, so the value has to be registered before the file is loaded. It
    // also counts its reads, which shows later when the table's values were computed.
    auto probe = std::make_shared<ScriptedValue>("Probe", std::vector<double>{42.0});
    SystemCalcTable.Register(probe);
    ModelFunctionList functions;
    functions.Load(path);
    // Both tables have X values that do not rise (3 then 3 in Flat, 5 then 4 in Drop), yet only
    // Flat is reported: its message clears TableMessagePending, and Drop then falls back in
    // silence.
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Table Flat in File " + path + " - Improper X value(s)");
    EXPECT_EQ(messages.Messages()[0].title, kTitle);
    EXPECT_EQ(TableMessagePending, 0);

    const Function& flat = *functions.Functions()[0];
    EXPECT_EQ(flat.NumberOfPoints(), 0);
    ASSERT_EQ(flat.Y().size(), 5u);  // the failing point's Y is still computed
    EXPECT_EQ(flat.Y()[4], 42.0);
    EXPECT_EQ(probe->Reads(), 1u);
    // With the points discarded the call uses Value, $1*10, and not an entry of the table.
    EXPECT_EQ(Eval("Flat(3)"), 30.0);
    EXPECT_EQ(Eval("Drop(5.5)"), 7.0);
    EXPECT_EQ(probe->Reads(), 1u);  // table values are computed once, at loading

    // Loading the same model again gives the same functions, without a message.
    ModelFunctionList again;
    // TableMessagePending is still 0 from the first load, so the count stays at one. Only the
    // fixture's SetUp sets it to 1 again.
    again.Load(path);
    EXPECT_EQ(messages.Count(), 1u);
    EXPECT_EQ(Eval("Flat(3)"), 30.0);
}

TEST_F(ModelFunctions, AFunctionFindsTheFunctionsBeforeItButNotItselfOrLaterOnes) {
    ModelFunctionList functions;
    functions.Load(WriteFile("scope.3dm",
                             "[Functions]\nFirst\nSecond\n"
                             "[First]\nValue=Second+First+1\n[Second]\nValue=First($1)*2\n"));
    // Both messages come from First's equation, which is read while neither name is registered.
    // Second's equation adds none, because First is known by then.
    const auto boxes = messages.Messages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), "Token 'Second' Undefined or Illegal");
    EXPECT_EQ(boxes[1].text.substr(0, boxes[1].text.find('\n')), "Token 'First' Undefined or Illegal");
    EXPECT_NE(boxes[1].text.find("scope.3dm, line 5 ([First] Value)"), std::string::npos) << boxes[1].text;
    // The refused names count as 0, so First gives 0+0+1=1 for any argument, and Second gives
    // 1*2=2.
    EXPECT_EQ(Eval("First(5)"), 1.0);
    EXPECT_EQ(Eval("Second(5)"), 2.0);
    // The file gives no NumberOfParameters for Second, and one parameter is registered all the
    // same, under "$1" followed by the function's name.
    EXPECT_NE(SystemCalcTable.Lookup("$1Second"), nullptr);
    // The argument of the last call stays in the parameter's node after the call has returned.
    EXPECT_EQ(functions.Find("Second")->Parameter(1)->value, 5.0);
}

struct BadCountCase {
    const char* keys;        // the function's section body
    const char* countText;   // as named in the message
    bool pointsCount;        // NumberOfPoints (else NumberOfParameters)
};

// The message repeats the count as the file spells it, so the text is kept here beside the keys.
// The rows cover counts that are too large, negative, not a number or empty, and one of twenty
// digits that does not fit into a 64-bit integer.
const BadCountCase kBadCounts[] = {
    {"Type=Table\nNumberOfPoints=1000000000\n", "1000000000", true},
    {"Type=Table\nNumberOfPoints=-1\n", "-1", true},
    {"Type=Table\nNumberOfPoints=ten\n", "ten", true},
    {"Type=Table\nNumberOfPoints=\n", "", true},
    {"Type=Table\nNumberOfPoints=10001\n", "10001", true},
    {"Type=Table\nNumberOfPoints=99999999999999999999\n", "99999999999999999999", true},
    {"NumberOfParameters=1000000\nValue=$1\n", "1000000", false},
    {"NumberOfParameters=-3\nValue=5\n", "-3", false},
    {"Type=Table\nNumberOfParameters=x\nNumberOfPoints=3\n", "x", false},
};

TEST_F(ModelFunctions, RefusedCountsGiveOneMessageAndTheDefaultValue) {
    for (const BadCountCase& c : kBadCounts) {
        // Cleared for each row, so that the check for exactly one message does not count those of
        // earlier rows.
        messages.Clear();
        const std::string path = WriteFile("bad.3dm", std::string("[Functions]\nBad\n[Bad]\nDefaultValue=6.5\n") + c.keys);
        ModelFunctionList functions;
        functions.Load(path);
        const auto boxes = messages.Messages();
        ASSERT_EQ(boxes.size(), 1u) << c.keys;
        const std::string expected = c.pointsCount
            ? "Table Bad in File " + path + " - Improper No. of values: " + c.countText
            : "Function Bad in File " + path + " - Improper No. of parameters: " + c.countText;
        EXPECT_EQ(boxes[0].text, expected);
        EXPECT_EQ(boxes[0].title, kTitle);
        const Function& bad = *functions.Functions()[0];
        // A refused count leaves the function registered but not valid, with no points stored.
        // Calls then give DefaultValue, so Bad(3)+1 is 6.5+1=7.5.
        EXPECT_FALSE(bad.IsValid());
        EXPECT_EQ(bad.NumberOfPoints(), 0);
        EXPECT_TRUE(bad.X().empty());
        // A call still reads one argument, so the rest of the expression stays intact.
        EXPECT_EQ(Eval("Bad(3)+1"), 7.5) << c.keys;
        EXPECT_EQ(MathLine("Bad(3)+1").EvaluateByNodes(), 7.5);
    }
}

TEST_F(ModelFunctions, HostileTableValuesAndLongNamesAreHandled) {
    const std::string longName(200, 'L');
    // The number 1e999 is too large for a double and becomes infinity, and nan compares as false
    // with any number. Neither can stand below X02=1, so NanX and HugeX fall back to Value. In
    // LastHuge the infinite X comes last, the order still rises, and the table is kept.
    const std::string path = WriteFile(
        "hostile.3dm", "[Functions]\nNanX\nHugeX\nLastHuge\n" + longName + "\nWide\n"
                       "[NanX]\nType=Table\nNumberOfPoints=3\nValue=-9\nX01=nan\nX02=1\nX03=2\n"
                       "[HugeX]\nType=Table\nNumberOfPoints=3\nValue=-8\nX01=1e999\nX02=1\nX03=2\n"
                       "[LastHuge]\nType=Table\nNumberOfPoints=3\nDefaultValue=-7\nX01=0\nY01=0\nX02=1\nY02=1\nX03=1e999\nY03=2\n"
                       "[" + longName + "]\nNumberOfParameters=2\nValue=$2-$1\n"
                       "[Wide]\nNumberOfParameters=10000\nValue=$1+$10000\n");
    ModelFunctionList functions;
    functions.Load(path);
    // One "Improper X value(s)" for the whole run. Wide's parameters fill the symbol table:
    // one message for the first refused name, then Wide's own expression and name fail.
    const auto boxes = messages.Messages();
    // HugeX adds no message of its own, as NanX has already used up the one for improper X values.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "Table NanX in File " + path + " - Improper X value(s)");
    EXPECT_THAT(boxes[1].text, ::testing::MatchesRegex("Too many names: '\\$[0-9]+Wide' is not registered"));
    EXPECT_EQ(boxes[2].text.substr(0, boxes[2].text.find('\n')), "Token '$10000Wide' Undefined or Illegal");
    EXPECT_EQ(boxes[3].text, "Too many names: 'Wide' is not registered");
    EXPECT_EQ(Eval("NanX(1)"), -9.0);
    EXPECT_EQ(Eval("HugeX(1)"), -8.0);
    EXPECT_EQ(functions.Functions()[1]->NumberOfPoints(), 0);
    EXPECT_EQ(Eval("LastHuge(0.5)"), 0.5);
    EXPECT_DOUBLE_EQ(Eval("LastHuge(5)"), 1.0);  // towards an infinite X the table stays at Y02
    // Below the first X the answer is DefaultValue, as in a table with finite values.
    EXPECT_EQ(Eval("LastHuge(-1)"), -7.0);
    EXPECT_EQ(Eval(longName + "(2, 9)"), 7.0);
    // The parameter's name is "$2" plus the 200 letters of the function's name, 202 characters,
    // and none are cut off.
    EXPECT_EQ(SystemCalcTable.Lookup("$2" + longName)->Name().size(), 202u);

    // Find goes through the list's own functions, so it returns Wide although the symbol table
    // refused the name.
    const Function& wide = *functions.Find("Wide");
    EXPECT_EQ(wide.NumberOfParameters(), 10000);
    EXPECT_TRUE(wide.IsValid());
    // The table stops exactly at its capacity; the names refused after that are not counted.
    EXPECT_EQ(SystemCalcTable.Count(), SysObjectCalcTable::kCapacity);
}

TEST_F(ModelFunctions, ShortTablesWarnEveryTimeAndATableWithNoPointsGivesDefaultValue) {
    const std::string path = WriteFile("short.3dm",
                                       "[Functions]\nEmpty\n[Empty]\nType=Table\nDefaultValue=3.25\nValue=99\n");
    // The section has no NumberOfPoints, which makes a table of zero points. It answers with
    // DefaultValue 3.25 and not with Value 99, unlike a table whose X values fall. This message
    // does not depend on TableMessagePending, so two loads give two.
    for (int load = 0; load < 2; ++load) {
        ModelFunctionList functions;
        functions.Load(path);
        EXPECT_EQ(Eval("Empty(1)"), 3.25);
    }
    ASSERT_EQ(messages.Count(), 2u);
    EXPECT_EQ(messages.Messages()[1].text, "Table Empty in File " + path + " - No. of values < 3");
}

}  // namespace
