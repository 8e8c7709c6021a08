#pragma once
// Forces that do not come from the airflow.
//
// Force: a push fixed to the body (an engine, a tow): point of application, direction and
// size are expressions evaluated in every physics sub-step. The force applied is
// vector x value, in the unit of the masses' weights (N).
//
// ForceContact: one of a model's four ground contact points, read by the ground-contact
// code: the body point that meets the ground, the rolling direction on the ground (its y
// component is always 0) and the friction coefficients.

#include "expr/component.h"
#include "expr/math_line.h"
#include "model/component_keys.h"
#include "platform/math/math3d.h"

#include <memory>
#include <string>

class Force : public BaseComponent {
public:
    // Reads "PositionX", "PositionY", "PositionZ", "VectorX", "VectorY", "VectorZ" and
    // "Value" (default "0.0" each), in this order.
    Force(const std::string& sectionName, const std::string& dataFilePath);

    // Evaluates position, vector and value, in this order.
    void Evaluate();

    // vector x value (each product in double precision, then narrowed).
    Vector3 AppliedForce() const {
        return {static_cast<float>(vector.x * value), static_cast<float>(vector.y * value),
                static_cast<float>(vector.z * value)};
    }

    Vector3 position;  // point of application, body coordinates
    Vector3 vector;    // direction and scale, body axes; not normalised
    double value = 0.0;

private:
    VectorExpression position_;
    VectorExpression vector_;
    std::unique_ptr<MathLine> value_;
};

class ForceContact : public BaseComponent {
public:
    // Reads "PositionX", "PositionY", "PositionZ", "VectorX", "VectorY", "VectorZ",
    // "CoeffOfStaticFriction", "CoeffOfMovingFriction", "CoeffOfFriction" (default "0.0"
    // each) and "OffsetFactor" (default "1.0"), in this order.
    ForceContact(const std::string& sectionName, const std::string& dataFilePath);

    // Evaluates the position, VectorX, then VectorZ (vector.y is set to 0 and VectorY is
    // never evaluated), then the four coefficients in the order above.
    void Evaluate();

    double coeffOfStaticFriction = 0.0;  // stored only
    double coeffOfMovingFriction = 0.0;  // stored only
    double coeffOfFriction = 0.0;        // scales force and ground speed by 1 - it
    double offsetFactor = 0.0;           // 1 removes all sideways force, 0 keeps it
    Vector3 position;                    // contact point, body coordinates
    Vector3 vector;                      // rolling direction, body axes, y = 0

private:
    VectorExpression position_;
    VectorExpression vector_;
    std::unique_ptr<MathLine> staticFriction_, movingFriction_, friction_, offsetFactor_;
};
