#pragma once
// A fresh symbol table with the system objects, captured message boxes, cleared published
// values and a seeded generator for every test; test doubles for the scene's spawning,
// the current model instance and live nodes.

#include "expr/builtins.h"
#include "expr/current_instance.h"
#include "expr/expression_random.h"
#include "expr/globals.h"
#include "expr/published_values.h"
#include "expr/spawn.h"
#include "expr/symbol_table.h"
#include "platform/system/messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Records every spawn; slots listed in occupied hold a model.
class RecordingSpawnTarget final : public SpawnTarget {
public:
    struct Spawned {
        int32_t slot;
        SpawnVector position, speed, rotation, rotationSpeed;
    };
    bool HasModelInSlot(int32_t slot) const override {
        for (int32_t s : occupied)
            if (s == slot) return true;
        return false;
    }
    void SpawnModel(int32_t slot, const SpawnVector& position, const SpawnVector& speed, const SpawnVector& rotation,
                    const SpawnVector& rotationSpeed) override {
        spawned.push_back({slot, position, speed, rotation, rotationSpeed});
    }
    std::vector<int32_t> occupied;
    std::vector<Spawned> spawned;
};

class TestInstance final : public ExpressionInstance {
public:
    double* UserValues() override { return values; }
    InstancePlacement Placement() const override { return placement; }
    double values[kUserValueSlotCount] = {};
    InstancePlacement placement;
};

// A value node that returns the values given, one per read (the last one repeated), and
// logs each read into a shared log.
class ScriptedValue final : public ObjCalcValueNode {
public:
    ScriptedValue(std::string name, std::vector<double> values, std::vector<std::string>* log = nullptr)
        : ObjCalcValueNode(std::move(name)), values_(std::move(values)), log_(log) {}
    double Value() override {
        if (log_) log_->push_back(Name());
        double v = values_.empty() ? 0.0 : values_[next_ < values_.size() ? next_ : values_.size() - 1];
        ++next_;
        return v;
    }
    size_t Reads() const { return next_; }

private:
    std::vector<double> values_;
    std::vector<std::string>* log_;
    size_t next_ = 0;
};

// A function node with a fixed argument count that logs its arguments and returns their
// weighted sum.
class LoggingCall final : public ObjCalcCallNode {
public:
    LoggingCall(std::string name, int32_t count, std::vector<std::string>* log = nullptr)
        : ObjCalcCallNode(std::move(name)), count_(count), log_(log) {}
    int32_t ArgumentCount() const override { return count_; }
    void TakeArgument(int32_t index, double value) override {
        if (log_) log_->push_back(Name() + "#" + std::to_string(index) + "=" + std::to_string(value));
        sum_ += (index + 1) * value;
    }
    double Result() override {
        if (log_) log_->push_back(Name() + "()");
        const double result = sum_;
        sum_ = 0.0;
        return result;
    }

private:
    int32_t count_;
    std::vector<std::string>* log_;
    double sum_ = 0.0;
};

// The same result: the same bits, or both a NaN (a NaN's sign and payload are not part of a
// result: which NaN an operation on NaNs or an invalid operation gives depends on the
// machine and on the order in which the compiler hands the operands over).
inline bool SameResult(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

class ExpressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink_ = SetMessageSink(&messages);
        SystemCalcTable.RegisterSystemObjects();
        PublishedModelVariables = {};
        AngleOfAttack = AngleOfOffset = CameraDistance = 0.0;
        WindZonePoint = {};
        FrameDeltaSeconds = 0.0;
        IfBranchSuppressed = 0;
        SeedExpressionRandom(12345);
        CurrentModelInstance = &instance;
        CurrentSpawnTarget = &scene;
    }
    void TearDown() override {
        CurrentModelInstance = nullptr;
        CurrentSpawnTarget = nullptr;
        SystemCalcTable.Clear();
        SetMessageSink(previousSink_);
    }

    CapturingMessageSink messages;
    RecordingSpawnTarget scene;
    TestInstance instance;

private:
    MessageSink* previousSink_ = nullptr;
};
