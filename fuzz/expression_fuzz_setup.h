#pragma once
// Shared set-up of the expression fuzz targets: a fresh symbol table per input, populated
// with the system objects and extra names (a value node, a function node, a node the flat
// form does not know, and per variant structure names such as "(" or "," registered as
// variables); a scene and an instance for "spawn"; message boxes counted and dropped.

#include "expr/builtins.h"
#include "expr/current_instance.h"
#include "expr/expression_random.h"
#include "expr/globals.h"
#include "expr/node.h"
#include "expr/published_values.h"
#include "expr/spawn.h"
#include "expr/symbol_table.h"
#include "platform/system/messages.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsetup {

// Every observable effect of an evaluation, in order.
inline std::vector<std::string>& EventLog() {
    static std::vector<std::string> log;
    return log;
}

class Scene final : public SpawnTarget {
public:
    bool HasModelInSlot(int32_t slot) const override { return slot == 0 || slot == 7; }
    void SpawnModel(int32_t slot, const SpawnVector& p, const SpawnVector& v, const SpawnVector&, const SpawnVector&) override {
        EventLog().push_back("spawn " + std::to_string(slot) + " " + std::to_string(p.x) + " " + std::to_string(v.y));
    }
};

class Instance final : public ExpressionInstance {
public:
    double* UserValues() override { return values; }
    InstancePlacement Placement() const override {
        InstancePlacement p;
        p.position[0] = 3.0f;
        p.pivot[1] = 0.5f;
        return p;
    }
    double values[kUserValueSlotCount] = {};
};

// Returns 1.5, 2.5, 3.5, ... and logs each read.
class Counter final : public ObjCalcValueNode {
public:
    using ObjCalcValueNode::ObjCalcValueNode;
    double Value() override {
        EventLog().push_back("read " + Name() + (IfBranchSuppressed ? " suppressed" : ""));
        return 1.5 + static_cast<double>(reads_++);
    }

private:
    int reads_ = 0;
};

class Function final : public ObjCalcCallNode {
public:
    Function(std::string name, int32_t count) : ObjCalcCallNode(std::move(name)), count_(count) {}
    int32_t ArgumentCount() const override { return count_; }
    void TakeArgument(int32_t index, double value) override {
        EventLog().push_back("arg " + std::to_string(index) + (IfBranchSuppressed ? " suppressed" : ""));
        sum_ = sum_ * 0.5 + value;
    }
    double Result() override {
        EventLog().push_back("call " + Name());
        return sum_;
    }

private:
    int32_t count_;
    double sum_ = 0.0;
};

// A node the flat form does not know: it doubles the node after it.
class Doubler final : public ObjCalc {
public:
    Doubler() : ObjCalc("twice") {}
    double Evaluate(const NodeList& list, int32_t& position, double, int32_t end) override {
        ++position;
        return 2.0 * EvaluateNodeAt(list, position, 0.0, end);
    }
};

inline Scene scene;
inline Instance instance;
inline CountingMessageSink messages;

// Sets everything up for one input; variant chooses the extra names.
inline void Prepare(uint8_t variant) {
    SetMessageSink(&messages);
    SystemCalcTable.RegisterSystemObjects();
    SystemCalcTable.Register(std::make_shared<Counter>("x"));
    SystemCalcTable.Register(std::make_shared<Counter>("_Elevator"));
    SystemCalcTable.Register(std::make_shared<Function>("f", 2));
    SystemCalcTable.Register(std::make_shared<Function>("g", 0));
    SystemCalcTable.Register(std::make_shared<Function>("$1h", 1));
    if (variant & 1) SystemCalcTable.Register(std::make_shared<Counter>("("));
    if (variant & 2) SystemCalcTable.Register(std::make_shared<Counter>(","));
    if (variant & 4) SystemCalcTable.Register(std::make_shared<Function>(")", 1));
    if (variant & 8) SystemCalcTable.Register(std::make_shared<Counter>("+"));
    if (variant & 16) SystemCalcTable.Register(std::make_shared<Doubler>());
    if (variant & 32) SystemCalcTable.Register(std::make_shared<Counter>("2"));
    PublishedModelVariables = {};
    PublishedModelVariables.SpeedX = 12.5;
    AngleOfAttack = -3.25;
    FrameDeltaSeconds = 0.0125;
    IfBranchSuppressed = 0;
    CurrentModelInstance = (variant & 64) ? nullptr : &instance;
    CurrentSpawnTarget = &scene;
    EventLog().clear();
}

}  // namespace fuzzsetup
