/*
 * Reads named numbers from sections of a data file, makes them visible to expressions through the
 * symbol table, and writes edited ones back as CurrentValue. Loading fills one item list, which
 * sorting reorders and write-back scans. Each item remembers the value last known to be in its
 * file, and the difference from that alone decides what gets written. Destroying the owner
 * triggers the write-back when the global change flag is set.
 */
#include "expr/quick_parameters.h"

#include "expr/globals.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "platform/system/text.h"

#include <algorithm>
#include <cmath>

namespace {

double ReadNumber(const std::string& file, const std::string& section, const char* key, const char* defaultText) {
    return ParseDouble(ReadProfileString(file, section, key, defaultText));
}

}  // namespace

QPItem::QPItem(std::string name, const std::string& dataFilePath) : ObjCalcValueNode(std::move(name)) {
    sourceFile = dataFilePath;
    const std::string& section = Name();
    defaultValue = ReadNumber(dataFilePath, section, "DefaultValue", "0.0");
    // The fallback passes through "%f" text, so with DefaultValue=0.12345678 and no CurrentValue
    // the item starts at 0.123457, while defaultValue keeps all its digits.
    currentValue = ParseDouble(ReadProfileString(dataFilePath, section, "CurrentValue", FormatFixed(defaultValue)));
    tabName = ReadProfileString(dataFilePath, section, "TabName", "Misc");
    sortName = ReadProfileString(dataFilePath, section, "SortName", section);
    prompt = ReadProfileString(dataFilePath, section, "Prompt", "Value");
    hint = ReadProfileString(dataFilePath, section, "Hint", "None.");
    max = ReadNumber(dataFilePath, section, "Max", "1.0");
    min = ReadNumber(dataFilePath, section, "Min", "0.0");
    nonFloat = ReadProfileString(dataFilePath, section, "Type", "Float") == "Float" ? 0 : 1;
    // The baseline for Changed(): a freshly read item counts as unchanged.
    storedValue_ = currentValue;
}

bool QPItem::operator<(const QPItem& other) const {
    // std::string compares characters as unsigned char, and a prefix first.
    const int tab = tabName.compare(other.tabName);
    if (tab != 0) return tab < 0;
    return sortName.compare(other.sortName) < 0;
}

bool QPItem::Changed() const {
    // NaN never equals itself, so without this test an item read as NaN would count as changed for
    // ever.
    if (std::isnan(currentValue) && std::isnan(storedValue_)) return false;
    // The sign test catches a step from 0.0 to -0.0, which compare equal but print differently.
    return !(currentValue == storedValue_) || std::signbit(currentValue) != std::signbit(storedValue_);
}

QParmObject::~QParmObject() {
    // The members are still alive in the destructor body, so the items can be read here.
    if (QuickParametersChanged) WriteBackQuickParameters();
}

void QParmObject::LoadQuickParameters() {
    ReadSectionLines("QuickParameters");
    const std::vector<std::string> names = sectionLines;
    for (const std::string& name : names) {
        auto item = std::make_shared<QPItem>(name, dataFilePath);
        items_.push_back(item);
        // The table gets only a weak reference, so items_ must hold the item first. If a full
        // table refuses the name, the item still stays in the list and is written back like the
        // others.
        SystemCalcTable.Register(std::move(item), owner_);
    }
}

bool QParmObject::WriteBackQuickParameters() {
    // The files in the order their first changed item appears.
    std::vector<std::string> files;
    // Changed items from files A, B, A give the list A, B, so each file is written once.
    for (const auto& item : items_)
        if (item->Changed() && std::find(files.begin(), files.end(), item->sourceFile) == files.end())
            files.push_back(item->sourceFile);

    bool allWritten = true;
    for (const std::string& file : files) {
        std::vector<ProfileWrite> writes;
        // Collected so that items are marked only after their whole file was written; after a
        // failure they stay changed and a later call tries them again.
        std::vector<QPItem*> written;
        for (const auto& item : items_)
            if (item->Changed() && item->sourceFile == file) {
                writes.push_back({item->Name(), "CurrentValue", FormatFixed(item->currentValue)});
                written.push_back(item.get());
            }
        if (WriteProfileStrings(file, writes)) {
            for (QPItem* item : written) item->MarkWritten();
        } else {
            allWritten = false;
            ShowMessageBox("The quick parameters could not be written into the file " + file + ".",
                           "Quick Parameters");
        }
    }
    return allWritten;
}

void QParmObject::SortQuickParameters() {
    // Items with equal keys keep their load order. Only the pointers move, so names bound in the
    // symbol table are unaffected.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const std::shared_ptr<QPItem>& a, const std::shared_ptr<QPItem>& b) { return *a < *b; });
}
