// One physics sub-step through the ground-contact state machine: in the air, pivoting on
// one contact, resting on a hinge of two neighbouring contacts, or standing on all four.
// A sub-step that changes state part-way finishes with the rest of its time in the new
// state (a re-entry), at most kMaxContactReentries times.
//
// The ground is the plane y = 0. The small limits are formed from the single-precision
// 1e-5 as the models were tuned against them: 1e-4, 1e-3 and 0.1 are that value times 10,
// 100 and 10000 (just under the decimal values).

#include "model/frame_matrix.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTiny = static_cast<double>(1e-5f);
constexpr double kTiny10 = kTiny * 10.0;
constexpr double kTiny100 = kTiny * 100.0;
constexpr double kTiny10000 = kTiny * 10000.0;
constexpr double kReseatLimit = static_cast<double>(0.0005f);
constexpr double kHoldFraction = 0.05;
constexpr double kGravity = static_cast<double>(GravityAcceleration);
constexpr float kHalf = 1.0f / 2.0f;
constexpr float kQuarter = 1.0f / 4.0f;
const Vector3 kUp{0.0f, 1.0f, 0.0f};

Vector3 ContactPosition(const Model& model, int32_t index) { return model.ContactForces[index & 3]->position; }
const ForceContact& Contact(const Model& model, int32_t index) { return *model.ContactForces[index & 3]; }

float HeightUnder(const Vector3& bodyPoint, const Matrix& placement) {
    return Vec3TransformCoord(bodyPoint, placement).y;
}

struct Lowest {
    float height = 1e38f;
    int32_t index = 0;
};

// The lowest of the contacts under the placement; the first examined wins a tie.
template <size_t N>
Lowest LowestContact(const Model& model, const int32_t (&indices)[N], const Matrix& placement) {
    Lowest lowest;
    for (int32_t index : indices) {
        const float height = HeightUnder(ContactPosition(model, index), placement);
        if (height < lowest.height) {
            lowest.height = height;
            lowest.index = index;
        }
    }
    return lowest;
}

// When the linearly interpolated height of a contact crosses zero within the sub-step of
// length h, from its height under the start placement to heightAtEnd. Equal heights give
// no crossing (0).
double TouchdownTime(const Model& model, int32_t index, float heightAtEnd, const Matrix& start, double h) {
    const double heightAtStart = HeightUnder(ContactPosition(model, index), start);
    const double change = static_cast<double>(heightAtEnd) - heightAtStart;
    if (change == 0.0) return 0.0;
    return -heightAtStart * h / change;
}

// The horizontal normal (e x up) of a line through two points, from e.
Vector3 HorizontalNormal(const Vector3& e) { return {-e.z, 0.0f, e.x}; }

}  // namespace

double ModelSpawn::IntegrateToTouchdown(int32_t index, float heightAtEnd, const Matrix& start, double h,
                                        double minimum) {
    const double t = TouchdownTime(*model, index, heightAtEnd, start, h);
    if (!(t >= minimum && t < h)) return 0.0;  // also when t is not a number
    Integrate(t);
    AcceptNextState();
    return t;
}

bool ModelSpawn::Step(double h) {
    CurrentModelInstance = this;
    switch (contactState) {
    case Airborne: StepAirborne(h); break;
    case OneContact: StepOneContact(h); break;
    case Hinge: StepHinge(h); break;
    default: StepFourContacts(h); break;
    }
    return true;
}

void ModelSpawn::Reenter(double h) {
    if (reentries_ >= std::min(reentryLimit, kMaxContactReentries)) {
        // The state machine keeps changing state without using up the time: end the
        // sub-step with the reference point of the state reached.
        ++reentryCapHits;
        pivot = PivotForContactState();
        worldCg = Vec3TransformCoord(trueCg, WorldMatrix());
        return;
    }
    ++reentries_;
    PublishAndStep(h);
}

Vector3 ModelSpawn::PivotForContactState() const {
    const Model& m = *model;
    switch (contactState) {
    case Airborne: return trueCg;
    case OneContact: return ContactPosition(m, contactIndex[0]);
    case Hinge: return (ContactPosition(m, contactIndex[0]) + ContactPosition(m, contactIndex[1])) * kHalf;
    default:
        return (ContactPosition(m, 0) + ContactPosition(m, 1) + ContactPosition(m, 2) + ContactPosition(m, 3)) *
               kQuarter;
    }
}

void ModelSpawn::LiftToAir(double h) {
    position = Vec3TransformCoord(trueCg, WorldMatrix());
    position.y = static_cast<float>(static_cast<double>(position.y) + kTiny10);
    contactState = Airborne;
    Reenter(h);
}

void ModelSpawn::StepAirborne(double h) {
    pivot = trueCg;
    SumForces();
    force = Vec3TransformCoord(force, rotation);
    force.y = static_cast<float>(force.y - kGravity * mass);
    Integrate(h);

    if (model->GroundContactEnabled == 0) {
        AcceptNextState();
        if (position.y < 0.0f) {
            position.y = 0.0f;
            velocity.y = 0.0f;
        }
        // The pivot is the centre of gravity here: the camera keeps following it.
        worldCg = position;
        return;
    }

    static constexpr int32_t kAll[4] = {0, 1, 2, 3};
    const Lowest lowest = LowestContact(*model, kAll, PlacementMatrix(pivot, nextRotation, nextPosition));
    if (lowest.height > kTiny || previousContactState == OneContact) {
        AcceptNextState();
        worldCg = position;
        previousContactState = Airborne;
        return;
    }

    // Touchdown: integrate up to the moment the lowest contact meets the ground, then pivot
    // on it with the rest of the sub-step.
    const Matrix start = WorldMatrix();
    const double t = IntegrateToTouchdown(lowest.index, lowest.height, start, h, kTiny10);
    previousContactState = Airborne;
    contactState = OneContact;
    contactIndex[0] = lowest.index;
    position = Vec3TransformCoord(ContactPosition(*model, lowest.index), start);
    position.y = 0.0f;
    velocity.y = 0.0f;
    Reenter(h - t);
}

void ModelSpawn::StepOneContact(double h) {
    const int32_t c = contactIndex[0] & 3;
    pivot = ContactPosition(*model, c);
    SumForces();
    force = Vec3TransformCoord(force, rotation);
    const Vector3 weight{0.0f, static_cast<float>(-(mass * kGravity)), 0.0f};
    force += weight;

    if (force.y > kTiny) {
        if (previousContactState == Airborne) {
            // The sub-step right after touchdown passes without motion.
            previousContactState = OneContact;
            return;
        }
        previousContactState = OneContact;
        LiftToAir(h);
        return;
    }

    // Resting on the contact: the weight's torque about it, along the body's -y axis.
    const Vector3 r = trueCg - pivot;
    torque.x += -r.z * weight.y;
    torque.z += r.x * weight.y;
    velocity.y = 0.0f;
    position.y = 0.0f;
    force.y = 0.0f;

    const ForceContact& contact = Contact(*model, c);
    Vector3 rolling = Vec3TransformCoord(contact.vector, rotation);
    rolling.y = 0.0f;
    ApplyGroundFriction(rolling, 1.0 - contact.coeffOfFriction, 1.0 - contact.offsetFactor);
    Integrate(h);

    const int32_t neighbours[2] = {(c + 3) & 3, (c + 1) & 3};
    const Lowest lowest = LowestContact(*model, neighbours, PlacementMatrix(pivot, nextRotation, nextPosition));
    contactIndex[1] = lowest.index;
    if (lowest.height >= kTiny) {
        AcceptNextState();
        worldCg = Vec3TransformCoord(trueCg, WorldMatrix());
        previousContactState = OneContact;
        return;
    }

    // A second contact touches: go on on the hinge of the two.
    const Matrix start = WorldMatrix();
    worldCg = Vec3TransformCoord(trueCg, start);
    const double t = IntegrateToTouchdown(lowest.index, lowest.height, start, h, kTiny10);
    if (previousContactState == Hinge) {
        previousContactState = OneContact;
        return;
    }
    previousContactState = OneContact;
    contactState = Hinge;
    const int32_t s = lowest.index;
    position = Vec3TransformCoord((ContactPosition(*model, c) + ContactPosition(*model, s)) * kHalf, start);
    position.y = 0.0f;
    velocity.y = 0.0f;
    angularVelocity = {};
    Reenter(h - t);
}

void ModelSpawn::StepHinge(double h) {
    const int32_t c = contactIndex[0] & 3;
    const int32_t s = contactIndex[1] & 3;
    const Vector3 pc = ContactPosition(*model, c);
    const Vector3 ps = ContactPosition(*model, s);
    position.y = 0.0f;
    velocity.y = 0.0f;
    pivot = (pc + ps) * kHalf;
    ComputeInertia();
    SumForces();
    force = Vec3TransformCoord(force, rotation);

    if (force.y > kGravity * mass) {
        previousContactState = Hinge;
        LiftToAir(h);
        return;
    }

    // Tipping over one of the two contacts.
    const Matrix start = WorldMatrix();
    const Vector3 a = Vec3TransformCoord(pc, start);
    const Vector3 b = Vec3TransformCoord(ps, start);
    RefreshForces();
    const Vector3 n = HorizontalNormal(b - a);
    const double momentC = HingeMoment(MatrixMultiply(start, BuildFrameMatrix(a, a + n, a + kUp)));
    if (momentC >= kTiny10 && previousContactState != OneContact) {
        previousContactState = Hinge;
        contactState = OneContact;
        position = a;
        position.y = 0.0f;
        Reenter(h);
        return;
    }
    const Vector3 nb = HorizontalNormal(a - b);
    const double momentS = HingeMoment(MatrixMultiply(start, BuildFrameMatrix(b, b + nb, b + kUp)));
    if (momentS >= kTiny10 && previousContactState != OneContact) {
        previousContactState = Hinge;
        contactState = OneContact;
        contactIndex[0] = s;
        position = b;
        position.y = 0.0f;
        Reenter(h);
        return;
    }

    // Resting on the hinge.
    ApplyHingeReactions(momentC, momentS);
    const ForceContact& contactC = Contact(*model, c);
    const ForceContact& contactS = Contact(*model, s);
    Vector3 rolling = Vec3Normalize(Vec3TransformCoord((contactC.vector + contactS.vector) * kHalf, rotation));
    rolling.y = 0.0f;
    ApplyGroundFriction(rolling, 1.0 - (contactC.coeffOfFriction + contactS.coeffOfFriction) / 2.0,
                        1.0 - (contactC.offsetFactor + contactS.offsetFactor) / 2.0);
    Integrate(h);

    int32_t third = 0;
    while (third == c || third == s) ++third;
    contactIndex[2] = third;
    const Vector3 pt = ContactPosition(*model, third);
    const float thirdHeight = HeightUnder(pt, PlacementMatrix(pivot, nextRotation, nextPosition));
    if (thirdHeight >= 0.0f) {
        AcceptNextState();
        const Matrix accepted = WorldMatrix();
        worldCg = Vec3TransformCoord(trueCg, accepted);
        previousContactState = Hinge;
        const Vector3 ac = Vec3TransformCoord(pc, accepted);
        const Vector3 bs = Vec3TransformCoord(ps, accepted);
        if (std::fabs(ac.y) > kReseatLimit || std::fabs(bs.y) > kReseatLimit) ReseatHinge(ac, bs);
        return;
    }

    // The third contact touches: stand on all four.
    const Matrix before = WorldMatrix();
    const double t = IntegrateToTouchdown(third, thirdHeight, before, h, kTiny100);
    if (previousContactState == FourContacts) {
        previousContactState = Hinge;
        return;
    }
    previousContactState = Hinge;
    contactState = FourContacts;
    int32_t fourth = 0;
    while (fourth == c || fourth == s || fourth == third) ++fourth;
    contactIndex[3] = fourth;
    position = Vec3TransformCoord((pc + ps + pt + ContactPosition(*model, fourth)) * kQuarter, before);
    position.y = 0.0f;
    velocity.y = 0.0f;
    angularVelocity = {};
    Reenter(h - t);
}

void ModelSpawn::StepFourContacts(double h) {
    const Model& m = *model;
    position.y = 0.0f;
    velocity.y = 0.0f;
    pivot = (ContactPosition(m, 0) + ContactPosition(m, 1) + ContactPosition(m, 2) + ContactPosition(m, 3)) * kQuarter;
    ComputeInertia();
    SumForces();
    force = Vec3TransformCoord(force, rotation);

    if (force.y > kGravity * mass) {
        previousContactState = FourContacts;
        LiftToAir(h);
        return;
    }

    const Matrix start = WorldMatrix();
    RefreshForces();

    // Tipping over an edge onto a hinge (not right after coming down from one).
    if (previousContactState != Hinge) {
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t j = (i + 1) & 3;
            const Vector3 a = Vec3TransformCoord(ContactPosition(m, i), start);
            const Vector3 b = Vec3TransformCoord(ContactPosition(m, j), start);
            const Vector3 n = HorizontalNormal(b - a);
            const double moment = HingeMoment(MatrixMultiply(start, BuildFrameMatrix(a, a + n, a + kUp)));
            if (moment < kTiny10000) continue;
            previousContactState = FourContacts;
            contactState = Hinge;
            contactIndex[1] = i;
            contactIndex[0] = (i + 3) & 3;
            position = Vec3TransformCoord((ContactPosition(m, contactIndex[0]) + ContactPosition(m, i)) * kHalf, start);
            position.y = 0.0f;
            Reenter(h);
            return;
        }
    }

    // Standing: small horizontal forces are held by the contacts.
    velocity.y = 0.0f;
    position.y = 0.0f;
    force.y = 0.0f;
    if (Vec3Length(force) < kHoldFraction * kGravity * mass) {
        force.x = 0.0f;
        force.z = 0.0f;
        torque.y = 0.0f;
    }
    torque.x = 0.0f;
    torque.z = 0.0f;

    Vector3 rolling{};
    double friction = 0.0, offset = 0.0;
    for (int32_t i = 0; i < 4; ++i) {
        rolling += Contact(m, i).vector;
        friction += Contact(m, i).coeffOfFriction;
        offset += Contact(m, i).offsetFactor;
    }
    rolling = Vec3TransformCoord(rolling * kQuarter, rotation);
    rolling.y = 0.0f;
    ApplyGroundFriction(rolling, 1.0 - friction / 4.0, 1.0 - offset / 4.0);
    Integrate(h);
    AcceptNextState();

    static constexpr int32_t kAll[4] = {0, 1, 2, 3};
    const Lowest lowest = LowestContact(m, kAll, start);
    if (lowest.height < -kTiny100) {
        // A contact has gone into the ground: start again from the air, the step kept.
        previousContactState = FourContacts;
        contactState = Airborne;
        position = Vec3TransformCoord(trueCg, start);
        position.y = 0.0f;
        Reenter(h);
        return;
    }
    worldCg = Vec3TransformCoord(trueCg, start);
    previousContactState = FourContacts;
}
