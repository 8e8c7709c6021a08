// The shipped sample models load cleanly and are built as their comments say.

#include "input/channels.h"
#include "model/model.h"
#include "tests/model/model_fixture.h"

#include <cmath>

namespace {

// Loads sample model files through the model loader and compares the result with fixed
// expectations: total weight, counts of parts, contact geometry and the forces on two wing halves.
// Each test gets its model from LoadSample, which also turns every gathered message into a test
// failure. Parts keep their results in members, so the tests call Evaluate or ComputeForce before
// they read a weight, position or force.
class SampleModelTest : public ModelTest {
protected:
    Model& LoadSample(const char* name) {
        UseProgramFolder(VL_DATA_FOLDER);
        Model* model = LoadModel(std::string(VL_DATA_FOLDER) + "/MODELS/" + name, "MAINMODEL", false);
        EXPECT_NE(model, nullptr);
        for (const auto& m : messages.Messages()) ADD_FAILURE() << m.title << ": " << m.text;
        return *model;
    }
    // Adds up weights as forces, so a 2 kg model should give 2 x 9.81 = 19.62. Each mass is
    // evaluated first because its weight is then read from the member.
    static double TotalWeight(Model& model) {
        double weight = 0;
        for (BaseMass& mass : model.Masses) {
            mass.Evaluate();
            weight += mass.weight;
        }
        return weight;
    }
};

TEST_F(SampleModelTest, TrainerLoadsWithoutAMessage) {
    Model& trainer = LoadSample("trainer.3dm");
    EXPECT_EQ(trainer.ShortTitle, "Trainer");
    EXPECT_NEAR(TotalWeight(trainer), 2.0 * 9.81, 0.01);
    EXPECT_EQ(trainer.Forces.size(), 1u);
    EXPECT_EQ(trainer.WindForces.size(), 5u);
    EXPECT_EQ(trainer.ScreenDisplays.size(), 2u);
    EXPECT_GE(trainer.Colliders.size(), 1u);
    // An assertion that ends the test, since the lines below dereference kContactCount contact
    // entries.
    ASSERT_EQ(trainer.GroundContactEnabled, 1);

    // The four contacts lie in one plane (within 1 mm) and go round it in order: the
    // turns between consecutive edges all have the same sense.
    Vector3 p[kContactCount];
    for (int i = 0; i < kContactCount; ++i) {
        trainer.ContactForces[i]->Evaluate();
        p[i] = trainer.ContactForces[i]->position;
    }
    Vector3 normal;  // Newell's normal of the polygon
    // Summing over every edge lets all corners share in the normal, and its sign follows the order
    // of the contacts. The unit square (0,0,0), (0,0,1), (1,0,1), (1,0,0) gives y = 2, so it
    // points up.
    for (int i = 0; i < kContactCount; ++i) {
        const Vector3& a = p[i];
        const Vector3& b = p[(i + 1) % kContactCount];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
    }
    normal = Vec3Normalize(normal);
    for (int i = 1; i < kContactCount; ++i) EXPECT_LT(std::fabs(Vec3Dot(p[i] - p[0], normal)), 0.001f) << i;
    for (int i = 0; i < kContactCount; ++i) {
        const Vector3 e1 = p[(i + 1) % kContactCount] - p[i];
        const Vector3 e2 = p[(i + 2) % kContactCount] - p[(i + 1) % kContactCount];
        EXPECT_GT(Vec3Dot(Vec3Cross(e1, e2), normal), 0.0f) << "turn at contact " << (i + 1) % kContactCount;
    }
    // A level plane has the normal (0, 1, 0) or (0, -1, 0); taking the magnitude makes the check
    // independent of the sense of the cycle.
    EXPECT_LT(normal.y < 0 ? -normal.y : normal.y, 1.0f);  // the plane is tilted: a taildragger
}

TEST_F(SampleModelTest, GliderLoadsWithoutAMessage) {
    Model& glider = LoadSample("glider.3dm");
    EXPECT_EQ(glider.ShortTitle, "Glider");
    EXPECT_NEAR(TotalWeight(glider), 0.5 * 9.81, 0.01);
    EXPECT_TRUE(glider.Forces.empty()) << "no motor";
    EXPECT_EQ(glider.GroundContactEnabled, 0);
    EXPECT_EQ(glider.WindForces.size(), 5u);
    EXPECT_EQ(glider.ScreenDisplays.size(), 2u);
    EXPECT_GT(glider.OffsetPositionY, 1.0) << "launched from the hand";
    EXPECT_GT(glider.OffsetSpeedVectorZ, 5.0);
}

TEST_F(SampleModelTest, WingHalvesMirrorEachOther) {
    // The channels are global, so they are set back to 0 after the loop.
    for (auto& channel : TransmitterChannels) channel = 0.5f;  // sticks centred
    for (const char* name : {"trainer.3dm", "glider.3dm"}) {
        SCOPED_TRACE(name);
        Model& model = LoadSample(name);
        BodyState state;
        state.velocity = {0, 0, 10};
        state.rotation = MatrixIdentity();
        state.world = MatrixIdentity();
        ForceWind& left = model.WindForces[0];
        ForceWind& right = model.WindForces[1];
        left.ComputeForce(state);
        const Vector3 leftForce = left.AppliedForce();
        right.ComputeForce(state);
        const Vector3 rightForce = right.AppliedForce();
        // Positions must mirror exactly, while the computed forces below are allowed a small
        // rounding difference.
        EXPECT_EQ(left.position.x, -right.position.x);
        EXPECT_GT(left.upVector.x, 0.0f) << "dihedral: the left half's lifting side leans inwards";
        EXPECT_NEAR(leftForce.x, -rightForce.x, 1e-4f);
        EXPECT_NEAR(leftForce.y, rightForce.y, 1e-4f);
        EXPECT_GT(leftForce.y, 0.0f) << "lift at zero body attitude";
        EXPECT_LT(leftForce.z, 0.0f) << "drag";
    }
    for (auto& channel : TransmitterChannels) channel = 0.0f;
}

}  // namespace
