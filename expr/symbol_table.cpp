/*
 * Maps names to expression nodes through a vector of entries and an index from name to position.
 * The two must change together; since single entries are never removed, a stored position stays
 * valid until Clear. Registration adds or replaces an entry, and Lookup tries the registered node,
 * then a number, then reports an error and falls back to zero. The generation counter moves on
 * registration and Clear, which lets callers notice that bindings may be stale.
 */
#include "expr/symbol_table.h"

#include "expr/source_context.h"

#include "expr/operators.h"
#include "platform/system/messages.h"
#include "platform/system/text.h"

SysObjectCalcTable SystemCalcTable;

namespace {

// A sign does not count, so "-5" is no number here. A lone "." does count, unlike in
// PlainNumberValue.
bool StartsNumber(std::string_view token) {
    return !token.empty() && ((token[0] >= '0' && token[0] <= '9') || token[0] == '.');
}

}  // namespace

// Made up front so that ZeroNode has an answer even while the table is empty.
SysObjectCalcTable::SysObjectCalcTable() : zero_(std::make_shared<ObjCalcConst>(0.0)) {}

void SysObjectCalcTable::Clear() {
    ++generation_;
    entries_.clear();
    index_.clear();
    systemCount_ = 0;
}

// Clamps to 0..Count(), so the system entries are always a leading part of the table at the time
// of the call.
void SysObjectCalcTable::SetSystemCount(int32_t count) {
    if (count < 0) count = 0;
    if (count > Count()) count = Count();
    systemCount_ = count;
}

std::string_view SysObjectCalcTable::NameAt(int32_t index) const {
    if (index < 0 || index >= Count()) return {};
    return entries_[static_cast<size_t>(index)].name;
}

std::shared_ptr<ObjCalc> SysObjectCalcTable::NodeAt(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return Resolve(entries_[static_cast<size_t>(index)]);
}

std::shared_ptr<ObjCalc> SysObjectCalcTable::Resolve(const Entry& entry) {
    if (entry.held) return entry.held;
    // The owner is tested before the node: an older expression may still keep the node alive, but
    // the name must stop binding once its owner is gone.
    if (entry.owner.expired()) return nullptr;
    return entry.node.lock();
}

std::shared_ptr<ObjCalc> SysObjectCalcTable::ZeroNode() const {
    if (!entries_.empty())
        if (auto node = Resolve(entries_.front())) return node;
    // Reached when the table is empty or entry 0 was taken over by a node whose owner has gone.
    return zero_;
}

bool SysObjectCalcTable::Register(std::shared_ptr<ObjCalc> node) { return Enter(std::move(node), nullptr); }

bool SysObjectCalcTable::Register(std::shared_ptr<ObjCalc> node, const NodeOwner& owner) {
    return Enter(std::move(node), &owner);
}

bool SysObjectCalcTable::Enter(std::shared_ptr<ObjCalc> node, const NodeOwner* owner) {
    // A null node counts as success and changes nothing.
    if (!node) return true;
    // Moves even if the capacity check below refuses the name.
    ++generation_;
    Entry replacement;
    replacement.name = node->Name();
    if (owner) {
        replacement.node = node;
        replacement.owner = owner->Token();
    } else {
        replacement.held = std::move(node);
    }
    auto found = index_.find(std::string_view(replacement.name));
    if (found != index_.end()) {
        // Overwrites the whole entry at its old position, so Count() stays the same and any strong
        // reference to the previous node is dropped. This works in a full table too.
        entries_[static_cast<size_t>(found->second)] = std::move(replacement);
        return true;
    }
    if (Count() >= kCapacity) {
        ShowMessageBox("Too many names: '" + replacement.name + "' is not registered" + SourceContext::Describe(),
                       "Syntax Error");
        return false;
    }
    // Count() is still the old size here, which is the position push_back fills next.
    index_.emplace(replacement.name, Count());
    entries_.push_back(std::move(replacement));
    return true;
}

// Accepts "12", "12." and ".5", but not ".", "-1" or "1.2.3". On false, *value is left untouched.
// An entry whose owner is gone still blocks its text.
bool SysObjectCalcTable::PlainNumberValue(std::string_view text, double* value) const {
    bool digit = false;
    bool point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A registered entry binds before any number reading.
    if (!digit || index_.find(text) != index_.end()) return false;
    *value = ParseDouble(text);
    return true;
}

std::shared_ptr<ObjCalc> SysObjectCalcTable::Lookup(std::string_view token, bool* reported) {
    if (reported) *reported = false;
    auto found = index_.find(token);
    if (found != index_.end())
        if (auto node = Resolve(entries_[static_cast<size_t>(found->second)])) return node;

    if (StartsNumber(token)) {
        std::shared_ptr<ObjCalc> constant = std::make_shared<ObjCalcConst>(ParseDouble(token));
        // The text has an entry whose node is gone. It is turned into a kept constant in place,
        // because a second entry would break the one-to-one match with the index.
        if (found != index_.end()) {
            Entry& entry = entries_[static_cast<size_t>(found->second)];
            entry.held = constant;
            entry.node.reset();
            entry.owner.reset();
        } else if (Count() < kCapacity) {
            Entry entry;
            entry.name.assign(token);
            entry.held = constant;
            index_.emplace(entry.name, Count());
            entries_.push_back(std::move(entry));
        }
        // With the table full, the constant belongs to the caller alone, and the next lookup of
        // the same text makes another.
        return constant;
    }

    if (reported) *reported = true;
    ShowMessageBox("Token '" + std::string(token) + "' Undefined or Illegal" + SourceContext::Describe(), "Syntax Error");
    return ZeroNode();
}
