// The flat form against the node walk: the same bits and the same live reads, calls,
// random draws, spawns and suppression flags, in the same order.

#include "expression_fixture.h"

#include "expr/math_line.h"

#include <random>

namespace {

// Each text runs once per form from the same starting state, so a difference points to the form
// used. Besides the values, the read log, the spawn count and the generator's position are
// compared, which catches a skipped or repeated step that happens not to change the value.
class FlatForm : public ExpressionTest {
protected:
    void SetUp() override {
        ExpressionTest::SetUp();
        scene.occupied = {1};
        RegisterFreshNodes();
    }

    // The logging nodes carry state from read to read, so each run needs new ones. Names bind when
    // a line is built, so this has to come before the MathLine is made.
    void RegisterFreshNodes() {
        SystemCalcTable.Register(std::make_shared<Logged>("a", &log, 0.5));
        SystemCalcTable.Register(std::make_shared<Logged>("b", &log, -2.0));
        SystemCalcTable.Register(std::make_shared<LoggingCall>("f", 2, &log));
        SystemCalcTable.Register(std::make_shared<LoggingCall>("g", 0, &log));
        SystemCalcTable.Register(std::make_shared<LoggingCall>("h", 1, &log));
    }

    // A value node that changes with every read, logs the read with the suppression flag
    // and moves a published value (so a published value read before it must keep the old).
    class Logged final : public ObjCalcValueNode {
    public:
        Logged(std::string name, std::vector<std::string>* log, double step)
            : ObjCalcValueNode(std::move(name)), log_(log), step_(step) {}
        // Counting from 1.0, "a" (step 0.5) gives 1.5, then 2.0, and "b" (step -2.0) gives -1.0,
        // then -3.0. A "!" after the name in the log marks a read made while the suppression flag
        // was set.
        double Value() override {
            log_->push_back(Name() + (IfBranchSuppressed ? "!" : ""));
            PublishedModelVariables.SpeedX += step_;
            value_ += step_;
            return value_;
        }

    private:
        std::vector<std::string>* log_;
        double step_;
        double value_ = 1.0;
    };

    struct Outcome {
        double values[2];
        std::vector<std::string> log;
        size_t spawns;
        int32_t nextDraw;
    };

    Outcome Run(const std::string& text, bool flat) {
        RegisterFreshNodes();
        log.clear();
        scene.spawned.clear();
        PublishedModelVariables.SpeedX = 3.0;
        AngleOfAttack = -1.5;
        SeedExpressionRandom(5);
        MathLine line(text);
        Outcome outcome;
        // The second evaluation goes on from the node values, SpeedX and generator state that the
        // first one left, so state kept wrongly inside the line shows up in values[1].
        for (double& value : outcome.values) value = flat ? line.Evaluate() : line.EvaluateByNodes();
        outcome.log = log;
        outcome.spawns = scene.spawned.size();
        // One draw after the run tells whether both forms took equally many random numbers, even
        // where a drawn value was discarded.
        outcome.nextDraw = NextExpressionRandom();
        return outcome;
    }

    void ExpectSame(const std::string& text) {
        const Outcome walked = Run(text, false);
        const Outcome flat = Run(text, true);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(SameResult(walked.values[i], flat.values[i]))
                << text << ": " << walked.values[i] << " vs " << flat.values[i];
        EXPECT_EQ(walked.log, flat.log) << text;
        EXPECT_EQ(walked.spawns, flat.spawns) << text;
        EXPECT_EQ(walked.nextDraw, flat.nextDraw) << text;
        // Run does not reset this flag, so one left set would also mark the reads of the following
        // texts.
        EXPECT_EQ(IfBranchSuppressed, 0) << text;
    }

    std::vector<std::string> log;
};

// ExpectSame alone could pass if Evaluate fell back to the node walk, so this test asks for the
// flat form itself. The unclosed bracket and the missing operand must have one too.
TEST_F(FlatForm, ExpressionsOfEveryNodeKindHaveOne) {
    for (const char* text : {"_SpeedX*2", "a+b", "f(1,2)+g()+h(a)", "if(a,rnd(1),spawn(1,0,0,0,0,0,0,0,0,0,0,0,0))",
                             "sin(_Tick)", "(a", "a+"}) {
        MathLine line(text);
        EXPECT_TRUE(line.HasFlatForm()) << text;
    }
}

TEST_F(FlatForm, PublishedValuesAreReadWhereTheWalkReadsThem) {
    // "a" moves _SpeedX by 0.5 on each read: _SpeedX before it is the old value.
    for (const char* text : {"_SpeedX+a", "_SpeedX+a+_SpeedX", "max(_SpeedX, a)", "if(_SpeedX>3, a, _SpeedX)",
                             "_SpeedX*(a,_SpeedX)", "dist3d(_SpeedX, f(a, _SpeedX), _SpeedX)",
                             "spawn(1, _SpeedX,a,_SpeedX, 0,0,0, 0,0,0, 0,0,0)+_SpeedX"}) {
        ExpectSame(text);
    }
    // The loop above has advanced "a", so new nodes are needed for its first read to give 1.5.
    // Reading SpeedX first gives 3.0 + 1.5 = 4.5; reading it after "a" would give 3.5 + 1.5 = 5.0.
    RegisterFreshNodes();
    MathLine line("_SpeedX+a");
    PublishedModelVariables.SpeedX = 3.0;
    EXPECT_EQ(line.Evaluate(), 3.0 + 1.5);
}

TEST_F(FlatForm, ValueNodesFunctionsAndDrawsRunInWalkOrder) {
    // f weights its arguments by 1 and 2, so order shows in the value: on first reads f(a, b) is
    // 1.5 + 2 * -1.0 = -0.5, while f(b, a) is -1.0 + 2 * 1.5 = 2.0. f(1) and f(1,2,3) pass fewer
    // and more arguments than the two it takes.
    for (const char* text : {"a+b*a", "f(a, b)+f(b, a)", "h(h(a))", "f(1)", "f(1,2,3)", "g+a", "if(a>1, b, a)",
                             "if(0, if(1, a, b) + a, b)", "if(f(a,b), h(rnd(a)), rnd(b))", "rnd(a)+rnd(b)",
                             "if(0, spawn(1,0,0,0,0,0,0,0,0,0,0,0,0), a)", "(a,b),(b,a)", "!a#b=a<b>a^b",
                             "int(a*1e12)+abs(b)-sqrt(a)/ln(a)*log(b)^exp(a)", "acos(a)+asin(b)+atan(a)+cos(a)+tan(b)"}) {
        ExpectSame(text);
    }
}

// Random token strings over every kind of node, well formed or not.
TEST_F(FlatForm, RandomExpressionsMatchTheNodeWalk) {
    const std::vector<std::string> atoms = {"0", "1", "2.5", "0.1", "1e308", ".", "7", "a", "b", "_SpeedX",
                                            "_AngleOfAttack", "g"};
    const std::vector<std::string> operators = {"+", "-", "*", "/", "^", "=", "#", ">", "<", "!"};
    const std::vector<std::string> functions = {"abs", "acos", "asin", "atan", "cos", "dist", "dist3d", "exp", "if",
                                                "int", "ln", "log", "max", "min", "rnd", "sin", "sqrt", "tan",
                                                "spawn", "f", "h"};
    // The fixed seed repeats the same texts from run to run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    // A std::function, because the lambda has to call itself through the captured variable. Below
    // depth 3 terms are atoms only, which bounds the nesting.
    std::function<std::string(int)> expression = [&](int depth) {
        std::string text;
        const int terms = 1 + static_cast<int>(random() % 4);
        for (int t = 0; t < terms; ++t) {
            // Of ten choices, 0 to 4 give an atom, 5 and 6 a bracket group and 7 to 9 a function
            // call. Choice 9 also puts an operator before the first term, which yields texts such
            // as "-abs(1)".
            const unsigned choice = random() % 10;
            if (t > 0 || choice == 9) text += pick(operators);
            if (choice < 5 || depth > 3) {
                text += pick(atoms);
            } else if (choice < 7) {
                text += "(" + expression(depth + 1) + ")";
            } else {
                const std::string name = pick(functions);
                // spawn gets its full 13 arguments, a slot and four vectors of three. The others
                // get one to three whatever they take, so short and overlong argument lists are
                // covered.
                const int arguments = name == "spawn" ? 13 : 1 + static_cast<int>(random() % 3);
                text += name + "(";
                for (int i = 0; i < arguments; ++i) text += (i ? "," : "") + expression(depth + 1);
                text += ")";
            }
        }
        return text;
    };
    const std::vector<std::string> loose = {"(", ")", ",", "+", "if", "f", "a", "1", "max", "spawn", "!"};
    for (int i = 0; i < 3000; ++i) {
        std::string text = expression(0);
        if (i % 3 == 0) {  // damage it: drop or insert tokens
            // The position may equal the size, which inserts at the end. The erase then removes up
            // to two characters, not whole tokens, so it can also cut a name and leave an unknown
            // one.
            const size_t at = random() % (text.size() + 1);
            text.insert(at, pick(loose));
            text.erase(random() % text.size(), random() % 3);
        }
        ExpectSame(text);
        // Stops at the first text that differs, as thousands of further reports would bury it.
        if (HasFailure()) break;
    }
}

TEST_F(FlatForm, AnIfPutsBackTheFlagItFoundWhateverItsConditionDid) {
    // A value node that leaves the suppression flag set: "if" still ends with the flag it
    // found, in both forms, even when nothing in its branches can see the flag.
    struct SetsFlag final : ObjCalcValueNode {
        SetsFlag() : ObjCalcValueNode("setflag") {}
        double Value() override {
            IfBranchSuppressed = 1;
            return 1.0;
        }
    };
    // Run does not register this node again, which is fine because it keeps no state. In the
    // second text "a" is read after the "if", so a flag not put back would show as "a!" in the
    // log.
    SystemCalcTable.Register(std::make_shared<SetsFlag>());
    for (const char* text : {"if(setflag, 1, 2)", "if(setflag>0, _SpeedX, 2)+a", "if(1, if(setflag, 3, 4), a)"})
        ExpectSame(text);
}

TEST_F(FlatForm, AnExpressionReenteredDuringItsEvaluationIsWalked) {
    struct Reentrant final : ObjCalcValueNode {
        Reentrant() : ObjCalcValueNode("again") {}
        // The first three reads evaluate the same line again and the fourth returns 0.0. From the
        // inside out the line gives 0, then 2 * 1 = 2, 2 * 3 = 6 and 2 * 7 = 14.
        double Value() override { return line && depth++ < 3 ? line->Evaluate() + 1.0 : 0.0; }
        MathLine* line = nullptr;
        int depth = 0;
    };
    auto node = std::make_shared<Reentrant>();
    SystemCalcTable.Register(node);
    MathLine line("2*again");
    node->line = &line;
    EXPECT_EQ(line.Evaluate(), 2 * (2 * (2 * (2 * 0.0 + 1) + 1) + 1));
}

TEST_F(FlatForm, OnlyExpressionsOfConstantsAreKept) {
    struct Row {
        const char* text;
        bool constant;
    };
    // A call or a live name makes a text non-constant even when its value could not change, as in
    // sin(30) or _Tick*0. An unknown token such as "&" stands for 0.0 and leaves it constant.
    const Row rows[] = {{"2*(3+4)", true}, {"", true}, {"&", true},        {"1,2", true},
                        {"sin(30)", false}, {"rnd(1)", false}, {"_Tick*0", false}, {"a", false}};
    for (const Row& row : rows) EXPECT_EQ(MathLine(row.text).IsConstant(), row.constant) << row.text;

    // A structure name registered as a variable makes the text live even without names.
    SystemCalcTable.Register(std::make_shared<ScriptedValue>("(", std::vector<double>{1.0, 2.0, 3.0}));
    MathLine live("(");
    EXPECT_FALSE(live.IsConstant());
    // Two evaluations with different results show that the node is read each time and no first
    // value is kept.
    EXPECT_EQ(live.Evaluate(), 1.0);
    EXPECT_EQ(live.Evaluate(), 2.0);
}

TEST_F(FlatForm, ConstantExpressionsAreComputedOnce) {
    MathLine line("2*(3+4)");
    EXPECT_EQ(line.Evaluate(), 14.0);
    EXPECT_EQ(line.Evaluate(), 14.0);
    EXPECT_EQ(line.EvaluateByNodes(), 14.0);
}

TEST_F(FlatForm, BindsAtMost512Tokens) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "1+";
    MathLine line(text + "zz");  // 600 tokens before zz: zz is never read
    EXPECT_EQ(line.NodeCount(), MathLine::kMaxNodes);
    EXPECT_EQ(line.Evaluate(), 256.0);  // 256 ones and a trailing "+" (operand past the end)
    EXPECT_EQ(messages.Count(), 0u);
    EXPECT_TRUE(line.IsConstant());

    std::string numbers;
    for (int i = 0; i < 512; ++i) numbers += "1 ";
    MathLine dropped(numbers + "zz yy");  // zz is read, bound and dropped; yy is never read
    EXPECT_EQ(dropped.NodeCount(), MathLine::kMaxNodes);
    EXPECT_EQ(messages.Count(), 1u);
    // The unknown name is not the reason, since "&" alone counts as constant; here a token was
    // bound and then dropped because the list was full. The value is the last of the 512 numbers,
    // each replacing the one before.
    EXPECT_FALSE(dropped.IsConstant());
    EXPECT_EQ(dropped.Evaluate(), 1.0);
}

}  // namespace
