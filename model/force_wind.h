#pragma once
// An aerodynamic surface of a model (a wing half, a tailplane, a fin, a fuselage): in every
// physics sub-step it works out the air's velocity at its point (the model's motion and
// rotation plus the scene's wind, which is added), the angles at which the air meets it,
// and a lift force across the airflow and a drag force along it. The coefficients are
// expressions that read the angles the surface publishes just before ("_AngleOfAttack",
// "_AngleOfOffset", degrees).
//
// Several instances of a model share its surfaces: each computation overwrites the result
// fields before they are used.

#include "expr/component.h"
#include "expr/math_line.h"
#include "model/component_keys.h"
#include "platform/math/math3d.h"

#include <memory>
#include <string>

// The motion of the instance a surface belongs to.
struct BodyState {
    Vector3 pivot;            // reference point, body coordinates
    Vector3 velocity;         // world axes
    Vector3 angularVelocity;  // body axes, radians per second
    Matrix rotation;          // body to world directions
    Matrix world;             // body points to world points (the placement matrix)
};

// The inverse of a rotation (its transpose when it cannot be inverted).
Matrix InverseRotation(const Matrix& rotation);

class ForceWind : public BaseComponent {
public:
    // Reads "PositionX", "PositionY", "PositionZ", "VectorX", "VectorY", "VectorZ",
    // "UpVectorX", "UpVectorY", "UpVectorZ", "Area", "CoeffOfLift", "CoeffOfDrag" (default
    // "0.0" each) and "OffsetFactor" (default "1.0"), in this order.
    ForceWind(const std::string& sectionName, const std::string& dataFilePath);

    // Computes the surface's force for an instance, which the caller has made the current
    // model instance (it is current again on return). Sets position, vector, upVector and,
    // when the air moves past the surface, area, direction, magnitude, AngleOfAttack and
    // AngleOfOffset. No force is direction (0, 0, -1) with magnitude 0.
    void ComputeForce(const BodyState& state) { ComputeForce(state, InverseRotation(state.rotation)); }
    // The same with the inverse of state.rotation given (InverseRotation): an instance's
    // surfaces share it.
    void ComputeForce(const BodyState& state, const Matrix& toBody);

    // direction x magnitude.
    Vector3 AppliedForce() const { return direction * static_cast<float>(magnitude); }

    Vector3 position;  // where the force acts, body coordinates
    Vector3 vector;    // motion along it meets the surface at angle of attack and offset 0
    Vector3 upVector;  // the lifting side
    // The force is direction x magnitude (body axes). magnitude carries the OffsetFactor and
    // direction its inverse, so the factor only switches the force off (0) or leaves it.
    Vector3 direction{0.0f, 0.0f, -1.0f};
    double area = 0.0;
    double magnitude = 0.0;

private:
    void SetNoForce() {
        direction = {0.0f, 0.0f, -1.0f};
        magnitude = 0.0;
    }

    VectorExpression position_;
    VectorExpression vector_;
    VectorExpression upVector_;
    std::unique_ptr<MathLine> area_, lift_, drag_, offsetFactor_;
};
