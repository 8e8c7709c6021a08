// Expressions built once and evaluated for many entries give what building each entry's
// text afresh gives: values, reads, random draws, spawns and messages.

#include "expression_fixture.h"

#include "expr/expression_cache.h"
#include "expr/math_line.h"
#include "expr/user_variable.h"

namespace {

class SharedExpressions : public ExpressionTest {
protected:
    void SetUp() override {
        ExpressionTest::SetUp();
        scene.occupied = {1};
        Prepare();
    }

    // The system objects and the names of the texts, freshly made.
    void Prepare() {
        SystemCalcTable.RegisterSystemObjects();
        SystemCalcTable.Register(std::make_shared<ObjCalcUserVarLocal>("Gear", 3));
        SystemCalcTable.Register(std::make_shared<LoggingCall>("f", 2, &log));
        SystemCalcTable.Register(std::make_shared<ScriptedValue>("a", std::vector<double>{1.5, -2.0, 7.25}, &log));
        for (int i = 0; i < 3; ++i) {
            instances[i].values[3] = 10.0 * (i + 1);
            instances[i].placement.position[0] = static_cast<float>(i);
            instances[i].placement.pivot[1] = 0.25f * static_cast<float>(i);
        }
    }

    struct Outcome {
        std::vector<double> values;
        std::vector<std::string> log;
        size_t spawns = 0;
        std::vector<float> spawnX;
        size_t messages = 0;
        int32_t nextDraw = 0;
    };

    // Every text for every instance in turn, as a spawn list reads its entries.
    Outcome Run(const std::vector<std::string>& texts, bool shared) {
        log.clear();
        scene.spawned.clear();
        messages.Clear();
        SeedExpressionRandom(99);
        ExpressionCache cache;
        Outcome outcome;
        for (int i = 0; i < 3; ++i) {
            CurrentModelInstance = &instances[i];
            PublishedModelVariables.SpeedX = 2.5 * i;
            FrameDeltaSeconds = 0.01 * (i + 1);
            for (const std::string& text : texts)
                outcome.values.push_back(shared ? cache.Evaluate(text) : MathLine(text).Evaluate());
        }
        outcome.log = log;
        outcome.spawns = scene.spawned.size();
        for (const auto& s : scene.spawned) outcome.spawnX.push_back(s.position.x);
        outcome.messages = messages.Count();
        outcome.nextDraw = NextExpressionRandom();
        return outcome;
    }

    std::vector<std::string> log;
    TestInstance instances[3];
};

TEST_F(SharedExpressions, GiveWhatTextsBuiltAfreshGiveForEveryInstance) {
    const std::vector<std::string> texts = {
        "0.0", "10*2", "2*(3+1)-1", "90", "_SpeedX*2", "sin(_Tick*1000)", "Gear+1", "Gear*_SpeedX",
        "rnd(10)", "rnd(1)+rnd(2)", "f(Gear, 2)", "a+a", "if(Gear>15, a, rnd(5))",
        "spawn(1, 1,2,3, 0,0,0, 0,0,0, 0,0,0)", "if(0, spawn(1, 0,0,0, 0,0,0, 0,0,0, 0,0,0), 4)",
        "zork+1", "0.0", "Gear+1", "rnd(10)", "zork+1"};
    const Outcome fresh = Run(texts, false);
    Prepare();  // the same symbol table and nodes again
    const Outcome shared = Run(texts, true);

    ASSERT_EQ(fresh.values.size(), shared.values.size());
    for (size_t i = 0; i < fresh.values.size(); ++i)
        EXPECT_TRUE(SameResult(fresh.values[i], shared.values[i]))
            << texts[i % texts.size()] << " for instance " << i / texts.size() << ": " << fresh.values[i] << " vs "
            << shared.values[i];
    EXPECT_EQ(fresh.log, shared.log);
    EXPECT_EQ(fresh.spawns, 3u);  // one per instance; the suppressed one never
    EXPECT_EQ(fresh.spawnX, shared.spawnX);
    EXPECT_EQ(fresh.nextDraw, shared.nextDraw);
    // The unknown name is reported at each of its occurrences, shared or not.
    EXPECT_EQ(fresh.messages, 6u);
    EXPECT_EQ(shared.messages, 6u);
    // User variables read the current instance: 11, 21, 31.
    EXPECT_EQ(shared.values[6], 11.0);
    EXPECT_EQ(shared.values[texts.size() + 6], 21.0);
    EXPECT_EQ(shared.values[2 * texts.size() + 6], 31.0);
}

TEST_F(SharedExpressions, AreBuiltOnceAndBuiltAgainAfterTheNamesChange) {
    ExpressionCache cache;
    EXPECT_EQ(cache.Evaluate("Gear+1"), 1.0);
    EXPECT_EQ(cache.Evaluate("Gear+1"), 1.0);
    EXPECT_EQ(cache.Evaluate("zork"), 0.0);
    EXPECT_EQ(cache.Size(), 1u);  // the text with an unknown name is not kept

    // A name registered again binds to its new node, as a fresh build would.
    SystemCalcTable.Register(std::make_shared<ScriptedValue>("Gear", std::vector<double>{41.0}));
    EXPECT_EQ(cache.Evaluate("Gear+1"), 42.0);
    EXPECT_EQ(MathLine("Gear+1").Evaluate(), 42.0);

    // Beyond its capacity, texts are still evaluated (built afresh each time).
    for (size_t i = 0; i < ExpressionCache::kCapacity + 10; ++i)
        EXPECT_EQ(cache.Evaluate(std::to_string(i) + "*2"), 2.0 * static_cast<double>(i));
    EXPECT_EQ(cache.Size(), ExpressionCache::kCapacity);
}

TEST_F(SharedExpressions, PlainNumbersGiveTheBitsOfABuiltExpressionWithoutEnteringTheTable) {
    struct Case {
        std::string text;
        bool plain;  // read without building or entering
    };
    const std::vector<Case> cases = {
        {"0", true}, {"007", true}, {"1.", true}, {".5", true}, {"90", true}, {"0.1", true},
        {"123456789012345678901234567890", true}, {"9007199254740993", true},  // 2^53 + 1 rounds
        {"3.14159265358979323846264338327950288419716939937510", true},
        {"0.000000000000000000000000000000000000000000000000000000000000001", true},
        {std::string(400, '9'), true},  // beyond the largest double
        {"-3", false}, {"-0", false}, {"1e3", false}, {"1.2.3", false}, {".", false}, {"", false},
        {"5 ", false}, {"0x10", false},
        {"0.0", false},  // an entry stands under it
    };
    ExpressionCache cache;
    for (const Case& c : cases) {
        const int32_t before = SystemCalcTable.Count();
        const double shared = cache.Evaluate(c.text);
        const bool entered = SystemCalcTable.Count() != before;
        double value = -1.0;
        EXPECT_EQ(SystemCalcTable.PlainNumberValue(c.text, &value), c.plain) << "'" << c.text << "'";
        // Built afresh, a number's text is entered: no longer a plain number to the table.
        const double fresh = MathLine(c.text).Evaluate();
        EXPECT_TRUE(SameResult(shared, fresh)) << "'" << c.text << "': " << shared << " vs " << fresh;
        if (c.plain) {
            EXPECT_FALSE(entered) << "'" << c.text << "'";
            EXPECT_TRUE(SameResult(value, fresh)) << "'" << c.text << "'";
        }
    }
    EXPECT_TRUE(std::signbit(cache.Evaluate("-0")) == std::signbit(MathLine("-0").Evaluate()));

    // A node registered under a number's text binds before the number, as in a built text.
    SystemCalcTable.Register(std::make_shared<ScriptedValue>("12", std::vector<double>{41.0}));
    EXPECT_EQ(MathLine("12").Evaluate(), 41.0);
    EXPECT_EQ(cache.Evaluate("12"), 41.0);
}

}  // namespace
