#pragma once
// The stand-in scene: it reads only the scene file's short title and draws nothing but a
// clear to one background colour. Steps, lights, device objects, resets and views do
// nothing; it keeps the flown model's file name and the camera flag it is given.

#include "app/scene_port.h"
#include "platform/render/device_types.h"

constexpr Argb kStandInBackground = 0x00B5B5FF;

class ClearScene final : public SimScene {
public:
    explicit ClearScene(std::string path) : path_(std::move(path)) {}

    // "ShortTitle" of [Main]; "0" or missing gives the file name.
    void Load() override;
    void LoadMainModel(const std::string& modelPath) override { mainModelPath_ = modelPath; }

    std::string ShortTitle() const override { return shortTitle_; }
    std::string MainTitle() const override { return {}; }
    std::string FilePath() const override { return path_; }
    std::string MainModelPath() const override { return mainModelPath_; }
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
    bool GroundViewer() const override { return groundViewer_; }
    void SetGroundViewer(bool groundViewer) override { groundViewer_ = groundViewer; }
    void NextView() override {}

    double SteppedSeconds() const { return steppedSeconds_; }

private:
    std::string path_;
    std::string shortTitle_;
    std::string mainModelPath_;
    bool groundViewer_ = true;
    double steppedSeconds_ = 0.0;
};

class ClearSceneSubsystem final : public SceneSubsystem {
public:
    std::unique_ptr<SimScene> CreateScene(const std::string& path) override;
};
