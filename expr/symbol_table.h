#pragma once
// The symbol table of the expression language: every name an expression may contain,
// mapped to the node that stands for it. Expressions bind their tokens through Lookup once,
// when they are built; evaluation never consults the table.
//
// Ownership. Nodes are shared-owned (std::shared_ptr<ObjCalc>), and a built expression
// holds every node it was bound to, so no expression ever reaches a deleted node.
//  - Register(node): the table keeps the node alive for the rest of the run (system
//    objects, the control channels, a model's input variables, interned constants).
//  - Register(node, owner): the registrant (a model, a scene's quick parameters, a model
//    function) keeps the node in its own lists and holds a NodeOwner; the table keeps only
//    weak references. Once the owner is destroyed (or no longer holds the node), the name
//    binds like an unknown name for expressions built afterwards, until it is registered
//    again. Expressions built earlier keep their nodes alive.
// An owner whose nodes own expressions that name those nodes (a user variable whose value
// reads itself) must drop those expressions when it is destroyed, or the nodes keep each
// other alive.
//
// Names compare exactly and case-sensitively. A name registered again takes over its entry
// for expressions built afterwards; entries are never removed. The table holds at most
// kCapacity entries: a registration of a new name beyond that is refused with a "Syntax
// Error" message, and a new number text beyond it is still converted, but not entered.
// Main thread only.

#include "expr/node.h"
#include "platform/system/string_map.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Held by whoever registers nodes it owns; its registrations stop binding when it goes.
// Copies share one identity (a component copied into a list keeps the registrations its
// temporary made): the registrations stop binding when the last copy is destroyed.
class NodeOwner {
public:
    std::weak_ptr<const void> Token() const { return alive_; }

private:
    std::shared_ptr<const char> alive_ = std::make_shared<char>(0);
};

class SysObjectCalcTable {
public:
    static constexpr int32_t kCapacity = 5000;

    SysObjectCalcTable();
    SysObjectCalcTable(const SysObjectCalcTable&) = delete;
    SysObjectCalcTable& operator=(const SysObjectCalcTable&) = delete;

    // Empties the table and enters the 62 system objects in their fixed order (entry 0 is
    // the constant 0.0 under the name "0.0"). Always true.
    bool RegisterSystemObjects();

    // Enters the node under its own name (see the top of this file). False only when the
    // table is full and the name is new.
    bool Register(std::shared_ptr<ObjCalc> node);
    bool Register(std::shared_ptr<ObjCalc> node, const NodeOwner& owner);

    // The node for a token, never null: the registered node; for a text starting with a
    // digit or "." a numeric constant (C-locale value of its longest number prefix), made
    // once per exact text; otherwise, after a "Syntax Error" message "Token '...'
    // Undefined or Illegal", the node of entry 0 (the constant 0.0); *reported (when given)
    // tells whether that message was shown.
    std::shared_ptr<ObjCalc> Lookup(std::string_view token, bool* reported = nullptr);

    // For a text that is a plain number - digits with at most one ".", at least one digit,
    // nothing else - under which no entry stands: true, and *value the value Lookup's
    // constant for it would hold. Nothing is entered. False for any other text (it may
    // still be a number to Lookup: "1e3", "1.2.3").
    bool PlainNumberValue(std::string_view text, double* value) const;

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // The leading entries set up at start (system objects and control channels).
    int32_t SystemCount() const { return systemCount_; }
    void SetSystemCount(int32_t count);

    std::string_view NameAt(int32_t index) const;
    // Null for an index outside the table or an entry whose owner is gone.
    std::shared_ptr<ObjCalc> NodeAt(int32_t index) const;

    // Drops every entry (start-up set-up and tests).
    void Clear();

    // Changes whenever a name may bind to another node than before (a registration, Clear).
    uint64_t Generation() const { return generation_; }

private:
    struct Entry {
        std::string name;
        std::shared_ptr<ObjCalc> held;  // nodes the table keeps alive
        std::weak_ptr<ObjCalc> node;    // nodes of an owner
        std::weak_ptr<const void> owner;
    };

    bool Enter(std::shared_ptr<ObjCalc> node, const NodeOwner* owner);
    static std::shared_ptr<ObjCalc> Resolve(const Entry& entry);
    std::shared_ptr<ObjCalc> ZeroNode() const;

    std::vector<Entry> entries_;
    StringMap<int32_t> index_;
    int32_t systemCount_ = 0;
    uint64_t generation_ = 0;
    std::shared_ptr<ObjCalc> zero_;
};

// The program's one symbol table.
extern SysObjectCalcTable SystemCalcTable;
