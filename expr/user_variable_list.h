#pragma once
// The user variables of one model file and their life on the model's instances.
//
// A model loads its user variables and functions in this order (ReadUserVariablesAndFunctions
// does all of it):
//   1. Create: the "UserVariables" list section names the variables; each gets the next
//      user-value slot (0, 1, ...) and is registered under its name. Lines after the
//      128th are ignored without a message.
//   2. The model's functions are loaded (model_function_list.h): they find the variables.
//   3. LoadExpressions: every variable reads its "InitialValue" and "Value", which may name
//      any variable and any function of the model.
//
// On an instance (the model instance calls these; the instance's slots start at 0.0 when
// it is made, and keep their values over a reset):
//   - SetInitialValues(instance): when the instance is created and when it is reset. Each
//     variable in table order stores its initial value, so an initial value sees the new
//     values of the variables before it and the slot's old content of itself and later
//     ones. CurrentModelInstance is the instance meanwhile and restored afterwards.
//   - Update(instance): once per frame. Each variable in table order evaluates its value
//     and stores it at once, so a value sees this frame's values of the variables before
//     it and the previous frame's values of itself and later ones ("Timer = Timer+_Tick"
//     adds up the frame times). CurrentModelInstance is left at the instance.
//
// Lifetime: the list owns its variables; the symbol table finds them only while the list
// lives. When the list is destroyed every variable drops its expressions (they may name
// the variable itself), so expressions that still hold a variable keep reading their
// instance's slot, and nothing keeps itself alive. Main thread only.

#include "expr/current_instance.h"
#include "expr/symbol_table.h"
#include "expr/user_variable.h"

#include <memory>
#include <string>
#include <vector>

class ModelFunctionList;

class UserVariableList {
public:
    static constexpr int32_t kMaxVariables = kUserValueSlotCount;

    UserVariableList() = default;
    ~UserVariableList();
    UserVariableList(const UserVariableList&) = delete;
    UserVariableList& operator=(const UserVariableList&) = delete;
    UserVariableList(UserVariableList&& other) noexcept;
    UserVariableList& operator=(UserVariableList&& other) noexcept;

    // Creates and registers the variables the "UserVariables" list section of the file
    // names (step 1). Variables of an earlier call stay; the total stays at most 128.
    void Create(const std::string& dataFilePath);
    // Creates and registers variables with these names (step 1 from names at hand).
    void Create(const std::vector<std::string>& names);
    // Loads the expressions of every variable from the file (step 3).
    void LoadExpressions(const std::string& dataFilePath);

    void SetInitialValues(ExpressionInstance& instance) const;
    void Update(ExpressionInstance& instance) const;

    int32_t Count() const { return static_cast<int32_t>(variables_.size()); }
    const std::vector<std::shared_ptr<ObjCalcUserVarLocal>>& Variables() const { return variables_; }
    // The variable of that name (the last of that name), or null.
    std::shared_ptr<ObjCalcUserVarLocal> Find(const std::string& name) const;

private:
    void DropAll();

    NodeOwner owner_;
    std::vector<std::shared_ptr<ObjCalcUserVarLocal>> variables_;
};

// Steps 1 to 3 above for one model file.
void ReadUserVariablesAndFunctions(const std::string& dataFilePath, UserVariableList& variables,
                                   ModelFunctionList& functions);
