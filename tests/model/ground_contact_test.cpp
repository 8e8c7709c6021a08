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
    // The box with its masses moved horizontally by (dx, dz): its centre of gravity moves
    // with them, past an edge of its contacts when far enough.
    Model& LoadShiftedBox(float dx, float dz) {
        std::vector<TestMass> masses = BoxMasses();
        for (TestMass& mass : masses) mass.x += dx, mass.z += dz;
        Vector3 points[4];
        BoxContacts(points);
        return LoadText("shifted" + std::to_string(++loaded_) + ".3dm",
                        MassesText(masses) + ContactsText(points) + DragSurfaceText());
    }
    // Mass properties about the centre of gravity, the contacts evaluated; the instance in
    // the given state with its pivot for it. Each sub-step of the instance then ends right
    // after its first transition (no re-entry).
    static void Construct(ModelSpawn& spawn, ContactState state, int32_t previous, bool oneTransition = true) {
        for (const auto& contact : spawn.model->ContactForces) contact->Evaluate();
        spawn.ComputeMassAndCG();
        spawn.trueCg = spawn.pivot;
        spawn.ComputeInertia();
        spawn.contactState = state;
        spawn.previousContactState = previous;
        spawn.pivot = spawn.PivotForContactState();
        if (oneTransition) spawn.reentryLimit = 0;
    }
    // World point of a contact under the instance's current placement.
    static Vector3 ContactAt(const ModelSpawn& spawn, int i) {
        return Vec3TransformCoord(spawn.model->ContactForces[i]->position, spawn.WorldMatrix());
    }
    static Vector3 OnGround(Vector3 v) {
        v.y = 0.0f;
        return v;
    }
    int loaded_ = 0;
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

// The lowest contact under the next placement touches down; among equal heights the first
// examined wins (0, 1, 2, 3 in the air; on one contact the neighbour before it).
TEST_F(GroundContactTest, TheLowestContactTouchesDownAndTiesGoToTheFirstExamined) {
    Model& box = LoadBox();
    const struct {
        const char* name;
        Matrix rotation;
        int32_t contact;
    } cases[] = {
        {"level: all four equal", MatrixIdentity(), 0},
        {"left side down: 0 and 3 equal", MatrixRotationZ(0.1f), 0},
        {"right side down: 1 and 2 equal", MatrixRotationZ(-0.1f), 1},
        {"rear down: 2 and 3 equal", MatrixRotationX(-0.1f), 2},
        {"right and rear down", MatrixRotationZ(-0.1f) * MatrixRotationX(-0.05f), 2},
        {"left and rear down", MatrixRotationZ(0.1f) * MatrixRotationX(-0.05f), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelSpawn spawn(&box);
        Construct(spawn, Airborne, Airborne);
        spawn.rotation = c.rotation;
        spawn.position = {0, 0, 0};
        // The lowest contact 0.5 mm up, sinking at 1 m/s: it meets the ground in this sub-step.
        spawn.position.y = 0.0005f - LowestContactHeight(spawn);
        spawn.velocity = {0, -1, 0};
        const Vector3 expected = OnGround(ContactAt(spawn, c.contact));
        spawn.PublishAndStep(1.0 / 120.0);
        EXPECT_EQ(spawn.contactState, OneContact);
        EXPECT_EQ(spawn.previousContactState, Airborne);
        EXPECT_EQ(spawn.contactIndex[0], c.contact);
        ExpectNear(spawn.position, expected, 1e-6f);
        EXPECT_EQ(spawn.velocity.y, 0.0f);
    }

    // On contact 0, both neighbours (3 before it, 1 after it) reach the ground together: the
    // hinge is made with 3. With contact 1 lower it is made with 1.
    for (const auto& c : {std::pair{0.0f, 3}, std::pair{-0.01f, 1}}) {
        ModelSpawn spawn(&box);
        Construct(spawn, OneContact, OneContact);
        spawn.contactIndex[0] = 0;
        spawn.pivot = spawn.PivotForContactState();
        spawn.rotation = MatrixRotationZ(c.first);
        spawn.position = {0, 0, 0};
        const Matrix start = spawn.WorldMatrix();
        spawn.PublishAndStep(1.0 / 120.0);
        EXPECT_EQ(spawn.contactState, Hinge) << c.second;
        EXPECT_EQ(spawn.previousContactState, OneContact);
        EXPECT_EQ(spawn.contactIndex[0], 0);
        EXPECT_EQ(spawn.contactIndex[1], c.second);
        const Vector3 midpoint =
            (box.ContactForces[0]->position + box.ContactForces[static_cast<size_t>(c.second)]->position) * 0.5f;
        ExpectNear(spawn.position, OnGround(Vec3TransformCoord(midpoint, start)), 1e-6f);
        EXPECT_EQ(spawn.angularVelocity, (Vector3{}));
    }
}

// A hinge tips onto the contact that the centre of gravity lies beyond (not in the sub-step
// after it came from one contact); four contacts tip onto the hinge of the edge it lies
// beyond (not in the sub-step after they came from a hinge).
TEST_F(GroundContactTest, TippingFromAHingeToOneContactAndFromFourContactsToAHinge) {
    const struct {
        const char* name;
        float dx;
        int32_t previous;
        int32_t state, contact;
    } hinges[] = {
        {"beyond contact 0", -0.5f, Hinge, OneContact, 0},
        {"beyond contact 1", 0.5f, Hinge, OneContact, 1},
        {"between them", 0.0f, Hinge, Hinge, 0},
        {"beyond contact 0, just off one contact", -0.5f, OneContact, Hinge, 0},
    };
    for (const auto& c : hinges) {
        SCOPED_TRACE(c.name);
        Model& box = LoadShiftedBox(c.dx, 0.0f);
        ModelSpawn spawn(&box);
        Construct(spawn, Hinge, c.previous);
        spawn.contactIndex[0] = 0;
        spawn.contactIndex[1] = 1;
        spawn.pivot = spawn.PivotForContactState();
        spawn.rotation = MatrixRotationX(0.2f);  // on the front hinge, the rear contacts up
        spawn.position = {0, 0, 0};
        const Vector3 tippedOnto = OnGround(ContactAt(spawn, c.contact));
        spawn.PublishAndStep(1.0 / 120.0);
        EXPECT_EQ(spawn.contactState, c.state);
        EXPECT_EQ(spawn.previousContactState, Hinge);
        EXPECT_EQ(spawn.contactIndex[0], c.contact);
        if (c.state == OneContact) ExpectNear(spawn.position, tippedOnto, 1e-6f);
    }

    const struct {
        const char* name;
        float dx, dz;
        int32_t previous;
        int32_t state, first, second;
    } fours[] = {
        {"beyond the front edge", 0.0f, 0.5f, FourContacts, Hinge, 0, 1},
        {"beyond the right edge", 0.5f, 0.0f, FourContacts, Hinge, 1, 2},
        {"beyond the rear edge", 0.0f, -0.5f, FourContacts, Hinge, 2, 3},
        {"beyond the left edge", -0.5f, 0.0f, FourContacts, Hinge, 3, 0},
        {"inside", 0.0f, 0.0f, FourContacts, FourContacts, -1, -1},
        {"beyond the front edge, just off a hinge", 0.0f, 0.5f, Hinge, FourContacts, -1, -1},
    };
    for (const auto& c : fours) {
        SCOPED_TRACE(c.name);
        Model& box = LoadShiftedBox(c.dx, c.dz);
        ModelSpawn spawn(&box);
        Construct(spawn, FourContacts, c.previous);
        spawn.contactIndex[0] = spawn.contactIndex[1] = -1;
        spawn.position = {0, 0, 0};
        const Matrix start = spawn.WorldMatrix();
        spawn.PublishAndStep(1.0 / 120.0);
        EXPECT_EQ(spawn.contactState, c.state);
        EXPECT_EQ(spawn.previousContactState, FourContacts);
        if (c.state != Hinge) continue;
        EXPECT_EQ(spawn.contactIndex[0], c.first);
        EXPECT_EQ(spawn.contactIndex[1], c.second);
        const Vector3 midpoint = (box.ContactForces[static_cast<size_t>(c.first)]->position +
                                  box.ContactForces[static_cast<size_t>(c.second)]->position) *
                                 0.5f;
        ExpectNear(spawn.position, OnGround(Vec3TransformCoord(midpoint, start)), 1e-6f);
    }
}

// Standing on four contacts, a contact more than 1 mm in the ground (under the placement at
// the start of the sub-step) sends the model back into the air from its centre of gravity.
TEST_F(GroundContactTest, FourContactsEscapeToTheAirWhenAContactIsMoreThanAMillimetreDeep) {
    Model& box = LoadBox();
    for (const auto& c : {std::pair{0.0009f, FourContacts}, std::pair{0.0011f, Airborne}}) {
        SCOPED_TRACE(c.first);
        ModelSpawn spawn(&box);
        Construct(spawn, FourContacts, FourContacts);
        spawn.position = {0, 0, 0};
        // Rolled so that the left contacts lie c.first deep.
        spawn.rotation = MatrixRotationZ(std::asin(c.first / 0.2f));
        ASSERT_NEAR(ContactAt(spawn, 0).y, -c.first, 1e-7f);
        const Vector3 cg = Vec3TransformCoord(spawn.trueCg, spawn.WorldMatrix());
        spawn.PublishAndStep(1.0 / 120.0);
        EXPECT_EQ(spawn.contactState, c.second);
        EXPECT_EQ(spawn.previousContactState, FourContacts);
        if (c.second == Airborne) ExpectNear(spawn.position, OnGround(cg), 1e-6f);
    }
}

// A touchdown that the interpolation puts less than 0.1 ms into the sub-step is taken at
// its start: the whole sub-step is then flown on the ground, and the model, placed where the
// contact was at the start, moves on for the full sub-step; from 0.1 ms on, the time before
// the touchdown is flown in the air and the ground part is shorter by it.
TEST_F(GroundContactTest, TouchdownsEarlierThanATenthOfAMillisecondCountFromTheStart) {
    Model& box = LoadBox();
    constexpr double kH = 1.0 / 120.0;
    constexpr float kSpeed = 10.0f;
    for (double height : {0.00002, 0.00009, 0.0001, 0.000106, 0.00012, 0.0003}) {
        SCOPED_TRACE(height);
        ModelSpawn spawn(&box);
        Construct(spawn, Airborne, Airborne, false);
        spawn.position = {0, static_cast<float>(spawn.trueCg.y + height), 0};  // every contact at that height
        spawn.velocity = {kSpeed, -1, 0};
        spawn.PublishAndStep(kH);
        EXPECT_EQ(spawn.contactState, FourContacts);
        // Sinking at 1 m/s and more, the contacts meet the ground within height seconds.
        const double travelled = spawn.position.x / kSpeed;
        if (height <= 0.0001) {
            EXPECT_NEAR(travelled, kH, 1e-6);
        } else {
            EXPECT_LT(travelled, kH - 0.0001 + 1e-6);
            EXPECT_GT(travelled, kH - height - 1e-6);
        }
    }
}

// On a hinge the third contact's touchdown counts from the start below 1 ms (not 0.1 ms):
// the rear of the box, 0.6 m behind the front hinge, comes down at a little over 0.6 m/s.
TEST_F(GroundContactTest, AThirdContactTouchdownEarlierThanAMillisecondCountsFromTheStart) {
    Model& box = LoadBox();
    constexpr double kH = 1.0 / 120.0;
    constexpr float kSpeed = 10.0f;  // along the hinge
    for (double height : {0.0003, 0.0006, 0.00065, 0.0007, 0.001}) {
        SCOPED_TRACE(height);
        ModelSpawn spawn(&box);
        Construct(spawn, Hinge, Hinge, false);
        spawn.contactIndex[0] = 0;
        spawn.contactIndex[1] = 1;
        spawn.pivot = spawn.PivotForContactState();
        spawn.rotation = MatrixRotationX(static_cast<float>(std::asin(height / 0.6)));
        spawn.position = {0, 0, 0};
        spawn.velocity = {kSpeed, 0, 0};
        spawn.angularVelocity = {-1, 0, 0};
        ASSERT_NEAR(ContactAt(spawn, 2).y, height, 1e-7);
        spawn.PublishAndStep(kH);
        EXPECT_EQ(spawn.contactState, FourContacts);
        EXPECT_EQ(spawn.contactIndex[2], 2);
        EXPECT_EQ(spawn.contactIndex[3], 3);
        const double travelled = spawn.position.x / kSpeed;
        if (height <= 0.0006) {  // touchdown before 1 ms
            EXPECT_NEAR(travelled, kH, 1e-6);
        } else {
            EXPECT_LT(travelled, kH - 0.001 + 1e-6);
            EXPECT_GT(travelled, kH - height / 0.6 - 1e-6);
        }
    }
}

}  // namespace
