#pragma once
// Set-up of the flight tests: the model test fixture with every control channel on the
// transmitter (sticks centred, throttle closed), the default sub-step rate, a clear flight
// state, and helpers that spawn an instance and run it frame by frame as the scene does.

#include "expr/globals.h"
#include "input/channels.h"
#include "input/control_channels.h"
#include "input/interface_config.h"
#include "model/globals.h"
#include "model/model.h"
#include "model/model_spawn.h"
#include "tests/model/model_fixture.h"

#include <cmath>
#include <memory>
#include <string>

// Transmitter channel numbers (from 1) of the standard channels.
enum Channel { kThrottle = 1, kAileron = 2, kElevator = 3, kRudder = 4 };

inline void SetChannel(int channel, float value) { TransmitterChannels[channel - 1] = value; }

inline bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Largest deviation of a rotation's upper 3 x 3 block from an orthonormal matrix.
inline float OrthonormalityError(const Matrix& r) {
    float worst = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float dot = r.m[i][0] * r.m[j][0] + r.m[i][1] * r.m[j][1] + r.m[i][2] * r.m[j][2];
            worst = std::max(worst, std::fabs(dot - (i == j ? 1.0f : 0.0f)));
        }
    return worst;
}

class FlightTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        std::string config;
        const char* names[] = {"_Throttle", "_Aileron", "_Elevator", "_Rudder", "_Retract", "_Aux1",
                               "_Aux2",     "_Aux3",    "_Aux4",     "_Aux5",   "_Aux6",    "_Aux7"};
        for (int i = 0; i < 12; ++i) {
            const bool centred = i >= 1 && i <= 3;
            config += std::string("[") + names[i] + "]\nType=Transmitter\nID=" + std::to_string(i + 1) +
                      "\nDefault=" + (centred ? "0.5" : "0.0") + "\n";
        }
        InterfaceConfigPath = Write("transmitter.int", config);
        ReloadControlChannels();
        for (auto& channel : TransmitterChannels) channel = 0.0f;
        SetChannel(kAileron, 0.5f);
        SetChannel(kElevator, 0.5f);
        SetChannel(kRudder, 0.5f);

        PhysicsStepLength = 1.0 / 120.0;
        PhysicsAccuracy = 2;
        SimulationFrozen = 0;
        CrashLatched = 0;
        LaunchDeferred = 0;
        CollisionsEnabled = 1;
        NoMassWarningPending = 1;
        NoInertiaWarningPending = 1;
        NonFiniteMotionWarningPending = 1;
        FrameDeltaSeconds = 0.0;
    }
    void TearDown() override {
        for (auto& channel : TransmitterChannels) channel = 0.0f;
        SimulationFrozen = 0;
        CrashLatched = 0;
        ModelTest::TearDown();
    }

    // Models are loaded into the next free slot, so that every model of a test lives on.
    Model& LoadSample(const char* name) {
        UseProgramFolder(VL_DATA_FOLDER);
        Model* model = LoadModel(std::string(VL_DATA_FOLDER) + "/MODELS/" + name, "MAINMODEL", true);
        EXPECT_NE(model, nullptr);
        return *model;
    }
    Model& LoadText(const std::string& fileName, const std::string& text) {
        Model* model = LoadModel(Write(fileName, text), "MAINMODEL", true);
        EXPECT_NE(model, nullptr);
        return *model;
    }

    // An instance at the model's start offsets (as the scene spawns the flown model at the
    // origin), reset to that start state.
    std::unique_ptr<ModelSpawn> SpawnAtOffsets(Model& model, bool flown = true) {
        auto spawn = std::make_unique<ModelSpawn>(&model);
        spawn->startPosition = {static_cast<float>(model.OffsetPositionX), static_cast<float>(model.OffsetPositionY),
                                static_cast<float>(model.OffsetPositionZ)};
        spawn->startVelocity = {static_cast<float>(model.OffsetSpeedVectorX),
                                static_cast<float>(model.OffsetSpeedVectorY),
                                static_cast<float>(model.OffsetSpeedVectorZ)};
        spawn->startRotation = {static_cast<float>(model.OffsetRotationX), static_cast<float>(model.OffsetRotationY),
                                static_cast<float>(model.OffsetRotationZ)};
        spawn->startAngularVelocity = {static_cast<float>(model.OffsetRotationSpeedX),
                                       static_cast<float>(model.OffsetRotationSpeedY),
                                       static_cast<float>(model.OffsetRotationSpeedZ)};
        spawn->isPlayer = flown ? 1 : 0;
        spawn->Reset();
        return spawn;
    }

    // One frame as the scene runs it: colliders placed, then the update.
    bool Frame(ModelSpawn& spawn, double dt = 1.0 / 60.0) {
        FrameDeltaSeconds = dt;
        spawn.UpdateColliders();
        CurrentModelInstance = &spawn;
        return spawn.Update(dt);
    }

    // World height of a contact of the instance's model.
    static float ContactHeight(const ModelSpawn& spawn, int i) {
        return Vec3TransformCoord(spawn.model->ContactForces[i]->position, spawn.WorldMatrix()).y;
    }
    static float LowestContactHeight(const ModelSpawn& spawn) {
        float lowest = 1e30f;
        for (int i = 0; i < kContactCount; ++i) lowest = std::min(lowest, ContactHeight(spawn, i));
        return lowest;
    }
    static float HighestContactHeight(const ModelSpawn& spawn) {
        float highest = -1e30f;
        for (int i = 0; i < kContactCount; ++i) highest = std::max(highest, ContactHeight(spawn, i));
        return highest;
    }
    // Nose-up pitch of the body z axis, degrees.
    static double PitchDegrees(const ModelSpawn& spawn) {
        const Vector3 nose{spawn.rotation.m[2][0], spawn.rotation.m[2][1], spawn.rotation.m[2][2]};
        return std::asin(std::clamp(static_cast<double>(nose.y), -1.0, 1.0)) * 57.29577951308232;
    }
};
