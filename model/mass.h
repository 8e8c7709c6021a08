#pragma once
// A point mass of a model: a position in body axes and a weight (mass times 9.81, in N).
// The model instance sums the masses of its model for its total mass, centre of gravity
// and moments of inertia; the numbers are expressions, so a mass may change in flight.

#include "expr/component.h"
#include "expr/math_line.h"
#include "platform/math/math3d.h"

#include <memory>
#include <string>

class BaseMass : public BaseComponent {
public:
    // Reads "PositionX", "PositionY", "PositionZ" and "Value" (default "0.0" each) from the
    // section. Nothing is evaluated.
    BaseMass(const std::string& sectionName, const std::string& dataFilePath);

    // Evaluates x, y, z and the weight, in this order, into position and weight.
    void Evaluate();

    Vector3 position;     // last evaluated position, body axes
    double weight = 0.0;  // last evaluated weight

private:
    std::unique_ptr<MathLine> positionX_, positionY_, positionZ_, weight_;
};
