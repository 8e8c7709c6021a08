/*
 * A variable node that holds two expressions but not its value: Update writes the result into the
 * slot of CurrentModelInstance and Value reads it back from there, so one node serves all
 * instances of a model.
 */
#include "expr/user_variable.h"

#include "expr/current_instance.h"
#include "expr/source_context.h"
#include "platform/system/ini.h"

namespace {

bool SlotInRange(int32_t slot) { return slot >= 0 && slot < kUserValueSlotCount; }

}  // namespace

ObjCalcUserVarLocal::ObjCalcUserVarLocal(std::string name, int32_t slot)
    : ObjCalcValueNode(std::move(name)), slot_(slot) {}

bool ObjCalcUserVarLocal::Load(const std::string& dataFilePath) {
    std::string initialText = ReadProfileString(dataFilePath, Name(), "InitialValue", "0.0");
    std::string valueText = ReadProfileString(dataFilePath, Name(), "Value", "0.0");
    {
        // The inner block ends this context before the one for "Value" begins, so each expression
        // is built under its own key.
        const SourceContext source(dataFilePath, Name(), "InitialValue");
        initialExpression_ = std::make_unique<MathLine>(std::move(initialText));
    }
    const SourceContext source(dataFilePath, Name(), "Value");
    valueExpression_ = std::make_unique<MathLine>(std::move(valueText));
    return true;
}

bool ObjCalcUserVarLocal::Update() {
    if (!valueExpression_) return true;
    // Evaluated even when the result has nowhere to go, so effects such as random draws still
    // happen.
    const double value = valueExpression_->Evaluate();
    if (CurrentModelInstance && SlotInRange(slot_)) CurrentModelInstance->UserValues()[slot_] = value;
    return true;
}

double ObjCalcUserVarLocal::InitialValue() { return initialExpression_ ? initialExpression_->Evaluate() : 0.0; }

double ObjCalcUserVarLocal::Value() {
    if (!CurrentModelInstance || !SlotInRange(slot_)) return 0.0;
    return CurrentModelInstance->UserValues()[slot_];
}

void ObjCalcUserVarLocal::DropExpressions() {
    // Afterwards InitialValue gives 0.0 and Update leaves the slot as it is.
    initialExpression_.reset();
    valueExpression_.reset();
}
