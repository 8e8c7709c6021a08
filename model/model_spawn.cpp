/*
 * Runs the life of one placed model, from its start state through its frame updates to its
 * drawing. A local frame goes from user variables to mass properties, then physics sub-steps, then
 * the shared end-of-frame work; a remote instance skips all of that and takes its pose from its
 * participant slot. Pivot, rotation and position together define the pose, so code that changes
 * one must keep the others consistent. Sounds, views and the Static flag belong to the shared
 * model, and SimulationFrozen is global, so a crash here also holds the other local instances
 * until Reset.
 */
#include "model/model_spawn.h"

#include "expr/multiplayer_client.h"
#include "expr/published_values.h"
#include "model/globals.h"
#include "model/model.h"

#include <algorithm>
#include <cmath>

// The translation row absorbs the pivot offset, so the body point at pivot lands exactly on
// position. With no rotation, pivot x = 1 and position x = 5, the row holds 4, and body x = 1 maps
// to 5.
Matrix PlacementMatrix(const Vector3& pivot, const Matrix& rotation, const Vector3& position) {
    Matrix m = rotation;
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
    for (int j = 0; j < 3; ++j)
        m.m[3][j] = -pivot.x * rotation.m[0][j] + -pivot.y * rotation.m[1][j] + -pivot.z * rotation.m[2][j] +
                    (&position.x)[j];
    m.m[3][3] = 1.0f;
    return m;
}

// The z row keeps its direction and y gives way to it; the incoming x row is discarded. All
// results are computed before the first write, so a degenerate frame can be left whole.
void Orthonormalize(Matrix& rotation) {
    auto row = [&rotation](int i) { return Vector3{rotation.m[i][0], rotation.m[i][1], rotation.m[i][2]}; };
    auto set = [&rotation](int i, const Vector3& v) {
        rotation.m[i][0] = v.x;
        rotation.m[i][1] = v.y;
        rotation.m[i][2] = v.z;
    };
    Vector3 z = Vec3Normalize(row(2));
    Vector3 y = row(1);
    y = Vec3Normalize(y - z * Vec3Dot(y, z));
    if (Vec3LengthSq(z) == 0.0f || Vec3LengthSq(y) == 0.0f) return;  // degenerate: left as it is
    set(0, Vec3Cross(y, z));
    set(1, y);
    set(2, z);
}

int32_t SubStepCount(double dt, double stepLength, bool onGround, int32_t accuracy) {
    double x = dt / stepLength;
    if (onGround) x /= 1.5;
    // Written as a negated comparison so that NaN, which fails every ordering test, also ends here
    // and never reaches the integer cast.
    if (!(x > 0.0)) return 1;
    // The ceiling as an integer, saturated well above the limit before the accuracy factor.
    const double ceiling = std::ceil(x);
    int64_t n = ceiling > 1e6 ? 1000000 : static_cast<int64_t>(ceiling);
    if (accuracy == 1)
        n = (3 * n) / 2;
    else if (accuracy == 3)
        n = (2 * n) / 3;
    // The lower bound matters for accuracy 3, where a single sub-step becomes 2 / 3 = 0 and would
    // make the caller divide dt by zero.
    return static_cast<int32_t>(std::clamp<int64_t>(n, 1, kMaxSubSteps));
}

ModelSpawn::ModelSpawn(Model* model) : model(model) {
    contactState = Airborne;
    previousContactState = contactState;
    collisionAsker = 0;
    CrashLatched = 0;
    currentView = 0;
    age = 0.0;
    maxAcceleration = model->MaxAcceleration;
    maxAngularAcceleration = model->MaxAccelerationW;
    isRemote = 0;
    participant = nullptr;
    remoteUpdated = 0;
    isPlayer = 0;
    SetInitialUserValues();
    pivot = {};
    colliders.reserve(model->Colliders.size());
    // Each sphere shares its index with the model's collider, and each wind placement with its
    // zone; later loops pair them by that index.
    for (const Collider& collider : model->Colliders) colliders.push_back(collider.MakeSphere());
    windPlacements.resize(model->Winds.size());
}

// The first sound belongs to the model, not to the instance, so it is stopped here and the
// instance's hold on it is given up.
ModelSpawn::~ModelSpawn() {
    if (!model || model->Sounds.empty()) return;
    InstanceSound& sound = *model->Sounds.front();
    if (isRemote) {
        sound.SetOwnerIdentifier(0xFFFF);
        sound.Stop();
    }
    if (isPlayer) {
        sound.SetLocallyDriven(false);
        sound.Stop();
    }
}

void ModelSpawn::SetInitialUserValues() { model->UserVariables.SetInitialValues(*this); }

void ModelSpawn::Reset() {
    contactState = Airborne;
    previousContactState = Airborne;
    collisionAsker = 0;
    CrashLatched = 0;
    currentView = 0;
    age = 0.0;
    // A crash sets Static on the model itself, so the load-time value has to be put back or the
    // model would stay held.
    model->Static = model->LoadTimeStatic;
    SimulationFrozen = 0;
    lastSubSteps = 0;
    SetInitialUserValues();
    // A remote instance keeps its last pivot and position, which its slot supplies again at the
    // next update.
    if (!isRemote) {
        pivot = {};
        position = startPosition;
        velocity = startVelocity;
    }
    // With row vectors the leftmost factor acts first, so the product X x Y x Z turns about x,
    // then y, then z.
    Matrix m = MatrixRotationZ(startRotation.z);
    m = MatrixMultiply(MatrixRotationY(startRotation.y), m);
    rotation = MatrixMultiply(MatrixRotationX(startRotation.x), m);
    angularVelocity = startAngularVelocity;
}

InstancePlacement ModelSpawn::Placement() const {
    InstancePlacement placement;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) placement.rotation[i][j] = rotation.m[i][j];
    placement.pivot[0] = pivot.x;
    placement.pivot[1] = pivot.y;
    placement.pivot[2] = pivot.z;
    placement.position[0] = position.x;
    placement.position[1] = position.y;
    placement.position[2] = position.z;
    return placement;
}

bool ModelSpawn::Update(double dt) {
    lastSubSteps = 0;
    if (isRemote) return UpdateRemote();

    age += dt;
    // A MaxLifeTime of zero or less means no limit. While the simulation is frozen the age still
    // grows, but nothing expires.
    if (model->MaxLifeTime > 0.0 && age > model->MaxLifeTime && SimulationFrozen == 0) return false;

    // Held pose: a static model, or every local instance after a crash.
    if (model->Static == 1 || SimulationFrozen == 1) {
        if (!model->Masses.empty()) {
            // The crashed instance keeps the pivot it had at impact: a new pivot with an unchanged
            // position would shift the drawn wreck.
            if (CrashLatched != 1) ComputeMassAndCG();
        } else {
            pivot = {};
        }
        worldCg = Vec3TransformCoord(pivot, WorldMatrix());
        return true;
    }

    model->UserVariables.Update(*this);

    if (model->NoPhysics == 1) {
        pivot = {};
        worldCg = position;  // the body origin; the camera follows it
    } else {
        // Saved before the calls below overwrite them, so a bad evaluation can be undone as a
        // whole.
        const Vector3 previousPivot = pivot, previousTrueCg = trueCg, previousInertia = inertia;
        const double previousMass = mass;
        ComputeMassAndCG();
        // The pivot is the centre of gravity only just after ComputeMassAndCG, so it is copied
        // now; the inertia that follows is taken about this same point.
        trueCg = pivot;
        ComputeInertia();
        if (!MassPropertiesFinite()) {
            // Masses that are not finite numbers: the frame keeps the previous properties
            // and runs no physics.
            pivot = previousPivot;
            trueCg = previousTrueCg;
            inertia = previousInertia;
            mass = previousMass;
            velocity = {};
            angularVelocity = {};
            ReportNonFiniteMotion(*model);
            return FinishFrame();
        }
        // Without wind forces the whole frame is one step. Otherwise the contact state at the
        // start of the frame fixes the count, even if the model lands or lifts off during the
        // loop.
        const int32_t n = model->WindForces.empty()
                              ? 1
                              : SubStepCount(dt, PhysicsStepLength, contactState != Airborne, PhysicsAccuracy);
        const double h = dt / n;
        lastSubSteps = n;
        for (int32_t i = 0; i < n; ++i) {
            CurrentModelInstance = this;
            RunSubStep(h);
        }
    }

    return FinishFrame();
}

bool ModelSpawn::MassPropertiesFinite() const {
    return std::isfinite(mass) && IsFinite(pivot) && IsFinite(inertia);
}

bool ModelSpawn::FinishFrame() {
    if (isPlayer) {
        ScreenDisplayText.clear();
        for (BaseScreenDisplay& display : model->ScreenDisplays) {
            CurrentModelInstance = this;
            display.AppendText(ScreenDisplayText);
        }
    }

    const Matrix world = WorldMatrix();
    // StopWreck must run only on the change into the crashed state, so the earlier value is
    // compared. The world matrix taken above stays valid, since StopWreck changes velocities and
    // not the pose.
    const uint8_t crashedBefore = CrashLatched;
    CrashTest();
    if (CrashLatched == 1 && crashedBefore != 1) StopWreck();

    for (size_t i = 0; i < model->Sounds.size(); ++i) {
        CurrentModelInstance = this;
        model->Sounds[i]->Update(world, rotation, i == 0 && isPlayer == 1);
    }
    return true;
}

// A crash freezes the flight: the wreck lies still. Its motion is zeroed, so the readouts
// (written again here, as the frozen frames write none), the sounds' Doppler, the trace and
// what other players are sent show a model at rest, not the speed it crashed with.
void ModelSpawn::StopWreck() {
    velocity = {};
    angularVelocity = {};
    // The published variables and the display text are global, so only the player's instance may
    // rewrite them.
    if (!isPlayer) return;
    // The published motion, as the readouts read it: at rest.
    ModelVariables& out = PublishedModelVariables;
    out.SpeedX = out.SpeedY = out.SpeedZ = 0.0;
    out.AngularSpeedX = out.AngularSpeedY = out.AngularSpeedZ = 0.0;
    // The transpose of an orthonormal rotation is its inverse, so this is the world z direction in
    // body axes. It gives a unit vector where a zero velocity has no direction; with no rotation
    // it is (0, 0, 1).
    const Vector3 still = Vec3TransformCoord(Vector3{0.0f, 0.0f, 1.0f}, MatrixTranspose(rotation));  // orthonormal
    out.SpeedVectorX = still.x;
    out.SpeedVectorY = still.y;
    out.SpeedVectorZ = still.z;
    ScreenDisplayText.clear();
    for (BaseScreenDisplay& display : model->ScreenDisplays) {
        CurrentModelInstance = this;
        display.AppendText(ScreenDisplayText);
    }
}

// One touching collider is enough: the loop reports it, latches the crash and stops. The scene
// test is called whenever the ground test misses, and CollisionsEnabled then decides whether its
// result counts.
void ModelSpawn::CrashTest() {
    PlaceCollidersIfNew();
    collisionAsker = 1;
    const size_t count = std::min(colliders.size(), model->Colliders.size());
    for (size_t i = 0; i < count; ++i) {
        const Collider& collider = model->Colliders[i];
        const ColliderSphere& sphere = colliders[i];
        const bool crashed = collider.HitsGround(sphere) ||
                             (Collider::HitsScene(sphere, isPlayer == 1) && CollisionsEnabled == 1);
        if (!crashed) continue;
        collider.ReportCollision();
        CrashLatched = 1;
        model->Static = 1;
        SimulationFrozen = 1;
        break;
    }
    // Reached after the break as well, so the flag never stays set beyond this test.
    collisionAsker = 0;
}

bool ModelSpawn::UpdateRemote() {
    // Without a slot the last pose is held and the instance stays in the scene.
    if (!participant) return true;
    ClientThing& slot = *participant;
    const Vector3 previousPivot = pivot, previousPosition = position;
    const Matrix previousRotation = rotation;

    pivot = slot.centreOfGravity;
    const RemotePose pose = ExtrapolateRemotePose(slot, ParticipantClockSeconds());
    position = pose.position;
    rotation = MatrixRotationQuaternion(pose.orientation);
    // Numbers from the network that are not finite never reach the pose.
    const bool poseFinite = IsFinite(pivot) && IsFinite(position) && IsFinite(rotation);
    // All three are restored together, because a new pivot with an old position would give a pose
    // that never existed.
    if (!poseFinite) {
        pivot = previousPivot;
        position = previousPosition;
        rotation = previousRotation;
    }

    // Latched: once the slot has reported, HitTest keeps accepting this instance.
    if (slot.updated) remoteUpdated = 1;
    if (!model->Sounds.empty()) {
        CurrentModelInstance = this;
        model->Sounds.front()->PlayEntry(slot.sound, static_cast<uint16_t>(slot.identifier & 0xFFFFu));
    }
    return true;
}

void ModelSpawn::UpdateColliders() {
    collidersPlaced = 1;
    const Matrix world = WorldMatrix();
    const size_t count = std::min(colliders.size(), model->Colliders.size());
    for (size_t i = 0; i < count; ++i) model->Colliders[i].UpdateWorldPosition(world, isRemote == 1, colliders[i]);
}

void ModelSpawn::PlaceCollidersIfNew() {
    if (collidersPlaced) return;
    // The caller may be working for another instance, so the current one is put back afterwards.
    ExpressionInstance* const current = CurrentModelInstance;
    CurrentModelInstance = this;
    UpdateColliders();
    CurrentModelInstance = current;
}

// The result is added to wind, so a caller can gather several instances in one vector.
void ModelSpawn::AddWindAt(const Vector3& point, Vector3& wind) const {
    Vector3 sum;
    const size_t count = std::min(windPlacements.size(), model->Winds.size());
    for (size_t i = 0; i < count; ++i) model->Winds[i].GetWindAt(windPlacements[i], point, sum);
    wind += sum;
}

void ModelSpawn::Render(Device* device, uint8_t pass, uint8_t fogOff) {
    CurrentModelInstance = this;
    const Matrix world = WorldMatrix();
    if (isPlayer && MultiplayerClient)
        MultiplayerClient->SendPosition(pivot, QuaternionRotationMatrix(rotation), position);

    // The box starts inside out so that the first object replaces both corners. With no objects it
    // stays so, and boundsSize becomes 2e38.
    boundsMin = {1e38f, 1e38f, 1e38f};
    boundsMax = {-1e38f, -1e38f, -1e38f};
    for (const auto& object : model->Objects3D) {
        // Stays null for a local instance or a part index outside the slot's table.
        const PartState* partState = nullptr;
        if (isRemote && participant) {
            const int32_t index = object->PartIndex();
            if (index >= 0 && index < kPartStateCount) partState = &participant->parts[index];
        }
        object->Render(device, world, pass, fogOff, partState, isPlayer == 1);
        const Vector3 low = object->DrawnBoundsMin();
        const Vector3 high = object->DrawnBoundsMax();
        if (low.x < boundsMin.x) boundsMin.x = low.x;
        if (low.y < boundsMin.y) boundsMin.y = low.y;
        if (low.z < boundsMin.z) boundsMin.z = low.z;
        if (high.x > boundsMax.x) boundsMax.x = high.x;
        if (high.y > boundsMax.y) boundsMax.y = high.y;
        if (high.z > boundsMax.z) boundsMax.z = high.z;
    }
    const double sizeX = std::fabs(static_cast<double>(boundsMax.x) - boundsMin.x);
    const double sizeY = std::fabs(static_cast<double>(boundsMax.y) - boundsMin.y);
    const double sizeZ = std::fabs(static_cast<double>(boundsMax.z) - boundsMin.z);
    boundsSize = static_cast<float>(std::max({sizeX, sizeY, sizeZ}));
}

bool ModelSpawn::HitTest(const Vector3& centre, double radius) const {
    if (isRemote && participant && !remoteUpdated) return false;
    for (const ColliderSphere& sphere : colliders)
        if (sphere.TouchesSphere(centre, radius)) return true;
    return false;
}

void ModelSpawn::NextView() {
    const int32_t count = static_cast<int32_t>(model->Views.size());
    if (count == 0) return;
    ++currentView;
    // With three views, 2 steps to 3 and wraps to 0. From the "none" value, which equals the
    // count, the next step also gives the first view.
    if (currentView >= count || currentView < 0) currentView = 0;
}

bool ModelSpawn::HasView() const {
    return model && currentView >= 0 && currentView < static_cast<int32_t>(model->Views.size());
}

void ModelSpawn::ApplyView(Vector3& eye, Vector3& target, Vector3& up) {
    if (!HasView()) return;
    model->Views[static_cast<size_t>(currentView)]->GetView(WorldMatrix(), rotation, eye, target, up);
}
