// Rigid-body arithmetic of a model instance: mass properties, published motion, force
// summation, integration, and the guards on non-finite motion and drifting rotations.

#include "expr/published_values.h"
#include "tests/model/flight_fixture.h"
#include "tests/model/model_texts.h"

#include <limits>

namespace {

class InstanceDynamicsTest : public FlightTest {
protected:
    Model& LoadMasses(const std::vector<TestMass>& masses, const std::string& extra = "") {
        return LoadText("masses.3dm", MassesText(masses) + extra);
    }
    size_t MessagesContaining(const std::string& part) {
        size_t count = 0;
        for (const auto& m : messages.Messages())
            if (m.text.find(part) != std::string::npos && m.title == "Model Definition Error") ++count;
        return count;
    }
};

TEST_F(InstanceDynamicsTest, MassCentreOfGravityAndMomentsOfInertia) {
    // Two masses on the x axis: no moment about x, so all three moments are substituted.
    Model& pair = LoadMasses({{1, 0, 0, 9.81}, {-1, 0, 0, 9.81}});
    ModelSpawn first(&pair);
    first.ComputeMassAndCG();
    first.ComputeInertia();
    EXPECT_NEAR(first.mass, 2.0, 1e-6);
    ExpectNear(first.pivot, {0, 0, 0});
    ExpectNear(first.inertia, {0.001f, 0.001f, 0.001f}, 1e-9f);
    EXPECT_EQ(MessagesContaining("Model " + pair.dataFilePath + " has no Inertial Moment(s): its masses in [Masses]"), 1u);

    // A third mass moves the pivot to (0, 1/3, 1/3) and gives real moments; the message is
    // not shown again in this run.
    Model& three = LoadMasses({{1, 0, 0, 9.81}, {-1, 0, 0, 9.81}, {0, 1, 1, 9.81}});
    ModelSpawn second(&three);
    second.ComputeMassAndCG();
    second.ComputeInertia();
    ExpectNear(second.pivot, {0, 1.0f / 3, 1.0f / 3});
    const double m = 9.81 / static_cast<double>(9.81f);
    EXPECT_NEAR(second.inertia.x, m * (2 * (2.0 / 9) + 2 * (4.0 / 9)), 1e-5);
    EXPECT_NEAR(second.inertia.y, m * (2 * (1 + 1.0 / 9) + 4.0 / 9), 1e-5);
    EXPECT_NEAR(second.inertia.z, m * (2 * (1 + 1.0 / 9) + 4.0 / 9), 1e-5);
    EXPECT_EQ(MessagesContaining("Inertial Moment"), 1u);

    // No masses: mass 0.001, the message once per run.
    Model& none = LoadText("none.3dm", "[Main]\nShortTitle=Nothing\n");
    ModelSpawn empty(&none), again(&none);
    empty.ComputeMassAndCG();
    again.ComputeMassAndCG();
    EXPECT_DOUBLE_EQ(empty.mass, static_cast<double>(0.001f));
    EXPECT_EQ(MessagesContaining("Model " + none.dataFilePath + " has no Mass: its list [Masses] is missing"), 1u);
}

// A file of garbage: one message naming the file and what is missing.
TEST_F(InstanceDynamicsTest, AModelOfGarbageSaysWhichFileAndWhatIsMissing) {
    std::string garbage;
    for (int i = 0; i < 3000; ++i) garbage += static_cast<char>((i * 7919 + 13) % 251);
    Model& model = LoadText("garbage.3dm", garbage);
    ModelSpawn spawn(&model);
    spawn.ComputeMassAndCG();
    spawn.ComputeInertia();
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].text,
              "Model " + model.dataFilePath + " has no Mass: its list [Masses] is missing, empty or weighs nothing");
    EXPECT_NE(model.dataFilePath.find("garbage.3dm"), std::string::npos);
}

TEST_F(InstanceDynamicsTest, IntegrationClampsAccelerationsAndDampsRotationOncePerCall) {
    Model& model = LoadMasses({{1, 0, 0, 9.81}, {-1, 0, 0, 9.81}, {0, 1, 1, 9.81}});
    ModelSpawn spawn(&model);
    spawn.ComputeMassAndCG();
    spawn.ComputeInertia();
    spawn.maxAcceleration = 100.0;
    spawn.maxAngularAcceleration = 20.0;

    spawn.force = {static_cast<float>(150.0 * spawn.mass), 0, 0};
    spawn.torque = {-30.0f * spawn.inertia.x, 0, 0};
    spawn.Integrate(0.01);
    EXPECT_NEAR(spawn.nextVelocity.x, 100.0f * 0.01f, 1e-6f);
    EXPECT_NEAR(spawn.nextAngularVelocity.x, -20.0f * 0.01f * 0.995f, 1e-6f);
    EXPECT_NEAR(spawn.nextPosition.x, 0.5f * 100.0f * 0.01f * 0.01f, 1e-7f);

    // No torque: the angular velocity shrinks by 0.995 per call, whatever the step.
    spawn.force = {};
    spawn.torque = {};
    spawn.angularVelocity = {1.0f, 0.0f, 0.0f};
    for (double h : {0.001, 0.1}) {
        spawn.Integrate(h);
        EXPECT_FLOAT_EQ(spawn.nextAngularVelocity.x, 0.995f) << h;
    }

    // Launch hold of the flown instance: the next state is the current one.
    spawn.isPlayer = 1;
    LaunchDeferred = 1;
    spawn.force = {100, 200, 300};
    spawn.velocity = {1, 2, 3};
    spawn.Integrate(0.01);
    EXPECT_EQ(spawn.nextVelocity, spawn.velocity);
    EXPECT_EQ(spawn.nextPosition, spawn.position);
    EXPECT_EQ(spawn.nextAngularVelocity, spawn.angularVelocity);
    EXPECT_EQ(spawn.nextRotation, spawn.rotation);
    LaunchDeferred = 0;
}

TEST_F(InstanceDynamicsTest, PublishedMotion) {
    Model& model = LoadMasses({{0, 0, 0.5f, 4.0}, {0, 0, -0.5f, 6.0}, {1, 0, 0, 2.0}, {-1, 0, 0, 2.0}});
    ModelSpawn spawn(&model);
    spawn.ComputeMassAndCG();
    spawn.trueCg = spawn.pivot;
    spawn.ComputeInertia();
    spawn.position = {1, 2, 3};

    spawn.PublishAndStep(0.0);
    const ModelVariables& v = PublishedModelVariables;
    EXPECT_DOUBLE_EQ(v.SpeedVectorZ, 1.0) << "at rest: the world z axis";
    EXPECT_DOUBLE_EQ(v.UpVecY, 1.0);
    EXPECT_DOUBLE_EQ(v.OrientationZ, 1.0);
    EXPECT_NEAR(v.TotalWeight, 14.0, 1e-5);
    EXPECT_DOUBLE_EQ(v.LocationY, 2.0);
    EXPECT_DOUBLE_EQ(v.CGZ, static_cast<double>(spawn.trueCg.z));

    // Upside down, flying along the body x axis at 10 m/s, turning about body y at 1 rad/s.
    spawn.rotation = MatrixRotationZ(3.14159265f);
    spawn.velocity = Vec3TransformNormal({10, 0, 0}, spawn.rotation);
    spawn.angularVelocity = {0, 1, 0};
    spawn.PublishAndStep(0.0);
    EXPECT_NEAR(v.SpeedX, 10.0, 1e-5);
    EXPECT_NEAR(v.SpeedY, 0.0, 1e-5);
    EXPECT_NEAR(v.UpVecY, -1.0, 1e-6);
    EXPECT_DOUBLE_EQ(v.AngularSpeedY, 57.295780181884766);
}

// A force at the pivot turns nothing; (0, 10, 0) at body point (1, 0, 0) about the origin
// adds the torque (0, 0, 10).
TEST_F(InstanceDynamicsTest, ForcesAddTorqueAboutThePivot) {
    Model& model = LoadMasses({{1, 0, 0, 9.81}, {-1, 0, 0, 9.81}, {0, 1, 1, 9.81}},
                              "[Forces]\nAtPivot\nLever\n"
                              "[AtPivot]\nPositionY=0.5\nVectorY=1\nValue=5\n"
                              "[Lever]\nPositionX=1\nVectorY=1\nValue=10\n");
    ModelSpawn spawn(&model);
    spawn.pivot = {0, 0.5f, 0};
    spawn.SumForces();
    ExpectNear(spawn.force, {0, 15, 0});
    ExpectNear(spawn.torque, {0, 0, 10});
}

// A force that is not a finite number: the state is never accepted; the instance keeps
// where it was with its velocities zeroed, and one message is shown.
TEST_F(InstanceDynamicsTest, NonFiniteMotionIsNeverAccepted) {
    auto bad = RegisterValue("Bad", 0.0);
    Model& model = LoadMasses({{1, 0, 0, 9.81}, {-1, 0, 0, 9.81}, {0, 1, 1, 9.81}},
                              "[Forces]\nPush\n[Push]\nVectorZ=1\nValue=Bad\n" + DragSurfaceText());
    auto spawn = std::make_unique<ModelSpawn>(&model);
    spawn->startPosition = {0, 10, 0};
    spawn->startVelocity = {0, 0, 5};
    spawn->Reset();
    ASSERT_TRUE(Frame(*spawn));
    const Vector3 before = spawn->position;

    bad->value = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Frame(*spawn));
    EXPECT_EQ(spawn->position, before);
    EXPECT_EQ(spawn->velocity, (Vector3{}));
    EXPECT_EQ(spawn->angularVelocity, (Vector3{}));
    EXPECT_TRUE(IsFinite(spawn->worldCg));
    EXPECT_EQ(MessagesContaining("no longer a finite number"), 1u);
    // The message names the model's section, then its file.
    EXPECT_EQ(MessagesContaining("Model " + model.sectionName +
                                 ": its motion is no longer a finite number; the model is held where it was\nFile: " +
                                 model.dataFilePath),
              1u);

    // A weight that is not finite: the frame runs no physics, still no second message.
    bad->value = 0.0;
    auto weight = RegisterValue("BadWeight", std::numeric_limits<double>::infinity());
    Model& heavy = LoadText("heavy.3dm", "[Masses]\nM\n[M]\nValue=BadWeight\n" + DragSurfaceText());
    ModelSpawn other(&heavy);
    ASSERT_TRUE(Frame(other));
    EXPECT_TRUE(IsFinite(other.position));
    EXPECT_TRUE(IsFinite(other.pivot));
    EXPECT_EQ(MessagesContaining("no longer a finite number"), 1u);

    // Back to finite numbers, the instance moves again.
    bad->value = 1.0;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Frame(*spawn));
    EXPECT_GT(spawn->velocity.z, 0.0f);
}

// One simulated hour of steady rotation about a skew axis: the rotation stays orthonormal.
TEST_F(InstanceDynamicsTest, RotationStaysOrthonormalOverAnHour) {
    Model& model = LoadMasses({{1, 0, 0, 9.81}, {-1, 0, 0, 9.81}, {0, 1, 1, 9.81}});
    ModelSpawn spawn(&model);
    const Vector3 rate{0.7f, -1.3f, 2.9f};
    constexpr int kFrames = 60 * 60 * 60;
    for (int frame = 0; frame < kFrames; ++frame) {
        spawn.angularVelocity = rate;  // driven at a constant rate
        spawn.Update(1.0 / 60.0);
    }
    EXPECT_LT(OrthonormalityError(spawn.rotation), 1e-5f);
    EXPECT_GT(Vec3Length(Vector3{spawn.rotation.m[0][0] - 1, spawn.rotation.m[0][1], spawn.rotation.m[0][2]}), 0.0f)
        << "the body has turned";
}

TEST(Orthonormalize, RebuildsARightHandedFrame) {
    Matrix r = MatrixRotationYawPitchRoll(0.3f, -0.2f, 1.1f);
    r.m[0][0] *= 1.01f;
    r.m[1][2] += 0.02f;
    r.m[2][1] -= 0.01f;
    Orthonormalize(r);
    EXPECT_LT(OrthonormalityError(r), 2e-7f);
    EXPECT_NEAR(MatrixDeterminant(r), 1.0f, 1e-6f);

    Matrix degenerate{};
    Orthonormalize(degenerate);  // a zero matrix stays as it is, no NaN
    for (int i = 0; i < 16; ++i) EXPECT_EQ(degenerate.Data()[i], 0.0f);
}

TEST(PlacementMatrix, CarriesBodyPointsAboutThePivot) {
    const Matrix rotation = MatrixRotationY(0.5f);
    const Vector3 pivot{0.1f, 0.2f, 0.3f}, position{5, 6, 7};
    const Matrix expected = MatrixMultiply(MatrixMultiply(MatrixTranslation(-pivot.x, -pivot.y, -pivot.z), rotation),
                                           MatrixTranslation(position));
    const Matrix placement = PlacementMatrix(pivot, rotation, position);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(placement.Data()[i], expected.Data()[i], 1e-6f) << i;
    ExpectNear(Vec3TransformCoord(pivot, placement), position);
}

}  // namespace
