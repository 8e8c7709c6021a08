// Each of the twenty-nine model, system and local values reads its published double.

#include "expression_fixture.h"

#include "expr/math_line.h"
#include "expr/node_math.h"

namespace {

using PublishedValues = ExpressionTest;

TEST_F(PublishedValues, EachNameReadsItsVariable) {
    // The rows below keep addresses inside this global and not copies of its values, so that a
    // write through a row reaches the variable the expression reads.
    ModelVariables& m = PublishedModelVariables;
    const struct {
        const char* name;
        double* variable;
    } rows[] = {
        {"_LocationX", &m.LocationX},         {"_LocationY", &m.LocationY},         {"_LocationZ", &m.LocationZ},
        {"_OrientationX", &m.OrientationX},   {"_OrientationY", &m.OrientationY},   {"_OrientationZ", &m.OrientationZ},
        {"_SpeedX", &m.SpeedX},               {"_SpeedY", &m.SpeedY},               {"_SpeedZ", &m.SpeedZ},
        {"_SpeedVectorX", &m.SpeedVectorX},   {"_SpeedVectorY", &m.SpeedVectorY},   {"_SpeedVectorZ", &m.SpeedVectorZ},
        {"_AngularSpeedX", &m.AngularSpeedX}, {"_AngularSpeedY", &m.AngularSpeedY}, {"_AngularSpeedZ", &m.AngularSpeedZ},
        {"_CGX", &m.CGX},                     {"_CGY", &m.CGY},                     {"_CGZ", &m.CGZ},
        {"_TotalWeight", &m.TotalWeight},     {"_UpVecX", &m.UpVecX},               {"_UpVecY", &m.UpVecY},
        {"_UpVecZ", &m.UpVecZ},               {"_Distance", &CameraDistance},       {"_Tick", &FrameDeltaSeconds},
        {"_AngleOfAttack", &AngleOfAttack},   {"_AngleOfOffset", &AngleOfOffset},   {"_VectorX", &WindZonePoint.X},
        {"_VectorY", &WindZonePoint.Y},       {"_VectorZ", &WindZonePoint.Z},
    };
    // Adding or dropping a row without changing this number stops the build, so a name cannot
    // leave the test unnoticed.
    static_assert(sizeof rows / sizeof rows[0] == 29);
    for (const auto& row : rows) {
        // Both lines are built once, before the variable is set, so later results can only come
        // from reading it again. The bare name is tested too, as it has no operator around it.
        MathLine line(std::string("1+") + row.name);
        MathLine alone(row.name);
        // If the sum were folded into a constant when built, it would keep the old value of the
        // variable.
        EXPECT_FALSE(line.IsConstant());
        *row.variable = 0.0;
        EXPECT_EQ(line.Evaluate(), 1.0) << row.name;
        *row.variable = 2.5;  // read again at every evaluation
        EXPECT_EQ(line.Evaluate(), 3.5) << row.name;
        EXPECT_EQ(line.EvaluateByNodes(), 3.5) << row.name;
        EXPECT_EQ(alone.Evaluate(), 2.5) << row.name;
        *row.variable = 0.0;
    }
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(PublishedValues, SingleConstantsAreTheWidenedFloats) {
    // The exact comparison needs the rounding to float: 180/pi as a double is about 57.29577951,
    // and its nearest float widens to 57.29578018. Computing either constant in double precision
    // throughout would fail here.
    EXPECT_EQ(static_cast<double>(DegreesPerRadian), 57.295780181884766);
    EXPECT_EQ(DegreeFactor, static_cast<double>(static_cast<float>(3.14159265358979323846 / 180.0)));
}

}  // namespace
