#pragma once
// Shared set-up of the model tests: a fresh symbol table with the system objects and the
// control channels, captured message boxes, cleared published values, a current instance,
// a scene double, and a temporary folder for fixture files.

#include "expr/current_instance.h"
#include "expr/globals.h"
#include "expr/published_values.h"
#include "expr/symbol_table.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/scene_services.h"
#include "platform/math/math3d.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TestInstance final : public ExpressionInstance {
public:
    double* UserValues() override { return values; }
    InstancePlacement Placement() const override { return {}; }
    double values[kUserValueSlotCount] = {};
};

// A scene double: wind from a function of the point, collisions from a function of the
// sphere, and a slot table that keeps the models it is given.
class TestScene final : public ModelScene {
public:
    Vector3 GetWind(const Vector3& point) override {
        windQueries.push_back(point);
        CurrentModelInstance = windQueryInstance;  // as the scene leaves its last instance current
        return wind ? wind(point) : Vector3{};
    }
    bool FindCollision(const Vector3& centre, double radius, bool includeRemote) override {
        collisionQueries.push_back({centre, radius, includeRemote});
        return collision ? collision(centre, radius) : false;
    }
    Model* SetModel(std::unique_ptr<Model> model) override;
    Model* AddModel(std::unique_ptr<Model> model) override;
    float CameraTargetDistance() const override { return cameraDistance; }

    struct CollisionQuery {
        Vector3 centre;
        double radius;
        bool includeRemote;
    };
    std::function<Vector3(const Vector3&)> wind;
    std::function<bool(const Vector3&, double)> collision;
    ExpressionInstance* windQueryInstance = nullptr;
    std::vector<Vector3> windQueries;
    std::vector<CollisionQuery> collisionQueries;

    // The slot table: slot -> model; placements in the order they happened.
    std::vector<std::unique_ptr<Model>> slots = std::vector<std::unique_ptr<Model>>(1024);
    std::vector<std::string> placements;  // "set N name" / "add N name"
    int32_t nextFreeSlot = 500;
    float cameraDistance = 0.0f;
};

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink_ = SetMessageSink(&messages);
        SystemCalcTable.RegisterSystemObjects();
        RegisterControlChannels();
        PublishedModelVariables = {};
        AngleOfAttack = AngleOfOffset = 0.0;
        WindZonePoint = {};
        CurrentModelInstance = &instance;
        CurrentModelScene = &scene;
        StatusText = "Status:Normal";
        ScreenDisplayText.clear();
        ZoomActiveDistanceDefault = 15.0;
        ContactWarningPending = 1;
        FlushProfileCache();
    }
    void TearDown() override {
        CurrentModelInstance = nullptr;
        CurrentModelScene = nullptr;
        SystemCalcTable.Clear();
        SetMessageSink(previousSink_);
        if (!previousProgramFolder_.empty()) SetProgramFolder(previousProgramFolder_);
    }

    // The shipped data folder as the program folder (the sample models find their sounds
    // there), until the test ends.
    void UseProgramFolder(const std::string& programFolder) {
        if (previousProgramFolder_.empty()) previousProgramFolder_ = ProgramFolder;
        SetProgramFolder(programFolder);
    }

    // Writes a fixture file into the test's folder and returns its path.
    std::string Write(const std::string& name, const std::string& text) { return folder.Write(name, text); }

    CapturingMessageSink messages;
    TestInstance instance;
    TestScene scene;
    TempFolder folder;

private:
    MessageSink* previousSink_ = nullptr;
    std::string previousProgramFolder_;
};

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A named value that returns value and logs its name at every read.
class LoggedValue final : public ObjCalcValueNode {
public:
    LoggedValue(std::string name, double value, std::vector<std::string>* log = nullptr)
        : ObjCalcValueNode(std::move(name)), value(value), log_(log) {}
    double Value() override {
        if (log_) log_->push_back(Name());
        return value;
    }
    double value;

private:
    std::vector<std::string>* log_;
};

// Registers a logged value in the symbol table (kept alive by the table).
inline std::shared_ptr<LoggedValue> RegisterValue(const std::string& name, double value,
                                                  std::vector<std::string>* log = nullptr) {
    auto node = std::make_shared<LoggedValue>(name, value, log);
    SystemCalcTable.Register(node);
    return node;
}
