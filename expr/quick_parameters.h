#pragma once
// Quick parameters: named numbers that a model or scene file declares for the user to
// adjust in the quick-edit sheet without editing the file. Expressions read them by name.
//
// The file's "QuickParameters" list section names one section per item:
//   [Flaps]
//   CurrentValue=0.5      value that expressions read (default: DefaultValue as "%f")
//   DefaultValue=0.0      value the sheet's reset offers (default 0.0)
//   TabName=Misc          sheet page, first ordering key (default "Misc")
//   SortName=Flaps        second ordering key (default: the item's name)
//   Prompt=Value          label on the sheet (default "Value")
//   Hint=None.            kept only;  Max=1.0, Min=0.0: kept only (never clamp)
//   Type=Float            "Float" exactly gives nonFloat 0, anything else 1; kept only
// Numbers are plain C-locale numbers (as atof), not expressions.
//
// QParmObject is the base of Model and Scene: it owns the items of its data file. When it
// is destroyed while QuickParametersChanged is set (an applied quick edit), it writes the
// current value of every item whose value changed since it was read back into the item's
// file as "CurrentValue" (C-locale "%f"), all items of one file in one atomic write. A
// write that fails leaves the file as it was and shows one message naming the file.
//
// Lifetime: the object owns its items; the symbol table finds them only while the object
// lives. An expression built earlier keeps its items and reads their last values. Main
// thread only.

#include "expr/component.h"
#include "expr/node.h"
#include "expr/symbol_table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPItem final : public ObjCalcValueNode {
public:
    // Reads the item from the section of that name of the file; sourceFile = the file.
    QPItem(std::string name, const std::string& dataFilePath);
    QPItem(const QPItem&) = default;

    double Value() override { return currentValue; }
    QPItem* Self() { return this; }

    // The sheet order: TabName, then SortName, each compared byte by byte as unsigned
    // characters (upper case before lower case; a prefix before the longer text).
    bool operator<(const QPItem& other) const;

    // The current value differs from the one read from (or last written to) the file.
    bool Changed() const;
    // The value in the file is now the current one.
    void MarkWritten() { storedValue_ = currentValue; }

    double currentValue = 0.0;
    double defaultValue = 0.0;
    std::string tabName;
    std::string sortName;
    std::string prompt;
    std::string hint;
    double max = 1.0;
    double min = 0.0;
    int32_t nonFloat = 0;

private:
    double storedValue_ = 0.0;
};

class QParmObject : public BaseComponent {
public:
    QParmObject() = default;
    QParmObject(std::string dataFilePath, std::string sectionName)
        : BaseComponent(std::move(dataFilePath), std::move(sectionName)) {}
    // Writes the changed items back while QuickParametersChanged is set (see above).
    ~QParmObject() override;
    QParmObject(const QParmObject&) = delete;
    QParmObject& operator=(const QParmObject&) = delete;

    // Reads the items the "QuickParameters" list section of dataFilePath names, in file
    // order, appends them and registers each under its name (replacing an entry of that
    // name). Items of an earlier call stay.
    void LoadQuickParameters();

    // Writes the changed items into their files now (whatever QuickParametersChanged says):
    // one atomic write per file; on failure one message box naming the file, the file
    // unchanged and its items still counted as changed. False when a write failed.
    bool WriteBackQuickParameters();

    // Puts the items in the sheet order (a stable sort by QPItem::operator<).
    void SortQuickParameters();

    const std::vector<std::shared_ptr<QPItem>>& QuickParameters() const { return items_; }

private:
    NodeOwner owner_;
    std::vector<std::shared_ptr<QPItem>> items_;
};
