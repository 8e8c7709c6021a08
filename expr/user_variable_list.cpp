/*
 * Gives a model's variables their slots, registers them by name and runs their expressions against
 * one instance at a time. Create takes the slot from Count() before it appends, so a variable's
 * index in variables_ is also its slot. The variables reach their instance only through
 * CurrentModelInstance, which is why it is set before they are evaluated.
 */
#include "expr/user_variable_list.h"

#include "expr/component.h"
#include "expr/model_function_list.h"

UserVariableList::~UserVariableList() { DropAll(); }

UserVariableList::UserVariableList(UserVariableList&& other) noexcept
    : owner_(std::move(other.owner_)), variables_(std::move(other.variables_)) {
    // The variables belong to this list now; an emptied source has no expressions to drop when it
    // is destroyed.
    other.variables_.clear();
}

UserVariableList& UserVariableList::operator=(UserVariableList&& other) noexcept {
    if (this != &other) {
        // Must come before the vector is replaced, or an old variable whose expression names
        // itself would stay alive.
        DropAll();
        owner_ = std::move(other.owner_);
        variables_ = std::move(other.variables_);
        other.variables_.clear();
    }
    return *this;
}

void UserVariableList::DropAll() {
    for (const auto& variable : variables_) variable->DropExpressions();
    variables_.clear();
}

void UserVariableList::Create(const std::string& dataFilePath) {
    BaseComponent file(dataFilePath, {});
    file.ReadSectionLines("UserVariables");
    Create(file.sectionLines);
}

void UserVariableList::Create(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (Count() >= kMaxVariables) break;
        // A repeated name gets a slot and node of its own; Find then returns the later one.
        auto variable = std::make_shared<ObjCalcUserVarLocal>(name, Count());
        variables_.push_back(variable);
        SystemCalcTable.Register(std::move(variable), owner_);
    }
}

void UserVariableList::LoadExpressions(const std::string& dataFilePath) {
    for (const auto& variable : variables_) variable->Load(dataFilePath);
}

void UserVariableList::SetInitialValues(ExpressionInstance& instance) const {
    ExpressionInstance* const previous = CurrentModelInstance;
    CurrentModelInstance = &instance;
    for (const auto& variable : variables_) {
        // Evaluated before the store, so an expression that names its own variable still reads the
        // old slot.
        const double value = variable->InitialValue();
        instance.UserValues()[variable->Slot()] = value;
    }
    CurrentModelInstance = previous;
}

void UserVariableList::Update(ExpressionInstance& instance) const {
    for (const auto& variable : variables_) {
        // Set anew for each variable, so each starts at this instance even if an evaluation before
        // it changed the global.
        CurrentModelInstance = &instance;
        variable->Update();
    }
}

std::shared_ptr<ObjCalcUserVarLocal> UserVariableList::Find(const std::string& name) const {
    for (auto it = variables_.rbegin(); it != variables_.rend(); ++it)
        if ((*it)->Name() == name) return *it;
    return nullptr;
}

void ReadUserVariablesAndFunctions(const std::string& dataFilePath, UserVariableList& variables,
                                   ModelFunctionList& functions) {
    variables.Create(dataFilePath);
    functions.Load(dataFilePath);
    variables.LoadExpressions(dataFilePath);
}
