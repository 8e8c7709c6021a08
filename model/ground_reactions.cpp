// The force treatments that the ground-contact states share: bringing every load up to
// date for the current pose, the moment of all loads about a horizontal axis (does a hinge
// or a stand tip over?), the support reactions of a hinge, the contacts' friction, and
// levelling a hinge whose contacts have drifted off the ground.

#include "model/force_wind.h"
#include "model/frame_matrix.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGravity = static_cast<double>(GravityAcceleration);
const Vector3 kUp{0.0f, 1.0f, 0.0f};

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Adds the moment of one load (application point p, force v, body axes) about the x axis
// of the frame that M carries body points into.
void AddLoadMoment(double& result, const Vector3& p, const Vector3& v, const Matrix& M) {
    const Vector3 a = Vec3TransformCoord(p, M);
    const Vector3 d = Vec3TransformCoord(p + v, M) - a;
    result -= static_cast<double>(a.z) * d.y;
    result += static_cast<double>(a.y) * d.z;
}

}  // namespace

void ModelSpawn::RefreshForces() {
    for (Force& item : model->Forces) {
        CurrentModelInstance = this;
        item.Evaluate();
    }
    const Matrix world = WorldMatrix();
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
    }
}

double ModelSpawn::HingeMoment(const Matrix& M) const {
    double result = 0.0;
    for (const Force& item : model->Forces)
        AddLoadMoment(result, item.position, item.vector * static_cast<float>(item.value), M);
    for (const ForceWind& surface : model->WindForces)
        AddLoadMoment(result, surface.position, surface.direction * static_cast<float>(surface.magnitude), M);
    const Vector3 weight =
        Vec3TransformCoord(Vector3{0.0f, static_cast<float>(-(mass * kGravity)), 0.0f}, ToBody());
    AddLoadMoment(result, trueCg, weight, M);
    return result;
}

void ModelSpawn::ApplyGroundFriction(const Vector3& d, double f, double o) {
    const Matrix frame = BuildFrameMatrix(Vector3{}, d, kUp);
    Vector3 g = Vec3TransformCoord(force, frame);
    g.z = static_cast<float>(g.z * o);
    force = Vec3TransformCoord(g, InverseRotation(frame));
    const float factor = static_cast<float>(f);
    force = force * factor;
    velocity = velocity * factor;
}

void ModelSpawn::ApplyHingeReactions(double momentC, double momentS) {
    const Vector3 pc = model->ContactForces[contactIndex[0] & 3]->position;
    const Vector3 ps = model->ContactForces[contactIndex[1] & 3]->position;
    const float length = Vec3Length(pc - ps);
    if (length > 0.0f) {
        momentS /= length;
        momentC /= length;
    } else {
        // Coincident hinge contacts: the supports act at the pivot itself and give no torque;
        // the ground holds the vertical motion below.
        momentS = momentC = 0.0;
    }

    pivot = (pc + ps) * (1.0f / 2.0f);
    SumForces();
    const Matrix toBody = ToBody();
    Vector3 r = Vec3TransformCoord(Vector3{0.0f, static_cast<float>(-momentS), 0.0f}, toBody);
    force += r;
    torque += Cross(pc - pivot, r);
    r = Vec3TransformCoord(Vector3{0.0f, static_cast<float>(-momentC), 0.0f}, toBody);
    force += r;
    torque += Cross(ps - pivot, r);
    r = Vec3TransformCoord(Vector3{0.0f, static_cast<float>(-(mass * kGravity)), 0.0f}, toBody);
    force += r;
    torque += Cross(trueCg - pivot, r);
    force = Vec3TransformCoord(force, rotation);
    velocity.y = 0.0f;
    position.y = 0.0f;
    force.y = 0.0f;
}

void ModelSpawn::ReseatHinge(const Vector3& a, const Vector3& b) {
    const Vector3 below{b.x, 0.0f, b.z};
    const Vector3 middle = (a + b) * (1.0f / 2.0f);
    const Matrix frame = BuildFrameMatrix(Vector3{}, below - middle, kUp);
    const Vector3 s = Vec3TransformCoord(b - middle, frame);
    // Contacts that coincide, or lie straight above one another, give no line to level.
    if (s.x == 0.0f) return;
    const float theta = static_cast<float>(-std::atan(static_cast<double>(s.y) / static_cast<double>(s.x)));
    if (!std::isfinite(theta)) return;
    const Matrix turn = MatrixMultiply(MatrixMultiply(frame, MatrixRotationZ(theta)), InverseRotation(frame));
    rotation = MatrixMultiply(rotation, turn);
    Orthonormalize(rotation);
}
