#pragma once
// A live instance of a Model in the scene: the flown aircraft, an object the scene or an
// expression placed, or another participant's aircraft. The model holds what the file
// describes; the instance holds the state of one copy: its rigid-body motion, its mass
// properties, its ground-contact state, the values of the model's user variables, the
// placement of its own colliders and wind zones, its current view and its bounding box.
//
// Once per frame the scene places every instance's colliders (UpdateColliders), then
// updates each instance (Update) with the frame time. A local instance evaluates its user
// variables, computes its mass properties and runs its physics sub-steps; each sub-step
// publishes the instance's motion to expressions (PublishAndStep) and advances it through
// the ground-contact state machine (Step). Then come the read-outs, the crash test and the
// sounds. An instance of another participant is posed from its participant slot instead.
//
// Axes: world y is up and the ground is the plane y = 0; vectors are rows and matrices act
// on the right; body axes are the model file's. The world matrix is
// PlacementMatrix(pivot, rotation, position): a body point b is at
// (b - pivot) x rotation + position.
//
// Instances are values: a copy has its own collider spheres and wind-zone placements.
// Main thread only.

#include "expr/current_instance.h"
#include "expr/participant_slot.h"
#include "model/collider.h"
#include "model/wind.h"
#include "platform/math/math3d.h"

#include <cstdint>
#include <string>
#include <vector>

class Device;
class Model;

// The ground-contact state of an instance.
enum ContactState : int32_t { Airborne = 0, OneContact = 1, Hinge = 2, FourContacts = 3 };

// Re-entries of the ground-contact state machine within one sub-step (a sub-step that
// changes state finishes with the rest of its time in the new state).
constexpr int32_t kMaxContactReentries = 16;
// Sub-steps per frame.
constexpr int32_t kMaxSubSteps = 2000;

// T(-pivot) x rotation x T(position): carries a body point b to (b - pivot) x rotation +
// position.
Matrix PlacementMatrix(const Vector3& pivot, const Matrix& rotation, const Vector3& position);

// Rebuilds a rotation's rows as an orthonormal right-handed frame: the z row normalised,
// the y row made perpendicular to it and normalised, the x row their cross product.
void Orthonormalize(Matrix& rotation);

// The sub-steps of a frame of dt seconds for a model with aerodynamic surfaces, from the
// step length (PhysicsStepLength), whether it is on the ground and the physics accuracy
// (1, 2, 3): ceil(dt / stepLength), divided by 1.5 first on the ground, then times 3/2 for
// accuracy 1 or 2/3 for accuracy 3 (integer divisions); within 1..kMaxSubSteps. A NaN,
// zero or negative quotient gives 1.
int32_t SubStepCount(double dt, double stepLength, bool onGround, int32_t accuracy);

class ModelSpawn final : public ExpressionInstance {
public:
    // An instance of the model at rest at the origin, its user variables at their initial
    // values. The creator then sets the start state and either isPlayer or isRemote and
    // participant, and calls Reset to take the start state.
    explicit ModelSpawn(Model* model);
    ~ModelSpawn() override;
    ModelSpawn(const ModelSpawn&) = default;
    ModelSpawn& operator=(const ModelSpawn&) = default;

    // Back to the start state: airborne, age 0, the first view, the user variables at their
    // initial values, the start position (local instances), rotation and speeds, no sub-steps
    // counted; the model's Static back to what its creator set, SimulationFrozen and
    // CrashLatched cleared.
    void Reset();

    // One frame of dt seconds (the instance is made current). False when the model's
    // lifetime is over: the scene then removes the instance.
    bool Update(double dt);

    // Places the collider spheres with the world matrix (a remote instance's at their
    // load-time centres).
    void UpdateColliders();
    // Places them unless they were placed since the instance was made: an instance spawned
    // during the frame step is placed where it is before its first crash test.
    void PlaceCollidersIfNew();
    // Adds the wind of the instance's wind zones at a world point (zones as placed by the
    // last force summation).
    void AddWindAt(const Vector3& point, Vector3& wind) const;
    // Draws the model's 3D objects in one pass and gathers the bounding box; the flown
    // instance reports its position to the multiplayer client.
    void Render(Device* device, uint8_t pass, uint8_t fogOff);
    // Whether a sphere touches one of the instance's collider spheres (never for another
    // participant's aircraft that has not reported yet).
    bool HitTest(const Vector3& centre, double radius) const;
    // The next of the model's views (cycling), and the current view's camera (left alone
    // when the model has no views). HasView: whether there is a current view to apply.
    void NextView();
    void ApplyView(Vector3& eye, Vector3& target, Vector3& up);
    bool HasView() const;
    ModelSpawn& Self() { return *this; }

    Matrix WorldMatrix() const { return PlacementMatrix(pivot, rotation, position); }
    // The inverse of rotation (InverseRotation), computed once for each rotation: the
    // sub-step's publication, force sum and ground reactions share it.
    const Matrix& ToBody() const;

    // ExpressionInstance
    double* UserValues() override { return userValues; }
    InstancePlacement Placement() const override;

    // --- rigid-body dynamics (instance_dynamics.cpp) ---------------------------------------
    // Mass (sum of the weights / 9.81) and centre of gravity into mass and pivot.
    void ComputeMassAndCG();
    // Moments of inertia about the current pivot, from the masses as last evaluated.
    void ComputeInertia();
    // One sub-step: evaluates the contacts, publishes the motion, then Step.
    bool PublishAndStep(double h);
    // Forces and torques (about the pivot) in body axes; places the wind zones.
    void SumForces();
    // The next state after h seconds from the current state, force in world axes and torque
    // in body axes; the current state is not changed.
    void Integrate(double h);

    // --- ground contact (ground_contact.cpp, ground_reactions.cpp) --------------------------
    // Advances the sub-step through the contact state machine; always true.
    bool Step(double h);
    // Evaluates every force, wind zone and surface for the current pose, summing nothing.
    void RefreshForces();
    // Moment of every load about the x axis of the frame that M carries body points into.
    double HingeMoment(const Matrix& M) const;
    // Filters force (world axes) and velocity by a contact's friction: f scales both, o the
    // force across the horizontal rolling direction d.
    void ApplyGroundFriction(const Vector3& d, double f, double o);
    // Force and torque of a model resting on the hinge of contactIndex[0] and [1], from the
    // hinge moments about the axes through each; force ends in world axes.
    void ApplyHingeReactions(double momentC, double momentS);
    // Turns the body about the hinge midpoint so that the hinge contacts at world points a
    // and b come back to the ground.
    void ReseatHinge(const Vector3& a, const Vector3& b);
    // The body point that position places in the current contact state: the centre of
    // gravity, the contact, the hinge midpoint or the centroid of the four contacts.
    Vector3 PivotForContactState() const;

    // --- state --------------------------------------------------------------------------
    Model* model = nullptr;  // not owned
    double age = 0.0;        // seconds since construction or reset
    double maxAcceleration = 0.0;         // limit of each component of the acceleration
    double maxAngularAcceleration = 0.0;  // limit of each component of the angular acceleration
    Vector3 pivot;     // body point that position places: the CG in the air, the contact pivot on the ground
    Vector3 trueCg;    // centre of gravity of the masses, body coordinates
    Vector3 inertia;   // Ixx, Iyy, Izz about the pivot
    double mass = 0.0;
    Vector3 force;     // body axes after SumForces, world axes while a sub-step integrates
    Vector3 torque;    // about the pivot, body axes
    double userValues[kUserValueSlotCount] = {};
    uint8_t collisionAsker = 0;  // set while the instance tests its own colliders
    int32_t contactState = Airborne;
    int32_t previousContactState = Airborne;
    int32_t contactIndex[4] = {0, 1, 2, 3};
    Vector3 position;         // world position of the pivot
    Vector3 velocity;         // world axes
    Vector3 angularVelocity;  // body axes, radians per second
    Vector3 startPosition;
    Vector3 startVelocity;
    Vector3 startRotation;    // radians about x, then y, then z
    Vector3 startAngularVelocity;
    Vector3 worldCg;          // world position of the centre of gravity (the camera follows it)
    Matrix rotation = MatrixIdentity();  // body to world
    Vector3 nextPosition, nextVelocity, nextAngularVelocity;
    Matrix nextRotation = MatrixIdentity();
    Vector3 boundsMin, boundsMax;  // world box of the drawn 3D objects
    float boundsSize = 0.0f;
    int32_t currentView = 0;  // index into the model's views; their count: none
    std::vector<ColliderSphere> colliders;        // one per collider of the model
    uint8_t collidersPlaced = 0;                  // set by the first UpdateColliders
    std::vector<WindPlacement> windPlacements;    // one per wind zone of the model
    uint8_t isPlayer = 0;
    uint8_t isRemote = 0;
    uint8_t remoteUpdated = 0;
    ClientThing* participant = nullptr;  // the slot that poses a remote instance; not owned
    // Set by the scene for an instance that the "spawn" built-in made: its place among the
    // scene's copies (1 the oldest), which the scene renews at every frame step; 0 for every
    // other instance. The scene removes the newest copies first when their work is too much.
    uint32_t copyNumber = 0;

    // Sub-steps whose contact state machine reached its re-entry limit.
    uint32_t reentryCapHits = 0;
    // Re-entries allowed in one sub-step (kMaxContactReentries; a test sets 0 to see the
    // state right after one transition).
    int32_t reentryLimit = kMaxContactReentries;
    // Physics sub-steps that the last Update ran (0 when it ran none: a held pose, a model
    // without physics, masses that are not finite, another participant's aircraft; 0 again
    // after Reset).
    int32_t lastSubSteps = 0;

private:
    bool UpdateRemote();
    bool MassPropertiesFinite() const;
    // Read-outs, crash test and sounds at the end of a local frame; true.
    bool FinishFrame();
    void SetInitialUserValues();
    void CrashTest();
    void StopWreck();  // after this instance's crash: at rest, readouts written again

    // One sub-step of the frame, guarded: a sub-step that leaves a non-finite state is
    // undone (velocities zeroed, one message per run).
    void RunSubStep(double h);

    // ground contact
    void StepAirborne(double h);
    void StepOneContact(double h);
    void StepHinge(double h);
    void StepFourContacts(double h);
    void AcceptNextState();
    // Integrates up to the moment the contact at index meets the ground within the sub-step
    // (its height under start falling to heightAtEnd) and accepts that state, when that
    // moment lies in [minimum, h); returns the time integrated, else 0.
    double IntegrateToTouchdown(int32_t index, float heightAtEnd, const Matrix& start, double h, double minimum);
    void Reenter(double h);
    void LiftToAir(double h);

    int32_t reentries_ = 0;
    mutable Matrix toBody_;                 // ToBody() of toBodyRotation_
    mutable Matrix toBodyRotation_;
    mutable bool toBodyKept_ = false;
};

// The "no mass", "no inertial moments" and "motion not finite" messages have not been
// shown yet in this run.
extern uint8_t NoMassWarningPending;
extern uint8_t NoInertiaWarningPending;
extern uint8_t NonFiniteMotionWarningPending;

// "Model <name>: its motion is no longer a finite number; ..." once per run, naming the
// model's section and then its file.
void ReportNonFiniteMotion(const Model& model);
