// Built-in functions beyond their values: "spawn" and where it places instances, the
// branch suppression of "if", and the generator behind "rnd".

#include "expression_fixture.h"

#include "expr/math_line.h"

#include <set>

namespace {

using Builtins = ExpressionTest;

// Records the suppression flag at each read.
class FlagProbe final : public ObjCalcValueNode {
public:
    using ObjCalcValueNode::ObjCalcValueNode;
    // Returns 1.0 so that a probe used as a condition, as in "if(probe, ...)", counts as true. The
    // flag is copied at the moment of the call, which makes the order of the entries the order of
    // evaluation.
    double Value() override {
        seen.push_back(IfBranchSuppressed);
        return 1.0;
    }
    std::vector<int> seen;
};

TEST_F(Builtins, SpawnPlacesTheNewInstanceFromTheCurrentOne) {
    scene.occupied = {5};
    // Turned 90 degrees about y: body x goes to world -z, body z to world x.
    instance.placement.rotation[0][0] = 0; instance.placement.rotation[0][2] = -1;
    instance.placement.rotation[2][0] = 1; instance.placement.rotation[2][2] = 0;
    instance.placement.pivot[0] = 0.5f;
    instance.placement.position[0] = 10; instance.placement.position[1] = 2; instance.placement.position[2] = 3;

    // Both evaluation paths must agree. The spawn list is emptied first, so a size of 1 belongs to
    // this pass alone.
    for (bool flat : {true, false}) {
        scene.spawned.clear();
        MathLine line("spawn(5, 1,0,2, 1,0,4, 0.5,0,0, 0,0,2)");
        // The arguments are the slot, point P, point Q, rotation and rotation speed, three numbers
        // for each of the last four. The call itself has the value 1.0.
        EXPECT_EQ(flat ? line.Evaluate() : line.EvaluateByNodes(), 1.0);
        ASSERT_EQ(scene.spawned.size(), 1u);
        const auto& s = scene.spawned[0];
        EXPECT_EQ(s.slot, 5);
        // (P - pivot) x R + position = (0.5, 0, 2) x R + (10, 2, 3) = (2, 0, -0.5) + (10, 2, 3)
        EXPECT_FLOAT_EQ(s.position.x, 12.0f);
        EXPECT_FLOAT_EQ(s.position.y, 2.0f);
        EXPECT_FLOAT_EQ(s.position.z, 2.5f);
        // Q - P = (0, 0, 2) turned into world axes.
        EXPECT_FLOAT_EQ(s.speed.x, 2.0f);
        EXPECT_FLOAT_EQ(s.speed.y, 0.0f);
        EXPECT_FLOAT_EQ(s.speed.z, 0.0f);
        EXPECT_FLOAT_EQ(s.rotation.z, -0.5f);  // (0.5, 0, 0) x R, radians as given
        // (0, 0, 2) x R picks twice the third row of R, which is (2, 0, 0).
        EXPECT_FLOAT_EQ(s.rotationSpeed.x, 2.0f);
    }
}

// P equals Q, so their difference gives no speed. The pivot still counts: (0, 0, 0) - (0, 1, 0)
// puts the new instance at y = -1.
TEST_F(Builtins, SpawnAtTheBodyOriginStartsAtRestAndUnrotated) {
    scene.occupied = {0};
    instance.placement.position[0] = 4;
    instance.placement.pivot[1] = 1;
    MathLine line("spawn(0, 0,0,0, 0,0,0, 0,0,0, 0,0,0)");
    line.Evaluate();
    ASSERT_EQ(scene.spawned.size(), 1u);
    EXPECT_FLOAT_EQ(scene.spawned[0].position.x, 4.0f);
    EXPECT_FLOAT_EQ(scene.spawned[0].position.y, -1.0f);
    EXPECT_FLOAT_EQ(scene.spawned[0].speed.x, 0.0f);
    EXPECT_FLOAT_EQ(scene.spawned[0].rotation.x, 0.0f);
}

// One parsed line is evaluated with the instance and then the target missing, so both pointers
// have to be looked up at evaluation and not at parsing. The value stays 1.0 when nothing is
// spawned.
TEST_F(Builtins, SpawnWithoutInstanceSceneOrSlotDoesNothing) {
    scene.occupied = {0};
    MathLine line("spawn(0, 0,0,0, 0,0,0, 0,0,0, 0,0,0)");
    CurrentModelInstance = nullptr;
    EXPECT_EQ(line.Evaluate(), 1.0);
    CurrentModelInstance = &instance;
    CurrentSpawnTarget = nullptr;
    EXPECT_EQ(line.Evaluate(), 1.0);
    CurrentSpawnTarget = &scene;
    EXPECT_TRUE(scene.spawned.empty());
    MathLine nan("spawn(0/0, 0,0,0, 0,0,0, 0,0,0, 0,0,0)");  // NaN slot truncates to 0
    nan.Evaluate();
    EXPECT_EQ(scene.spawned.size(), 1u);
    // 1e20 is far outside the range of a 32-bit integer. It must be turned down and not wrap or
    // clamp to the occupied slot 0, so the count stays at the 1 left by the NaN line.
    MathLine huge("spawn(1e20, 0,0,0, 0,0,0, 0,0,0, 0,0,0)");
    huge.Evaluate();
    EXPECT_EQ(scene.spawned.size(), 1u);
}

// The factor 0 makes the result 0 whatever spawn returns, yet the call must still run for its side
// effect and not be folded away.
TEST_F(Builtins, SpawnSpawnsAtEveryEvaluation) {
    scene.occupied = {2};
    MathLine line("spawn(2, 0,0,0, 0,0,0, 0,0,0, 0,0,0)*0");
    for (int i = 0; i < 3; ++i) line.Evaluate();
    EXPECT_EQ(scene.spawned.size(), 3u);
    IfBranchSuppressed = 1;  // evaluated inside a suppressed branch of another expression
    line.Evaluate();
    EXPECT_EQ(scene.spawned.size(), 3u);
}

TEST_F(Builtins, IfEvaluatesBothBranchesAndSuppressesTheUntakenOne) {
    auto probe = std::make_shared<FlagProbe>("probe");
    // Registered before any line naming "probe" is built. The test keeps its own pointer to read
    // and clear the record.
    SystemCalcTable.Register(probe);
    struct Row {
        const char* text;
        std::vector<int> flags;  // the flag at each read of probe, in order
    };
    // Every row lists a flag for both branches, since the untaken one is evaluated too. In the
    // fourth row the outer condition 0 suppresses the whole first branch: the inner "if" reads 1,
    // 1, and the probe after it still reads 1, so an inner "if" must put back the flag it found
    // and not clear it. The last row shows that a NaN condition selects the second branch.
    const Row rows[] = {
        {"if(1, probe, probe)", {0, 1}},
        {"if(0, probe, probe)", {1, 0}},
        {"probe+if(probe, probe, probe)+probe", {0, 0, 0, 1, 0}},
        {"if(0, if(1, probe, probe) + probe, probe)", {1, 1, 1, 0}},
        {"if(1, if(0, probe, probe), if(1, probe, probe))", {1, 0, 1, 1}},
        {"if(0/0, probe, probe)", {1, 0}},
    };
    for (const Row& row : rows) {
        for (bool flat : {true, false}) {
            probe->seen.clear();
            MathLine line(row.text);
            flat ? line.Evaluate() : line.EvaluateByNodes();
            EXPECT_EQ(probe->seen, row.flags) << row.text << (flat ? " (flat)" : "");
            // A flag left at 1 would silence spawn in whatever expression is evaluated next.
            EXPECT_EQ(IfBranchSuppressed, 0);
        }
    }
}

TEST_F(Builtins, RndDrawsFromItsOwnSeededGenerator) {
    SeedExpressionRandom(2024);
    std::vector<int32_t> first;
    for (int i = 0; i < 1000; ++i) first.push_back(NextExpressionRandom());
    SeedExpressionRandom(2024);
    std::set<int32_t> distinct;
    for (int i = 0; i < 1000; ++i) {
        const int32_t draw = NextExpressionRandom();
        EXPECT_EQ(draw, first[static_cast<size_t>(i)]);
        EXPECT_GE(draw, 0);
        EXPECT_LE(draw, 32767);
        distinct.insert(draw);
    }
    // Repeats are expected: 1000 draws from 32768 values give about 985 distinct ones, so 900
    // leaves a wide margin.
    EXPECT_GT(distinct.size(), 900u);

    // rnd(a) is draw / 32767 x a, drawn again at every evaluation, in walk order.
    MathLine line("rnd(1)+(10*rnd(2))");
    for (bool flat : {true, false}) {
        // The four draws are separate statements because C++ doesn't fix the order of calls within
        // one sum. Seeding again afterwards rewinds the generator for the line under test.
        SeedExpressionRandom(77);
        const double a = NextExpressionRandom() / 32767.0 * 1;
        const double b = NextExpressionRandom() / 32767.0 * 2;
        const double c = NextExpressionRandom() / 32767.0 * 1;
        const double d = NextExpressionRandom() / 32767.0 * 2;
        SeedExpressionRandom(77);
        EXPECT_EQ(flat ? line.Evaluate() : line.EvaluateByNodes(), a + 10 * b);
        // No new seed before this second evaluation: it must continue with draws three and four.
        EXPECT_EQ(flat ? line.Evaluate() : line.EvaluateByNodes(), c + 10 * d);
    }
}

// Both ends must be hit exactly, by draw 0 and by draw 32767. With 200000 draws each value is
// expected about six times, and the fixed seed makes the outcome repeatable.
TEST_F(Builtins, RndSpansZeroToItsArgument) {
    SeedExpressionRandom(1);
    MathLine line("rnd(1)");
    double low = 1.0, high = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const double v = line.Evaluate();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 1.0);
}

}  // namespace
