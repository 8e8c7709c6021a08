// Ground reactions and the contact states, on a 1 kg box standing on four contacts at the
// corners of a 0.4 x 0.6 rectangle.

#include "model/frame_matrix.h"
#include "tests/model/flight_fixture.h"
#include "tests/model/model_texts.h"

#include <cmath>

namespace {

class GroundContactTest : public FlightTest {
protected:
    Model& LoadBox(const std::string& extra = "", const Vector3 (*contacts)[4] = nullptr) {
        Vector3 points[4];
        BoxContacts(points);
        if (contacts)
            for (int i = 0; i < 4; ++i) points[i] = (*contacts)[i];
        return LoadText("box.3dm", MassesText(BoxMasses()) + ContactsText(points) + DragSurfaceText() + extra);
    }
    // The instance resting on the hinge of contacts 0 and 1 (the front edge), level.
    void PlaceOnFrontHinge(ModelSpawn& spawn) {
        for (const auto& contact : spawn.model->ContactForces) contact->Evaluate();
        spawn.ComputeMassAndCG();
        spawn.trueCg = spawn.pivot;
        spawn.contactState = Hinge;
        spawn.previousContactState = Hinge;
        spawn.contactIndex[0] = 0;
        spawn.contactIndex[1] = 1;
        spawn.pivot = spawn.PivotForContactState();
        spawn.ComputeInertia();
        spawn.position = {0, 0, 0};
    }
    static double Weight(const ModelSpawn& spawn) { return spawn.mass * static_cast<double>(GravityAcceleration); }
};

TEST_F(GroundContactTest, FrictionFilter) {
    Model& box = LoadBox();
    ModelSpawn spawn(&box);
    struct Case {
        Vector3 direction;
        double f, o;
        Vector3 force, velocity;
    } cases[] = {
        {{0, 0, 1}, 1.0, 1.0, {3, 4, 5}, {1, 2, 3}},     // nothing removed
        {{0, 0, 1}, 1.0, 0.0, {0, 4, 5}, {1, 2, 3}},     // the side force goes, along and up stay
        {{1, 0, 1}, 1.0, 0.0, {4, 4, 4}, {1, 2, 3}},     // rolling diagonally
        {{0, 0, 1}, 0.0, 1.0, {0, 0, 0}, {0, 0, 0}},     // friction 1 stops it at once
        {{0, 0, 1}, -1.0, 1.0, {-3, -4, -5}, {-1, -2, -3}},  // above 1 reverses both
        {{0, 0, 0}, 1.0, 0.0, {3, 4, 0}, {1, 2, 3}},     // no direction: the world z part goes
    };
    for (const Case& c : cases) {
        spawn.force = {3, 4, 5};
        spawn.velocity = {1, 2, 3};
        spawn.ApplyGroundFriction(c.direction, c.f, c.o);
        ExpectNear(spawn.force, c.force, 1e-5f);
        ExpectNear(spawn.velocity, c.velocity, 1e-6f);
    }
}

// On a level hinge with the centre of gravity between the two contacts, both hinge moments
// are negative, and the supports carry the weight.
TEST_F(GroundContactTest, HingeMomentsAndSupports) {
    Model& box = LoadBox("[Forces]\nIdle\n[Idle]\nPositionX=5\nVectorY=1\nValue=0\n");
    ModelSpawn spawn(&box);
    PlaceOnFrontHinge(spawn);
    spawn.RefreshForces();
    const Matrix start = spawn.WorldMatrix();
    const Vector3 a = Vec3TransformCoord(box.ContactForces[0]->position, start);
    const Vector3 b = Vec3TransformCoord(box.ContactForces[1]->position, start);
    auto frame = [](const Vector3& origin, const Vector3& other) {
        const Vector3 e = other - origin;
        return BuildFrameMatrix(origin, origin + Vector3{-e.z, 0, e.x}, origin + Vector3{0, 1, 0});
    };
    const double momentC = spawn.HingeMoment(MatrixMultiply(start, frame(a, b)));
    const double momentS = spawn.HingeMoment(MatrixMultiply(start, frame(b, a)));
    // The weight acts 0.2 m inside each contact.
    EXPECT_NEAR(momentC, -0.2 * Weight(spawn), 1e-4);
    EXPECT_NEAR(momentS, -0.2 * Weight(spawn), 1e-4);

    spawn.ApplyHingeReactions(momentC, momentS);
    const double supports = -(momentC + momentS) / 0.4;
    EXPECT_NEAR(supports, Weight(spawn), 1e-4);
    EXPECT_NEAR(spawn.force.x, 0.0f, 1e-4f);
    EXPECT_NEAR(spawn.force.z, 0.0f, 1e-4f);
    EXPECT_NEAR(spawn.torque.y, 0.0f, 1e-4f);
    EXPECT_NEAR(spawn.torque.z, 0.0f, 1e-4f) << "no roll: the supports balance";
    EXPECT_LT(spawn.torque.x, 0.0f) << "the box tips back onto its rear contacts";
}

// A hinge whose contacts drifted 1 mm up and down is turned about its midpoint back onto
// the ground; its position stays.
TEST_F(GroundContactTest, ReseatHingeLevelsTheHinge) {
    Model& box = LoadBox();
    ModelSpawn spawn(&box);
    PlaceOnFrontHinge(spawn);
    spawn.rotation = MatrixRotationZ(std::atan(0.001f / 0.2f));
    const Matrix placed = spawn.WorldMatrix();
    const Vector3 a = Vec3TransformCoord(box.ContactForces[0]->position, placed);
    const Vector3 b = Vec3TransformCoord(box.ContactForces[1]->position, placed);
    ASSERT_NEAR(a.y, -0.001f, 1e-5f);
    ASSERT_NEAR(b.y, 0.001f, 1e-5f);
    const Vector3 position = spawn.position;
    spawn.ReseatHinge(a, b);
    const Matrix after = spawn.WorldMatrix();
    EXPECT_NEAR(Vec3TransformCoord(box.ContactForces[0]->position, after).y, 0.0f, 2e-6f);
    EXPECT_NEAR(Vec3TransformCoord(box.ContactForces[1]->position, after).y, 0.0f, 2e-6f);
    EXPECT_EQ(spawn.position, position);
    EXPECT_LT(OrthonormalityError(spawn.rotation), 1e-6f);

    // Contacts straight above one another give no line to level: nothing changes.
    const Matrix before = spawn.rotation;
    spawn.ReseatHinge({1, 0.01f, 1}, {1, -0.01f, 1});
    EXPECT_EQ(spawn.rotation, before);
}

// A model without ground contact that falls below the ground ends the sub-step on it,
// keeping its horizontal speed; the camera still follows its centre of gravity.
TEST_F(GroundContactTest, ModelWithoutContactsStopsOnTheGround) {
    Model& model = LoadText("ball.3dm", MassesText(BoxMasses()) + DragSurfaceText());
    ModelSpawn spawn(&model);
    spawn.startPosition = {0, 0.01f, 0};
    spawn.startVelocity = {2, -3, 1};
    spawn.Reset();
    Frame(spawn);
    EXPECT_EQ(spawn.position.y, 0.0f);
    EXPECT_EQ(spawn.velocity.y, 0.0f);
    EXPECT_NEAR(spawn.velocity.x, 2.0f, 0.01f);
    EXPECT_NEAR(spawn.velocity.z, 1.0f, 0.01f);
    EXPECT_EQ(spawn.worldCg, spawn.position);
}

// Touching down while the forces already lift: the sub-step that touches down places the
// model on its contact, and its rest (the re-entry) leaves it where it is; the next
// sub-step lifts it off with the centre of gravity 0.1 mm higher.
TEST_F(GroundContactTest, TouchdownWhileLiftedWaitsOneSubStep) {
    Model& box = LoadBox("[Forces]\nLift\n[Lift]\nPositionY=0.15\nVectorY=1\nValue=20\n");
    ModelSpawn spawn(&box);
    for (const auto& contact : box.ContactForces) contact->Evaluate();
    spawn.ComputeMassAndCG();
    spawn.trueCg = spawn.pivot;
    spawn.ComputeInertia();
    // Banked a little: contact 0 is lowest, 1.2 mm above the ground, sinking at 1 m/s.
    spawn.rotation = MatrixRotationZ(0.05f);
    spawn.position = {0, 0.161f, 0};
    spawn.velocity = {0, -1, 0};

    constexpr double kH = 1.0 / 120.0;
    spawn.PublishAndStep(kH);
    ASSERT_EQ(spawn.contactState, OneContact);
    EXPECT_EQ(spawn.contactIndex[0], 0);
    EXPECT_EQ(spawn.previousContactState, OneContact);
    EXPECT_EQ(spawn.position.y, 0.0f);
    EXPECT_EQ(spawn.velocity.y, 0.0f);
    const float restingCg = Vec3TransformCoord(spawn.trueCg, spawn.WorldMatrix()).y;

    spawn.PublishAndStep(kH);
    EXPECT_EQ(spawn.contactState, Airborne);
    EXPECT_GT(spawn.worldCg.y - restingCg, 0.0001f);
    EXPECT_LT(spawn.worldCg.y - restingCg, 0.001f);
    EXPECT_GT(spawn.velocity.y, 0.0f);
}

// A hinge of two contacts at one point: no division by zero, nothing that is not finite.
TEST_F(GroundContactTest, CoincidentHingeContacts) {
    const Vector3 points[4] = {{0, 0, 0.3f}, {0, 0, 0.3f}, {0.2f, 0, -0.3f}, {-0.2f, 0, -0.3f}};
    Model& box = LoadBox("", &points);
    ModelSpawn spawn(&box);
    PlaceOnFrontHinge(spawn);
    spawn.rotation = MatrixRotationZ(0.01f);
    for (int i = 0; i < 120; ++i) {
        spawn.PublishAndStep(1.0 / 120.0);
        ASSERT_TRUE(IsFinite(spawn.position) && IsFinite(spawn.velocity) && IsFinite(spawn.angularVelocity)) << i;
        ASSERT_LT(OrthonormalityError(spawn.rotation), 1e-5f) << i;
    }
    EXPECT_TRUE(messages.Messages().empty());

    // Dropped onto such a gear from a height, it lands and stays finite.
    ModelSpawn dropped(&box);
    dropped.startPosition = {0, 0.5f, 0};
    dropped.startRotation = {0.1f, 0.0f, 0.2f};
    dropped.Reset();
    for (int i = 0; i < 120; ++i) {
        Frame(dropped);
        ASSERT_TRUE(IsFinite(dropped.position) && IsFinite(dropped.worldCg)) << i;
    }
    EXPECT_GT(LowestContactHeight(dropped), -0.01f);
    EXPECT_TRUE(messages.Messages().empty());
}

// On four contacts a horizontal push of less than 5 % of the weight is held; a larger one
// moves the model.
TEST_F(GroundContactTest, StandingHoldsSmallPushes) {
    auto push = RegisterValue("Push", 0.0);
    Model& box = LoadBox("[Forces]\nPusher\n[Pusher]\nPositionY=0.15\nVectorZ=1\nValue=Push\n");
    ModelSpawn spawn(&box);
    spawn.startPosition = {0, 0.3f, 0};
    spawn.Reset();
    for (int i = 0; i < 60; ++i) Frame(spawn);
    ASSERT_EQ(spawn.contactState, FourContacts);
    const double weight = Weight(spawn);

    push->value = 0.04 * weight;
    const Vector3 before = spawn.position;
    for (int i = 0; i < 30; ++i) Frame(spawn);
    EXPECT_LT(Vec3Length(spawn.position - before), 1e-6f);

    push->value = 0.06 * weight;
    for (int i = 0; i < 30; ++i) Frame(spawn);
    EXPECT_GT(spawn.position.z, before.z + 0.01f);
    EXPECT_EQ(spawn.contactState, FourContacts);
}

}  // namespace
