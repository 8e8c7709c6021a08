/*
 * Reads the expressions of pushes and ground contacts once, at construction, and evaluates them
 * into public fields on each Evaluate call. Users of those fields, such as AppliedForce, see the
 * values of the last call, and zeros for the numbers before the first.
 */
#include "model/force.h"

#include "model/component_keys.h"

Force::Force(const std::string& sectionName, const std::string& dataFilePath)
    : BaseComponent(dataFilePath, sectionName) {
    position_ = ReadComponentVector(*this, "Position");
    vector_ = ReadComponentVector(*this, "Vector");
    value_ = ReadComponentExpression(*this, "Value", "0.0");
}

void Force::Evaluate() {
    position = position_.Evaluate();
    vector = vector_.Evaluate();
    value = value_->Evaluate();
}

ForceContact::ForceContact(const std::string& sectionName, const std::string& dataFilePath)
    : BaseComponent(dataFilePath, sectionName) {
    position_ = ReadComponentVector(*this, "Position");
    vector_ = ReadComponentVector(*this, "Vector");
    staticFriction_ = ReadComponentExpression(*this, "CoeffOfStaticFriction", "0.0");
    movingFriction_ = ReadComponentExpression(*this, "CoeffOfMovingFriction", "0.0");
    friction_ = ReadComponentExpression(*this, "CoeffOfFriction", "0.0");
    // A section without this key gets 1, which removes all sideways force.
    offsetFactor_ = ReadComponentExpression(*this, "OffsetFactor", "1.0");
}

void ForceContact::Evaluate() {
    position = position_.Evaluate();
    // The components are taken one by one because evaluating the whole vector would run VectorY
    // too.
    vector.x = EvaluateAsFloat(*vector_.x);
    vector.y = 0.0f;
    vector.z = EvaluateAsFloat(*vector_.z);
    coeffOfStaticFriction = staticFriction_->Evaluate();
    coeffOfMovingFriction = movingFriction_->Evaluate();
    coeffOfFriction = friction_->Evaluate();
    offsetFactor = offsetFactor_->Evaluate();
}
