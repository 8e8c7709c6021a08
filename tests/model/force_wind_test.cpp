#include "model/force_wind.h"
#include "tests/model/model_fixture.h"

#include <cmath>

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr double kHalfRho = 1.28417f / 2.0f;

class ForceWindTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        lift = RegisterValue("CL", 1.0, &log);
        drag = RegisterValue("CD", 0.1, &log);
    }
    // A surface at the body origin facing +z with its lifting side up, unless the section
    // text overrides keys (later keys of the same name are ignored by the INI reader).
    ForceWind Surface(const std::string& keys) {
        const std::string path = Write("w.3dm", "[Wing]\n" + keys +
                                                    "\nVectorZ=1\nUpVectorY=1\nArea=1\nCoeffOfLift=CL\n"
                                                    "CoeffOfDrag=CD\n");
        FlushProfileCache();
        return ForceWind("Wing", path);
    }
    static BodyState Flying(const Vector3& velocity) {
        BodyState state;
        state.velocity = velocity;
        state.rotation = MatrixIdentity();
        state.world = MatrixIdentity();
        return state;
    }

    std::vector<std::string> log;
    std::shared_ptr<LoggedValue> lift, drag;
};

TEST_F(ForceWindTest, LiftAcrossAndDragAgainstTheAirflow) {
    ForceWind wing = Surface("");
    wing.ComputeForce(Flying({0, 0, 10}));
    EXPECT_NEAR(AngleOfAttack, 0.0, 1e-5);
    EXPECT_NEAR(AngleOfOffset, 0.0, 1e-5);
    EXPECT_EQ(log, (std::vector<std::string>{"CL", "CD"}));
    const double q = 100.0 * kHalfRho;
    const Vector3 force = wing.AppliedForce();
    EXPECT_NEAR(force.x, 0.0, 1e-4);
    EXPECT_NEAR(force.y, q * 1.0, 1e-3);
    EXPECT_NEAR(force.z, -q * 0.1, 1e-3);
    EXPECT_NEAR(Vec3Length(wing.direction), 1.0f, 1e-6f);
    EXPECT_EQ(wing.area, 1.0);

    // Drag alone points against the motion; lift alone is perpendicular to it.
    lift->value = 0.0;
    wing.ComputeForce(Flying({0, 0, 10}));
    ExpectNear(wing.direction, {0, 0, -1});
    lift->value = 1.0;
    drag->value = 0.0;
    wing.ComputeForce(Flying({0, 3, 4}));
    EXPECT_NEAR(Vec3Dot(wing.direction, Vector3{0, 3, 4}), 0.0f, 1e-5f);
    EXPECT_GT(wing.direction.y, 0.0f);
}

TEST_F(ForceWindTest, AnglesOfAttackAndOffset) {
    struct Case {
        const char* keys;
        Vector3 velocity;
        double attack, offset;
    };
    const double s10 = std::sin(10 * kDegree), c10 = std::cos(10 * kDegree);
    const std::string tilted = "VectorY=" + std::to_string(s10) + "\nVectorZ=" + std::to_string(c10);
    const std::string yawed = "VectorX=" + std::to_string(s10) + "\nVectorZ=" + std::to_string(c10);
    const Case cases[] = {
        {tilted.c_str(), {0, 0, 10}, 10.0, 0.0},
        {"", {0, -std::sin(5 * kDegree) * 10, std::cos(5 * kDegree) * 10}, 5.0, 0.0},  // descending: +5
        {yawed.c_str(), {0, 0, 10}, 0.0, -10.0},
        {"VectorX=1\nVectorZ=0", {0, 0, 10}, 0.0, -90.0},   // X.z < 0
        {"VectorX=-1\nVectorZ=0", {0, 0, 10}, 0.0, 90.0},   // X.z > 0
        {"VectorY=1\nVectorZ=0", {0, 0, 10}, 90.0, -90.0},  // X.x and X.z zero: by the sign of X.y
        {"VectorY=-1\nVectorZ=0", {0, 0, 10}, -90.0, -90.0},
        {"VectorZ=0", {0, 0, 10}, 0.0, -90.0},              // no direction at all: angle of attack 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        AngleOfAttack = AngleOfOffset = 1234.0;
        ForceWind wing = Surface(c.keys);
        wing.ComputeForce(Flying(c.velocity));
        EXPECT_NEAR(AngleOfAttack, c.attack, 1e-3);
        EXPECT_NEAR(AngleOfOffset, c.offset, 1e-3);
    }
}

TEST_F(ForceWindTest, NoForceWithoutAirflowOrFacingBackwards) {
    struct Case {
        const char* keys;
        Vector3 velocity;
        bool anglesPublished;
    };
    const Case cases[] = {
        {"", {0, 0, 0}, false},                 // at rest in still air
        {"", {0, 0, 9e-6f}, false},             // within the dead band
        {"VectorZ=-1", {0, 0, 10}, false},      // faces backwards
        {"Area=0", {0, 0, 10}, true},           // angles and coefficients, but no force
        {"OffsetFactor=0", {0, 0, 10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        log.clear();
        AngleOfAttack = AngleOfOffset = 1234.0;
        ForceWind wing = Surface(c.keys);
        wing.direction = {1, 0, 0};  // a force from before, so the reset shows
        wing.magnitude = 7.0;
        AngleOfAttack = AngleOfOffset = 1234.0;
        log.clear();
        wing.ComputeForce(Flying(c.velocity));
        EXPECT_EQ(wing.direction, (Vector3{0, 0, -1}));
        EXPECT_EQ(wing.magnitude, 0.0);
        EXPECT_EQ(AngleOfAttack != 1234.0, c.anglesPublished);
        EXPECT_EQ(log.size(), c.anglesPublished ? 2u : 0u);
    }
}

TEST_F(ForceWindTest, OffsetFactorOnlySwitchesOrFlips) {
    ForceWind one = Surface(""), five = Surface("OffsetFactor=5"), minus = Surface("OffsetFactor=-1");
    one.ComputeForce(Flying({0, 1, 10}));
    five.ComputeForce(Flying({0, 1, 10}));
    minus.ComputeForce(Flying({0, 1, 10}));
    // The magnitude carries the factor and the direction its inverse: the force stays.
    EXPECT_NEAR(five.magnitude, 5 * one.magnitude, 1e-6 * five.magnitude);
    ExpectNear(five.AppliedForce(), one.AppliedForce(), 1e-4f);
    EXPECT_NEAR(minus.magnitude, -one.magnitude, 1e-6 * one.magnitude);
    ExpectNear(minus.direction, -one.direction);
    ExpectNear(minus.AppliedForce(), one.AppliedForce(), 1e-4f);
}

TEST_F(ForceWindTest, TheWindIsAddedToTheMotion) {
    TestInstance other;
    scene.windQueryInstance = &other;
    ForceWind wing = Surface("PositionX=2");
    BodyState state = Flying({0, 0, 10});
    state.world = MatrixTranslation(0, 0, 100);

    wing.ComputeForce(state);
    const double still = wing.magnitude;
    ASSERT_EQ(scene.windQueries.size(), 1u);
    EXPECT_EQ(scene.windQueries[0], (Vector3{2, 0, 100})) << "asked at the surface's world point";
    EXPECT_EQ(CurrentModelInstance, &instance) << "the asking instance is current again";

    scene.wind = [](const Vector3&) { return Vector3{0, 0, 5}; };  // blowing the way the model moves
    wing.ComputeForce(state);
    EXPECT_NEAR(wing.magnitude, still * 2.25, 1e-3 * still);

    scene.wind = [](const Vector3&) { return Vector3{0, 0, -10}; };  // carries the model along
    wing.ComputeForce(state);
    EXPECT_EQ(wing.magnitude, 0.0);

    CurrentModelScene = nullptr;  // no scene: still air
    wing.ComputeForce(state);
    EXPECT_EQ(wing.magnitude, still);
}

TEST_F(ForceWindTest, BodyRotationAndTurnRateReachTheSurface) {
    ForceWind left = Surface("PositionX=-2"), right = Surface("PositionX=2");
    // Turned to fly along world +x: the same airflow as straight ahead.
    BodyState turned = Flying({10, 0, 0});
    turned.rotation = MatrixRotationY(1.5707964f);
    right.ComputeForce(Flying({0, 0, 10}));
    const double straight = right.magnitude;
    right.ComputeForce(turned);
    EXPECT_NEAR(right.magnitude, straight, 1e-4 * straight);
    EXPECT_NEAR(AngleOfAttack, 0.0, 1e-3);

    // Yawing to the right (+y rate): the right wing slows to 8 m/s, the left speeds to 12.
    BodyState yawing = Flying({0, 0, 10});
    yawing.angularVelocity = {0, 1, 0};
    right.ComputeForce(yawing);
    left.ComputeForce(yawing);
    EXPECT_NEAR(right.magnitude, straight * 0.64, 1e-4 * straight);
    EXPECT_NEAR(left.magnitude, straight * 1.44, 1e-4 * straight);
}

TEST_F(ForceWindTest, ADegenerateUpVectorStillGivesALiftDirection) {
    for (const char* keys : {"UpVectorY=0", "UpVectorY=0\nUpVectorZ=1"}) {
        SCOPED_TRACE(keys);
        drag->value = 0.0;
        ForceWind wing = Surface(keys);
        wing.ComputeForce(Flying({0, 0, 10}));
        EXPECT_NEAR(Vec3Length(wing.direction), 1.0f, 1e-5f);
        EXPECT_NEAR(wing.direction.z, 0.0f, 1e-5f);
    }
}

}  // namespace
