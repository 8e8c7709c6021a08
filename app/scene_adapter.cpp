/*
 * Connects the application's scene and subsystem interfaces to the real scene and its screen font.
 * SceneAdapter owns one scene, makes it current on construction and copies its state into trace
 * rows. RealSceneSubsystem creates these adapters and owns the font, which other code reaches
 * through the global ScreenFont until DeleteFont clears it.
 */
#include "app/scene_adapter.h"

#include "model/globals.h"
#include "model/model_spawn.h"
#include "platform/render/device.h"
#include "scene/globals.h"

#include <algorithm>
#include <cmath>

Vector3 RotationAngles(const Matrix& rotation) {
    // Rx x Ry x Rz has row 0 = (cy cz, cy sz, -sy), m[1][2] = sx cy and m[2][2] = cx cy.
    const auto& m = rotation.m;
    // Rounding can push the element slightly past 1, where asin would return NaN, hence the clamp.
    // In both atan2 calls the common factor cy cancels out. A quarter turn about z alone has row 0
    // = (0, 1, 0) and gives y = 0 and z = 90 degrees, in radians.
    float y = std::asin(std::clamp(-m[0][2], -1.0f, 1.0f));
    float x = std::atan2(m[1][2], m[2][2]);
    float z = std::atan2(m[0][1], m[0][0]);
    return {x, y, z};
}

SceneAdapter::SceneAdapter(std::string path) : path_(path), scene_(std::move(path)) { scene_.MakeCurrent(); }

double SceneAdapter::SoundRolloffFactor() const { return ::SoundRolloffFactor; }

bool SceneAdapter::SelectSessionAircraft(int32_t index) {
    // Only an aircraft the scene holds as the session's: a scene loaded without them keeps
    // its own models in those slots.
    if (!scene_.SessionAircraft(index)) return false;
    // The index counts within the session's aircraft, the slot within the whole scene: with
    // firstAircraftSlot 3, index 1 selects slot 4.
    return scene_.SelectMainModel(scene_.firstAircraftSlot + index);
}

void SceneAdapter::Trace(FrameTrace& row) const {
    // Without a flown model the row's model fields keep the values they came with; the camera is
    // filled in either way.
    if (const ModelSpawn* flown = scene_.mainInstance) {
        constexpr float kDegrees = 180.0f / 3.14159265358979f;
        row.hasFlownModel = true;
        row.position[0] = flown->position.x;
        row.position[1] = flown->position.y;
        row.position[2] = flown->position.z;
        Vector3 angles = RotationAngles(flown->rotation);
        row.orientation[0] = angles.x * kDegrees;
        row.orientation[1] = angles.y * kDegrees;
        row.orientation[2] = angles.z * kDegrees;
        const Vector3& v = flown->velocity;
        row.speed = std::sqrt(double {v.x} * v.x + double {v.y} * v.y + double {v.z} * v.z);
        row.contactState = flown->contactState;
        row.subSteps = flown->lastSubSteps;
    }
    // The ground viewer looks from eye to target; the flown model's view has its own camera.
    const bool ground = scene_.groundViewer != 0;
    const Vector3& eye = ground ? scene_.eye : scene_.viewEye;
    const Vector3& target = ground ? scene_.target : scene_.viewTarget;
    row.hasCamera = true;
    row.eye[0] = eye.x;
    row.eye[1] = eye.y;
    row.eye[2] = eye.z;
    row.target[0] = target.x;
    row.target[1] = target.y;
    row.target[2] = target.z;
}

RealSceneSubsystem::RealSceneSubsystem()
    : font_(std::make_unique<CD3DGlyphFont>("Arial", 12, GlyphFontFlags::Bold)) {
    // ScreenFont is a plain pointer to a font that font_ owns, so it must be cleared before the
    // font is destroyed.
    ScreenFont = font_.get();
}

RealSceneSubsystem::~RealSceneSubsystem() { DeleteFont(); }

std::unique_ptr<SimScene> RealSceneSubsystem::CreateScene(const std::string& path) {
    return std::make_unique<SceneAdapter>(path);
}

void RealSceneSubsystem::CreateFontTexture(Device& device) {
    if (font_) font_->CreateGlyphTexture(&device);
}

void RealSceneSubsystem::RestoreFontBuffers(Device&) {
    if (font_) font_->RestoreBuffers();
}

void RealSceneSubsystem::ReleaseFontBuffers() {
    if (font_) font_->ReleaseBuffers();
}

void RealSceneSubsystem::DestroyFontTexture() {
    if (font_) font_->DestroyGlyphTexture();
}

void RealSceneSubsystem::DeleteFont() {
    // Lets the destructor run after an explicit DeleteFont; the other font methods test font_ for
    // the same reason.
    if (!font_) return;
    // Cleared only while it still points at this font, so a font set by someone else stays in use.
    if (ScreenFont == font_.get()) ScreenFont = nullptr;
    font_->DestroyGlyphTexture();
    font_.reset();
}
