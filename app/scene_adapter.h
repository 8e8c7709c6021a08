#pragma once
// The real scene behind the application's seam: SceneAdapter drives one Scene, and
// SceneSubsystem's CreateScene makes it the current scene before the application loads it.
// RealSceneSubsystem also owns the screen font, published as ScreenFont while it lives.

#include "app/scene_port.h"
#include "model/model.h"
#include "platform/math/math3d.h"
#include "platform/render/glyph_font.h"
#include "scene/scene.h"

// The rotations about x, then y, then z (radians) whose product Rx x Ry x Rz is the
// rotation matrix (body to world).
Vector3 RotationAngles(const Matrix& rotation);

class SceneAdapter final : public SimScene {
public:
    explicit SceneAdapter(std::string path);

    void Load() override { scene_.Load(); }
    bool LoadedWhole() const override { return scene_.LoadedWhole(); }
    void LoadMainModel(const std::string& modelPath) override { scene_.LoadMainModel(modelPath); }

    std::string ShortTitle() const override { return scene_.shortTitle; }
    std::string MainTitle() const override { return scene_.mainTitle; }
    std::string FilePath() const override { return path_; }
    std::string MainModelPath() const override { return scene_.mainModelPath; }
    double TimeFactor() const override { return scene_.timeFactor; }
    double FieldOfView() const override { return scene_.fov; }
    double FogStart() const override { return scene_.fogStart; }
    double FogEnd() const override { return scene_.fogEnd; }
    double SoundRolloffFactor() const override;

    void FrameMove(double seconds) override { scene_.FrameMove(seconds); }
    void Render(Device& device) override { scene_.Render(device); }
    void SetLights(Device& device) override { scene_.SetLights(device); }
    void CreateDeviceObjects(Device& device) override { scene_.CreateDeviceObjects(device); }
    void ReleaseDeviceObjects() override { scene_.ReleaseDeviceObjects(); }
    void InvalidateDeviceObjects() override { scene_.InvalidateDeviceObjects(); }
    void Reset() override { scene_.Reset(); }

    bool GroundViewer() const override { return scene_.groundViewer != 0; }
    void SetGroundViewer(bool groundViewer) override { scene_.groundViewer = groundViewer ? 1 : 0; }
    void NextView() override { scene_.NextView(); }
    bool FlownModelHasView() const override { return scene_.FlownModelHasView(); }

    QParmObject* SceneQuickParameters() override { return &scene_; }
    QParmObject* ModelQuickParameters() override { return scene_.mainModel; }

    void Trace(FrameTrace& row) const override;

    void AddModelFiles(const std::vector<std::string>& paths) override { scene_.AddModelFiles(paths); }
    void SetServerStart(const Vector3& position) override { scene_.serverStart = position; }
    bool SelectSessionAircraft(int32_t index) override;
    bool AddRemotePlayer(ClientThing* participant, int32_t aircraftIndex) override {
        return scene_.AddRemotePlayer(participant, aircraftIndex) != nullptr;
    }
    bool PlaceRemotePlayer(ClientThing* participant, int32_t aircraftIndex) override {
        return scene_.PlaceRemotePlayer(participant, aircraftIndex) != nullptr;
    }
    void RemoveRemotePlayer(const ClientThing* participant) override { scene_.RemoveRemotePlayer(participant); }
    ModelSpawn* RemoteInstanceOf(const ClientThing* participant) const override {
        return scene_.RemoteInstanceOf(participant);
    }

    Scene& Inner() { return scene_; }

private:
    std::string path_;
    Scene scene_;
};

class RealSceneSubsystem final : public SceneSubsystem {
public:
    // Makes the screen font (bold Arial of height 12) and publishes it as ScreenFont.
    RealSceneSubsystem();
    ~RealSceneSubsystem() override;
    RealSceneSubsystem(const RealSceneSubsystem&) = delete;
    RealSceneSubsystem& operator=(const RealSceneSubsystem&) = delete;

    std::unique_ptr<SimScene> CreateScene(const std::string& path) override;

    void CreateFontTexture(Device& device) override;
    void RestoreFontBuffers(Device& device) override;
    void ReleaseFontBuffers() override;
    void DestroyFontTexture() override;
    // Destroys the font and withdraws it from ScreenFont; later font calls do nothing.
    void DeleteFont() override;

    CD3DGlyphFont* Font() const { return font_.get(); }

private:
    std::unique_ptr<CD3DGlyphFont> font_;
};
