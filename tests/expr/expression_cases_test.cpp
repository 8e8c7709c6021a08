// The worked examples of the expression language, one row each: the text, its value, the
// "Syntax Error" boxes its building shows and the instances one evaluation spawns. Every
// row is built twice and evaluated through the flat form and through the node walk; both
// must give the same bits.

#include "expression_fixture.h"

#include "expr/math_line.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ExpressionCase {
    const char* text;
    double expected;  // NaN: the value must be NaN
    int messages = 0;
    int spawns = 0;
    const char* context = "";
};

#define SPAWN_ARGS "3, 0,0,0, 0,0,0, 0,0,0, 0,0,0"

const ExpressionCase kCases[] = {
    // Text and tokens.
    {"0.5*_Elevator", 0.125},
    {"if(_SpeedX>10,1,0)", 1.0},
    {"$1*2", 10.0},
    {"2x", 0.0, 1},        // 2, then the unknown x (0.0) replaces it
    {"1.5e-3", 0.0015},
    {"2E", 2.0},
    {"3exx", 0.0, 1},      // 3e (3.0), then the unknown xx
    {"3exx+1", 1.0, 1},
    {"1e5e5", 0.0, 1},     // 1e5, then the unknown e5
    {"1e5e5+7", 7.0, 1},
    {"1 0", 0.0},
    {"1;2", 2.0},
    {"", 0.0},
    {"$1", 11.0, 0, 0, "Lift"},  // bound as $1Lift
    {"$1", 5.0},
    {"x$", 0.0, 2},
    {"1.2.3", 1.2},
    {".", 0.0},
    // Evaluation and operators.
    {"1+2*3", 9.0},
    {"2*3+1", 7.0},
    {"1-2-3", -4.0},
    {"2^3^2", 64.0},
    {"-2^2", 4.0},
    {"2*-3", -6.0},
    {"2^-1", 0.5},
    {"5!0", 1.0},
    {"1+!0", 2.0},
    {"2*(1+2)", 6.0},
    {"(1+2)*3", 9.0},
    {"((1+2))", 3.0},
    {"2 3", 3.0},
    {"3>2=1", 1.0},
    {"max(1,2)-3", -1.0},
    {"min(1,2)*3", 3.0},
    {"1,2", 2.0},
    {"(1,2)", 2.0},
    {"0<=0", 1.0},
    {"0<=5", 0.0},
    {"2>=1", 1.0},
    {"1/0", kInf},
    {"0/0", kNaN},
    {"(0-8)^0.5", kNaN},
    {"(1+2", 3.0},
    {"1+2)", 3.0},
    {"(1+)", 1.0},
    {"(", 0.0},
    {")", 0.0},
    {")5", 5.0},
    {"(2*(3+1))-1", 7.0},
    {"(max(1,2))*3", 6.0},
    {"max(1,2)*3", 6.0},
    {"3*(1,2)", 2.0},
    {"0.1+0.2=0.3", 0.0},
    {"7#7", 0.0},
    {"7#8", 1.0},
    {"2<3", 1.0},
    {"3<2", 0.0},
    // Past the end of the node list: the missing operand or argument is 0.0.
    {"1+", 1.0},
    {"2*", 0.0},
    {"5-", 5.0},
    {"cos", 1.0},
    {"max(1", 1.0},
    {"dist3d(3,4", 5.0},
    // NaN in comparisons: unordered counts as both "less" and "equal".
    {"0/0=1", 1.0},
    {"0/0<1", 1.0},
    {"1<(0/0)", 1.0},
    {"1<0/0", kNaN},  // (1<0)/0
    {"0/0>1", 0.0},
    {"0/0#1", 0.0},
    {"!(0/0)", 1.0},
    // Symbol table.
    {"2", 2.0},
    {"2.0", 2.0},
    {"&", 0.0, 1},
    {"1|2", 2.0, 1},      // 1, the unknown | (0.0), then 2
    {"Sin(30)", 30.0, 1}, // Sin is unknown (0.0), then the bracket group 30
    {"SIN(30)", 30.0, 1},
    {"0.0", 0.0},
    {"nosuch+nosuch", 0.0, 2},
    // Built-in functions.
    {"sin(30)", 0.4999999964874112},
    {"cos(60)", 0.5000000070251776},
    {"tan(45)", 0.9999999878320356},
    {"int(100)", 1.0},
    {"int(-100)", -1.0},
    {"int(57)", 0.0},
    {"atan(57.29578)", 0.7853981637734232},
    {"ln(57.29578)", 7.519498354484106e-10},
    {"acos(0)", 1.5707963267948966},
    {"max(1,2)+3", 5.0},
    {"2*min(4,3)", 6.0},
    {"abs(-3)", 3.0},
    {"-abs(3)", -3.0},
    {"sin 30 + 1", 1.0},
    {"max(2)", 2.0},
    {"max(1,2,3)", 3.0},
    {"if(1, 5, 7)", 5.0},
    {"if(0, 5, 7)", 7.0},
    {"max(0/0, 2)", 2.0},
    {"min(0/0, 2)", kNaN},
    {"if(0/0, 5, 7)", 7.0},
    {"max(2,2)", 2.0},
    {"min(3,3)", 3.0},
    {"int(2147483648/0.01745329238474369)", -2147483648.0},
    {"int(3000000000/0.01745329238474369)", -1294967296.0},
    {"int(1e30)", 0.0},
    {"int(0/0)", 0.0},
    {"int(1/0)", 0.0},
    {"exp(0)", 1.0},
    {"sqrt(16)", 4.0},
    {"sqrt(0-1)", kNaN},
    {"dist(3,4)", 5.0},
    {"dist3d(2,3,6)", 7.0},
    {"log(1000/0.01745329238474369)", 3.0},
    {"ln(0)", -kInf},
    {"spawn(" SPAWN_ARGS ")", 1.0, 0, 1},
    {"if(0, spawn(" SPAWN_ARGS "), 0)", 0.0, 0, 0},
    {"if(1, spawn(" SPAWN_ARGS "), 0)", 1.0, 0, 1},
    {"if(0, if(1, 0, 0) + spawn(" SPAWN_ARGS "), 0)", 0.0, 0, 0},  // an inner "if" keeps the suppression
    {"if(0/0, spawn(" SPAWN_ARGS "), 0)", 0.0, 0, 0},
    {"if(0/0, 0, spawn(" SPAWN_ARGS "))", 1.0, 0, 1},
    {"spawn(4, 0,0,0, 0,0,0, 0,0,0, 0,0,0)", 1.0, 0, 0},     // empty slot
    {"spawn(1024, 0,0,0, 0,0,0, 0,0,0, 0,0,0)", 1.0, 0, 0},  // outside the slot table
    {"spawn(0-1, 0,0,0, 0,0,0, 0,0,0, 0,0,0)", 1.0, 0, 0},
    {"spawn(3.9, 0,0,0, 0,0,0, 0,0,0, 0,0,0)", 1.0, 0, 1},   // slot truncated toward zero
    {"2*spawn(" SPAWN_ARGS ")+spawn(" SPAWN_ARGS ")", 3.0, 0, 2},
    {"spawn", 1.0, 0, 0},  // slot 0 is empty
    // Model, local and system values.
    {"_SpeedX", 12.0},
    {"_SpeedX*2", 24.0},
    {"_Tick", 0.125},
    {"_Distance", 30.0},
    {"_AngleOfAttack+1", 5.5},
    {"_speedx", 0.0, 1},
    // System objects.
    {"_Tick*0", 0.0},
};

class ExpressionCases : public ExpressionTest {
protected:
    void SetUp() override {
        ExpressionTest::SetUp();
        SystemCalcTable.Register(std::make_shared<ScriptedValue>("$1Lift", std::vector<double>{11.0}));
        SystemCalcTable.Register(std::make_shared<ScriptedValue>("$1", std::vector<double>{5.0}));
        SystemCalcTable.Register(std::make_shared<ScriptedValue>("_Elevator", std::vector<double>{0.25}));
        PublishedModelVariables.SpeedX = 12.0;
        FrameDeltaSeconds = 0.125;
        CameraDistance = 30.0;
        AngleOfAttack = 4.5;
        scene.occupied = {3};
    }

    // Builds the text, checks the boxes, evaluates once and checks the spawns.
    double BuildAndEvaluate(const ExpressionCase& row, bool flat) {
        messages.Clear();
        scene.spawned.clear();
        MathLine line(row.text, row.context);
        EXPECT_EQ(messages.Count(), static_cast<size_t>(row.messages)) << row.text;
        for (const auto& message : messages.Messages()) EXPECT_EQ(message.title, "Syntax Error");
        const double value = flat ? line.Evaluate() : line.EvaluateByNodes();
        EXPECT_EQ(scene.spawned.size(), static_cast<size_t>(row.spawns)) << row.text << (flat ? " (flat)" : "");
        return value;
    }
};

TEST_F(ExpressionCases, EveryWorkedExampleGivesItsValue) {
    for (const ExpressionCase& row : kCases) {
        SCOPED_TRACE(std::string("text: \"") + row.text + "\"");
        const double walked = BuildAndEvaluate(row, false);
        const double flat = BuildAndEvaluate(row, true);
        if (std::isnan(row.expected)) {
            EXPECT_TRUE(std::isnan(walked)) << walked;
        } else {
            EXPECT_DOUBLE_EQ(walked, row.expected);
            if (row.expected == std::floor(row.expected) || std::isinf(row.expected)) {
                EXPECT_EQ(walked, row.expected);
            }
        }
        EXPECT_TRUE(SameResult(walked, flat)) << walked << " vs " << flat;
        EXPECT_EQ(IfBranchSuppressed, 0);
    }
}

TEST_F(ExpressionCases, UnknownTokenMessageNamesTheTokenAsBound) {
    MathLine line("Sin(30)+$2", "Lift");
    auto boxes = messages.Messages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Token 'Sin' Undefined or Illegal");
    EXPECT_EQ(boxes[1].text, "Token '$2Lift' Undefined or Illegal");
    EXPECT_EQ(boxes[1].title, "Syntax Error");
}

}  // namespace
