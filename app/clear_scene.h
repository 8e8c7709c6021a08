#pragma once
// The stand-in scene: it reads only the scene file's short title and draws nothing but a
// clear to one background colour. Steps, lights, device objects and resets do nothing.

#include "app/scene_port.h"
#include "platform/render/device_types.h"

constexpr Argb kStandInBackground = 0x00B5B5FF;

class ClearScene final : public SimScene {
public:
    explicit ClearScene(std::string path) : path_(std::move(path)) {}

    // "ShortTitle" of [Main]; "0" or missing gives the file name.
    void Load() override;
    void LoadMainModel(const std::string&) override {}

    std::string ShortTitle() const override { return shortTitle_; }
    std::string MainTitle() const override { return {}; }
    double TimeFactor() const override { return 1.0; }
    double FieldOfView() const override { return 0.75; }
    double FogStart() const override { return 5.0; }
    double FogEnd() const override { return 100.0; }
    double SoundRolloffFactor() const override { return 1.0; }

    void FrameMove(double seconds) override { steppedSeconds_ += seconds; }
    void Render(Device& device) override;
    void SetLights(Device&) override {}
    void CreateDeviceObjects(Device&) override {}
    void ReleaseDeviceObjects() override {}
    void InvalidateDeviceObjects() override {}
    void Reset() override {}

    double SteppedSeconds() const { return steppedSeconds_; }

private:
    std::string path_;
    std::string shortTitle_;
    double steppedSeconds_ = 0.0;
};

class ClearSceneSubsystem final : public SceneSubsystem {
public:
    std::unique_ptr<SimScene> CreateScene(const std::string& path) override;
};
