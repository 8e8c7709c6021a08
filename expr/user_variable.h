#pragma once
// Named variables that expressions read like any other value.
//
// ObjCalcUserVarLocal: a model's user variable. Its value lives once per model instance, in
// the user-value slot of that instance that the variable's slot names; a reading returns the
// slot of CurrentModelInstance (0.0 while no instance is current). Its section in the model
// file (named like the variable) holds "InitialValue" and "Value": the initial value is
// computed when an instance is created or reset, the value once per frame (see
// user_variable_list.h, which creates, loads and updates a model's variables).
//
// ObjCalcUserVar: a parameter of a model function ("$1Lift"): one plain double that the
// function sets before it computes its value.

#include "expr/math_line.h"
#include "expr/node.h"

#include <cstdint>
#include <memory>
#include <string>

class ObjCalcUserVarLocal final : public ObjCalcValueNode {
public:
    // slot: 0 to kUserValueSlotCount - 1. Reads nothing; both expressions absent.
    ObjCalcUserVarLocal(std::string name, int32_t slot);

    // Reads the section named like the variable from the data file: "InitialValue", then
    // "Value", each with the default "0.0", each built at once into an expression. Always
    // true.
    bool Load(const std::string& dataFilePath);

    // Evaluates the value expression and stores the result in the variable's slot of
    // CurrentModelInstance (the result is dropped while no instance is current). Always true.
    bool Update();

    // The value of the initial-value expression (0.0 when not loaded).
    double InitialValue();

    // The slot of CurrentModelInstance; 0.0 while no instance is current.
    double Value() override;

    int32_t Slot() const { return slot_; }
    bool Loaded() const { return valueExpression_ != nullptr; }

    // Drops both expressions. The owner calls it when it is destroyed: an expression that
    // names its own variable would otherwise keep the variable alive for ever.
    void DropExpressions();

private:
    std::unique_ptr<MathLine> valueExpression_;
    std::unique_ptr<MathLine> initialExpression_;
    int32_t slot_;
};

class ObjCalcUserVar final : public ObjCalcValueNode {
public:
    explicit ObjCalcUserVar(std::string name) : ObjCalcValueNode(std::move(name)) {}
    double Value() override { return value; }

    double value = 0.0;
};
