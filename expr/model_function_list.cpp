/*
 * Turns list lines into functions; a line given twice yields two entries, and the lookup, walking
 * backwards, returns the later.
 */
#include "expr/model_function_list.h"

#include "expr/component.h"

void ModelFunctionList::Load(const std::string& dataFilePath) {
    BaseComponent file(dataFilePath, {});
    file.ReadSectionLines("Functions");
    for (const std::string& line : file.sectionLines) {
        auto function = std::make_shared<Function>(line, dataFilePath, owner_);
        // Must precede the move below, which leaves the local pointer null.
        SystemCalcTable.Register(function, owner_);
        functions_.push_back(std::move(function));
    }
}

std::shared_ptr<Function> ModelFunctionList::Find(const std::string& name) const {
    for (auto it = functions_.rbegin(); it != functions_.rend(); ++it)
        if ((*it)->Name() == name) return *it;
    return nullptr;
}
