// Rigid-body arithmetic of a model instance: mass, centre of gravity and moments of inertia
// from the point masses, the publication of the motion before each sub-step, the sum of
// forces and torques, and the integration of one time step into the next state.

#include "expr/published_values.h"
#include "expr/source_context.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// One flag serves all models: after the first message of its kind, other models with the same
// trouble stay silent while the flag is 0.
uint8_t NoMassWarningPending = 1;
uint8_t NoInertiaWarningPending = 1;
uint8_t NonFiniteMotionWarningPending = 1;

namespace {

// Weights are divided by the single-precision 9.81, widened.
constexpr double kGravity = static_cast<double>(GravityAcceleration);
// The substitute for a missing mass or missing moments: the single-precision 0.001.
constexpr double kSubstitute = static_cast<double>(0.001f);
// A moment below this on a single axis replaces all three; Integrate divides by each of them.
constexpr double kMinimumMoment = static_cast<double>(1e-6f);
constexpr float kZeroBand = 1e-5f;

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A NaN fails both comparisons and passes through unchanged, so AcceptNextState can still catch
// it; an infinity becomes the limit.
float Limit(float value, double limit) {
    const double v = value;
    if (v > limit) return static_cast<float>(limit);
    if (v < -limit) return static_cast<float>(-limit);
    return value;
}

}  // namespace

// Weighted mean of the mass positions, left in pivot rather than trueCg. Weights of 9.81 N at x =
// 0 and 19.62 N at x = 3 give masses 1 and 2, sx = 6, w = 3 and pivot.x = 2. It evaluates the
// masses, which ComputeInertia does not, so it has to run first.
void ModelSpawn::ComputeMassAndCG() {
    double w = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
    for (BaseMass& item : model->Masses) {
        item.Evaluate();
        const double m = item.weight / kGravity;
        w += m;
        sx += m * item.position.x;
        sy += m * item.position.y;
        sz += m * item.position.z;
    }
    const float narrowed = static_cast<float>(w);
    // The substitute mass keeps the divisions below, and the one in Integrate, away from zero.
    // With an empty list the sums are 0, so the centre falls on the body origin.
    if (narrowed >= -kZeroBand && narrowed <= kZeroBand) {
        w = kSubstitute;
        // An empty file was said to be empty at its load: that it weighs nothing says no more.
        if (NoMassWarningPending == 1 && !model->FileSaidEmpty) {
            NoMassWarningPending = 0;
            const SourceContext source(model->dataFilePath);  // counted with the file's load messages
            ShowModelDefinitionError("Model " + model->dataFilePath +
                                     " has no Mass: its list [Masses] is missing, empty or weighs nothing");
        }
    }
    pivot = {static_cast<float>(sx / w), static_cast<float>(sy / w), static_cast<float>(sz / w)};
    mass = w;
}

// Moments about the current pivot, so pivot must be set first and the call repeated when it moves,
// as the hinge and four-contact states do. Products of inertia are left out; the axes are treated
// as independent.
void ModelSpawn::ComputeInertia() {
    double ixx = 0.0, iyy = 0.0, izz = 0.0;
    for (const BaseMass& item : model->Masses) {
        const double m = item.weight / kGravity;
        const double dx = static_cast<double>(item.position.x) - pivot.x;
        const double dy = static_cast<double>(item.position.y) - pivot.y;
        const double dz = static_cast<double>(item.position.z) - pivot.z;
        ixx += m * (dy * dy + dz * dz);
        iyy += m * (dx * dx + dz * dz);
        izz += m * (dx * dx + dy * dy);
    }
    // Two masses of 1 kg at x = -1 and x = 1 about the origin give ixx = 0 and iyy = izz = 2; the
    // zero makes all three 0.001.
    if (ixx < kMinimumMoment || iyy < kMinimumMoment || izz < kMinimumMoment) {
        ixx = iyy = izz = kSubstitute;
        // Without any mass the message about the mass says it all.
        if (NoInertiaWarningPending == 1 && !model->Masses.empty()) {
            NoInertiaWarningPending = 0;
            const SourceContext source(model->dataFilePath);
            ShowModelDefinitionError("Model " + model->dataFilePath +
                                     " has no Inertial Moment(s): its masses in [Masses] do not spread out in all "
                                     "three directions");
        }
    }
    inertia = {static_cast<float>(ixx), static_cast<float>(iyy), static_cast<float>(izz)};
}

// Inverse of the current rotation, recomputed only after rotation has changed. The reference
// points at the kept matrix, which a later call may overwrite, so copy it if rotation can change
// while it is in use.
const Matrix& ModelSpawn::ToBody() const {
    // Compared by its bytes: the same bytes give the same inverse.
    if (!toBodyKept_ || std::memcmp(&toBodyRotation_, &rotation, sizeof rotation) != 0) {
        toBody_ = InverseRotation(rotation);
        toBodyRotation_ = rotation;
        toBodyKept_ = true;
    }
    return toBody_;
}

// Reenter comes back through here, so the rest of a split sub-step also starts with freshly
// published values. Contacts are evaluated before those values are written.
bool ModelSpawn::PublishAndStep(double h) {
    if (model->GroundContactEnabled == 1)
        for (const auto& contact : model->ContactForces) contact->Evaluate();

    const Matrix toBody = ToBody();
    ModelVariables& out = PublishedModelVariables;
    out.LocationX = position.x;
    out.LocationY = position.y;
    out.LocationZ = position.z;
    const Vector3 orientation = Vec3TransformCoord(Vector3{0.0f, 0.0f, 1.0f}, rotation);
    out.OrientationX = orientation.x;
    out.OrientationY = orientation.y;
    out.OrientationZ = orientation.z;
    const Vector3 speed = Vec3TransformCoord(velocity, toBody);
    out.SpeedX = speed.x;
    out.SpeedY = speed.y;
    out.SpeedZ = speed.z;
    out.CGX = trueCg.x;
    out.CGY = trueCg.y;
    out.CGZ = trueCg.z;
    out.TotalWeight = static_cast<double>(GravityAcceleration) * mass;
    const float length = Vec3Length(velocity);
    // A speed under 1e-5 has no usable direction; the world's +Z stands in and avoids a division
    // by zero.
    const Vector3 direction = length < kZeroBand ? Vector3{0.0f, 0.0f, 1.0f} : velocity * (1.0f / length);
    const Vector3 speedVector = Vec3TransformCoord(direction, toBody);
    out.SpeedVectorX = speedVector.x;
    out.SpeedVectorY = speedVector.y;
    out.SpeedVectorZ = speedVector.z;
    // Not passed through toBody: angular velocity is already held in body axes, as Integrate's use
    // of it shows.
    out.AngularSpeedX = angularVelocity.x * DegreesPerRadian;
    out.AngularSpeedY = angularVelocity.y * DegreesPerRadian;
    out.AngularSpeedZ = angularVelocity.z * DegreesPerRadian;
    const Vector3 up = Vec3TransformCoord(Vector3{0.0f, 1.0f, 0.0f}, toBody);
    out.UpVecX = up.x;
    out.UpVecY = up.y;
    out.UpVecZ = up.z;

    return Step(h);
}

// Sums loads in body axes, with torque about pivot, so pivot must be set before the call. Weight
// is not included: the callers add it and turn force into world axes, while torque stays in body
// axes to match inertia.
void ModelSpawn::SumForces() {
    force = {};
    torque = {};
    for (Force& item : model->Forces) {
        CurrentModelInstance = this;
        item.Evaluate();
        const Vector3 f = item.AppliedForce();
        force += f;
        torque += Cross(item.position - pivot, f);
    }
    const Matrix world = WorldMatrix();
    // The shorter list sets the count, so neither is read past its end.
    const size_t zones = std::min(windPlacements.size(), model->Winds.size());
    for (size_t i = 0; i < zones; ++i) {
        CurrentModelInstance = this;
        model->Winds[i].Update(world, rotation, windPlacements[i]);
    }
    const BodyState state{pivot, velocity, angularVelocity, rotation, world};
    const Matrix toBody = ToBody();
    for (ForceWind& surface : model->WindForces) {
        CurrentModelInstance = this;
        surface.ComputeForce(state, toBody);
        const Vector3 f = surface.AppliedForce();
        force += f;
        torque += Cross(surface.position - pivot, f);
    }
}

// Writes only the next state. The contact states can therefore test heights under the new pose
// and, on a touchdown, integrate again from the same start with a shorter h. Expects force in
// world axes and torque in body axes.
void ModelSpawn::Integrate(double h) {
    // While the launch waits, the next state equals the present one, so accepting it causes no
    // motion.
    if (isPlayer == 1 && LaunchDeferred == 1) {
        nextPosition = position;
        nextVelocity = velocity;
        nextAngularVelocity = angularVelocity;
        nextRotation = rotation;
        return;
    }
    const float inverseMass = 1.0f / static_cast<float>(mass);
    Vector3 a = force * inverseMass;
    // Each component is limited on its own, which can turn the vector: with a limit of 50, (100,
    // 10, 0) becomes (50, 10, 0).
    a = {Limit(a.x, maxAcceleration), Limit(a.y, maxAcceleration), Limit(a.z, maxAcceleration)};

    const float hf = static_cast<float>(h);
    const Vector3 dv = a * hf;
    nextVelocity = velocity + dv;
    // Constant acceleration over the step: velocity 2, acceleration 10 and h = 0.1 give dv = 1 and
    // a move of 0.2 + 0.05 = 0.25.
    nextPosition = position + velocity * hf + (dv * hf) * (1.0f / 2.0f);

    Vector3 alpha{torque.x / inertia.x, torque.y / inertia.y, torque.z / inertia.z};
    alpha = {Limit(alpha.x, maxAngularAcceleration), Limit(alpha.y, maxAngularAcceleration),
             Limit(alpha.z, maxAngularAcceleration)};
    const Vector3 dw = alpha * hf;
    // The damping is per call and not scaled by h, so the step rate affects it: 120 calls leave
    // about 0.55 of the spin. The angle below uses the undamped values.
    nextAngularVelocity = (angularVelocity + dw) * 0.995f;

    const Vector3 theta = angularVelocity * hf + (dw * hf) * (1.0f / 2.0f);
    Matrix turn = MatrixRotationZ(theta.z);
    turn = MatrixMultiply(MatrixRotationY(theta.y), turn);
    turn = MatrixMultiply(MatrixRotationX(theta.x), turn);
    // The turn stands on the left and so applies first, about the body's own axes: X, then Y, then
    // Z, then the old rotation.
    nextRotation = MatrixMultiply(turn, rotation);
}

void ReportNonFiniteMotion(const Model& model) {
    if (NonFiniteMotionWarningPending != 1) return;
    NonFiniteMotionWarningPending = 0;
    const SourceContext source(model.dataFilePath);
    ShowModelDefinitionError("Model " + model.sectionName +
                             ": its motion is no longer a finite number; the model is held where it was\nFile: " +
                             model.dataFilePath);
}

// All or nothing: one non-finite part rejects the whole next state, and the model keeps its pose
// with zero velocities.
void ModelSpawn::AcceptNextState() {
    if (!IsFinite(nextPosition) || !IsFinite(nextVelocity) || !IsFinite(nextAngularVelocity) ||
        !IsFinite(nextRotation)) {
        velocity = {};
        angularVelocity = {};
        ReportNonFiniteMotion(*model);
        return;
    }
    position = nextPosition;
    velocity = nextVelocity;
    rotation = nextRotation;
    angularVelocity = nextAngularVelocity;
    // Repeated products gather rounding errors; without this the matrix would drift away from a
    // pure rotation.
    Orthonormalize(rotation);
}

// Second guard behind AcceptNextState, needed because the contact states also write position,
// pivot and worldCg directly. Force and torque are not saved, since SumForces starts them from
// zero.
void ModelSpawn::RunSubStep(double h) {
    struct Snapshot {
        Vector3 pivot, position, velocity, angularVelocity, worldCg;
        Matrix rotation;
        int32_t contactState, previousContactState;
        int32_t contactIndex[4];
    };
    const Snapshot before{pivot, position, velocity, angularVelocity, worldCg, rotation,
                          contactState, previousContactState, {contactIndex[0], contactIndex[1], contactIndex[2], contactIndex[3]}};
    // Reset here and not in PublishAndStep, which Reenter calls: there the count would never reach
    // its cap.
    reentries_ = 0;
    PublishAndStep(h);
    if (IsFinite(pivot) && IsFinite(position) && IsFinite(velocity) && IsFinite(angularVelocity) &&
        IsFinite(worldCg) && IsFinite(rotation))
        return;
    pivot = before.pivot;
    position = before.position;
    worldCg = before.worldCg;
    rotation = before.rotation;
    contactState = before.contactState;
    previousContactState = before.previousContactState;
    for (int i = 0; i < 4; ++i) contactIndex[i] = before.contactIndex[i];
    // Pose and contact state go back to their values before the sub-step, but the velocities do
    // not: the model goes on from rest.
    velocity = {};
    angularVelocity = {};
    ReportNonFiniteMotion(*model);
}
