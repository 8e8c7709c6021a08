#pragma once
// The functions of one model file, in the order of its "Functions" list section. The list
// owns them; the symbol table finds them, and their parameter variables, only while the
// list lives (an expression built earlier keeps the functions it calls).
//
// Usage (the model loader, after its user variables are registered, see
// user_variable_list.h): functions.Load(dataFilePath). Main thread only.

#include "expr/model_function.h"
#include "expr/symbol_table.h"

#include <memory>
#include <string>
#include <vector>

class ModelFunctionList {
public:
    ModelFunctionList() = default;
    ModelFunctionList(const ModelFunctionList&) = delete;
    ModelFunctionList& operator=(const ModelFunctionList&) = delete;
    ModelFunctionList(ModelFunctionList&&) = default;
    ModelFunctionList& operator=(ModelFunctionList&&) = default;

    // Reads the "Functions" list section of the data file and, for each line in order,
    // constructs the function of that section (which registers its parameters), appends it
    // and registers it under its name. A function's expressions therefore find the
    // functions listed before it, but neither itself nor the ones after it. Functions of
    // an earlier Load stay.
    void Load(const std::string& dataFilePath);

    int32_t Count() const { return static_cast<int32_t>(functions_.size()); }
    const std::vector<std::shared_ptr<Function>>& Functions() const { return functions_; }
    // The function of that name (the last of that name), or null.
    std::shared_ptr<Function> Find(const std::string& name) const;

private:
    NodeOwner owner_;
    std::vector<std::shared_ptr<Function>> functions_;
};
