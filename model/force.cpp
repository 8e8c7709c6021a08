#include "model/force.h"

#include "model/component_keys.h"

Force::Force(const std::string& sectionName, const std::string& dataFilePath)
    : BaseComponent(dataFilePath, sectionName) {
    positionX_ = ReadComponentExpression(*this, "PositionX", "0.0");
    positionY_ = ReadComponentExpression(*this, "PositionY", "0.0");
    positionZ_ = ReadComponentExpression(*this, "PositionZ", "0.0");
    vectorX_ = ReadComponentExpression(*this, "VectorX", "0.0");
    vectorY_ = ReadComponentExpression(*this, "VectorY", "0.0");
    vectorZ_ = ReadComponentExpression(*this, "VectorZ", "0.0");
    value_ = ReadComponentExpression(*this, "Value", "0.0");
}

void Force::Evaluate() {
    position.x = EvaluateAsFloat(*positionX_);
    position.y = EvaluateAsFloat(*positionY_);
    position.z = EvaluateAsFloat(*positionZ_);
    vector.x = EvaluateAsFloat(*vectorX_);
    vector.y = EvaluateAsFloat(*vectorY_);
    vector.z = EvaluateAsFloat(*vectorZ_);
    value = value_->Evaluate();
}

ForceContact::ForceContact(const std::string& sectionName, const std::string& dataFilePath)
    : BaseComponent(dataFilePath, sectionName) {
    positionX_ = ReadComponentExpression(*this, "PositionX", "0.0");
    positionY_ = ReadComponentExpression(*this, "PositionY", "0.0");
    positionZ_ = ReadComponentExpression(*this, "PositionZ", "0.0");
    vectorX_ = ReadComponentExpression(*this, "VectorX", "0.0");
    vectorY_ = ReadComponentExpression(*this, "VectorY", "0.0");
    vectorZ_ = ReadComponentExpression(*this, "VectorZ", "0.0");
    staticFriction_ = ReadComponentExpression(*this, "CoeffOfStaticFriction", "0.0");
    movingFriction_ = ReadComponentExpression(*this, "CoeffOfMovingFriction", "0.0");
    friction_ = ReadComponentExpression(*this, "CoeffOfFriction", "0.0");
    offsetFactor_ = ReadComponentExpression(*this, "OffsetFactor", "1.0");
}

void ForceContact::Evaluate() {
    position.x = EvaluateAsFloat(*positionX_);
    position.y = EvaluateAsFloat(*positionY_);
    position.z = EvaluateAsFloat(*positionZ_);
    vector.x = EvaluateAsFloat(*vectorX_);
    vector.y = 0.0f;
    vector.z = EvaluateAsFloat(*vectorZ_);
    coeffOfStaticFriction = staticFriction_->Evaluate();
    coeffOfMovingFriction = movingFriction_->Evaluate();
    coeffOfFriction = friction_->Evaluate();
    offsetFactor = offsetFactor_->Evaluate();
}
