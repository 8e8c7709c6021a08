/*
 * Holds a mass section's four values as expressions and turns them into numbers on demand. Until
 * the first Evaluate the weight is 0.0 whatever the section says, so summing must follow that
 * call.
 */
#include "model/mass.h"

#include "model/component_keys.h"

BaseMass::BaseMass(const std::string& sectionName, const std::string& dataFilePath)
    : BaseComponent(dataFilePath, sectionName) {
    positionX_ = ReadComponentExpression(*this, "PositionX", "0.0");
    positionY_ = ReadComponentExpression(*this, "PositionY", "0.0");
    positionZ_ = ReadComponentExpression(*this, "PositionZ", "0.0");
    weight_ = ReadComponentExpression(*this, "Value", "0.0");
}

void BaseMass::Evaluate() {
    position.x = EvaluateAsFloat(*positionX_);
    position.y = EvaluateAsFloat(*positionY_);
    position.z = EvaluateAsFloat(*positionZ_);
    weight = weight_->Evaluate();
}
