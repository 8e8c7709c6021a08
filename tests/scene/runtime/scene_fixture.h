#pragma once
// Shared set-up of the scene tests: a fresh symbol table with the system objects and the
// control channels, captured message boxes, the application-wide flight and camera state
// at its start values, and a temporary folder (also the program folder) for scene and
// model files.

#include "expr/current_instance.h"
#include "expr/globals.h"
#include "expr/published_values.h"
#include "expr/spawn.h"
#include "expr/symbol_table.h"
#include "input/channels.h"
#include "input/control_channels.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "model/scene_services.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "scene/globals.h"
#include "scene/scene.h"
#include "scene/scene_hooks.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink_ = SetMessageSink(&messages);
        SetProgramFolder(folder.Path());
        SystemCalcTable.RegisterSystemObjects();
        RegisterControlChannels();
        for (auto& channel : TransmitterChannels) channel.store(0.0f);
        PublishedModelVariables = {};
        CameraDistance = 0.0;
        CurrentModelInstance = nullptr;
        for (int& key : KeyStates) key = 0;
        RecordingState = 0;
        StatusText = "Status:Normal";
        SimulationFrozen = CrashLatched = LaunchDeferred = ShowAux1AsThrottleFlag = 0;
        LaunchThrottleThreshold = 0.0;
        ZoomActiveDistanceDefault = 15.0;
        PlayerZoomViewDistance = 1.5;
        PlayerZoomActiveDistance = 15.0;
        PhysicsStepLength = 1.0 / 120.0;
        ContactWarningPending = 1;
        NoMassWarningPending = NoInertiaWarningPending = NonFiniteMotionWarningPending = 1;
        CameraState = 0;
        AutoOrbitPending = 0;
        OrbitThrottleBaseline = -1001.0;
        ViewKeyPulseActive = 0;
        ViewKeyPulseFrames = 0;
        ListenerLastEye = {};
        ListenerLastEyeSet = 0;
        FollowParticipant = 0;
        CrashExamination = 1;
        SoundListener = nullptr;
        PlayerViews = nullptr;
        CurrentListenerRecorder = nullptr;
        FlushProfileCache();
    }
    void TearDown() override {
        scene.reset();
        CurrentModelInstance = nullptr;
        CurrentSpawnTarget = nullptr;
        SoundListener = nullptr;
        PlayerViews = nullptr;
        CurrentListenerRecorder = nullptr;
        SystemCalcTable.Clear();
        SetMessageSink(previousSink_);
    }

    std::string Write(const std::string& name, const std::string& text) { return folder.Write(name, text); }

    // Writes the scene file and loads a scene from it.
    Scene& LoadScene(const std::string& text, const std::string& name = "test.sce") {
        scene = std::make_unique<Scene>(Write(name, text));
        scene->Load();
        return *scene;
    }

    // A model file with the given extra text (after a [Main] section with the title).
    std::string WriteModel(const std::string& name, const std::string& title, const std::string& extra = {}) {
        return Write(name, "[Main]\nShortTitle=" + title + "\n" + extra);
    }

    // A model with three unit masses (so it has a mass and moments of inertia) and no
    // surfaces: it falls when it flies. extra is appended to its file.
    std::string WriteFlyer(const std::string& name, const std::string& title, const std::string& extra = {}) {
        return WriteModel(name, title,
                          extra + "\n[Masses]\nMx\nMy\nMz\n[Mx]\nPositionX=1\nValue=9.81\n"
                                  "[My]\nPositionY=1\nValue=9.81\n[Mz]\nPositionZ=1\nValue=9.81\n");
    }

    std::vector<ModelSpawn*> Instances() const {
        std::vector<ModelSpawn*> all;
        for (ModelSpawn& instance : scene->instances) all.push_back(&instance);
        return all;
    }

    void SetThrottle(float value) { TransmitterChannels[0].store(value); }

    CapturingMessageSink messages;
    TempFolder folder;
    std::unique_ptr<Scene> scene;

private:
    MessageSink* previousSink_ = nullptr;
};

inline bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
