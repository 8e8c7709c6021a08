#pragma once
// What the application asks of the scene subsystem: the one current scene (created for a
// file, loaded, stepped, drawn, reset, its device objects made and released) and the
// services beside it that live for the whole run (the screen font, the mesh importer's
// tables). The application reaches the scene only through these two interfaces;
// MakeSceneSubsystem (scene_subsystem.cpp) chooses the implementation.

#include "platform/math/math3d.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Device;
class ModelSpawn;
class QParmObject;
struct ClientThing;

// One row of the --trace output: what the frame left. Fields a scene does not fill stay
// unknown and are printed empty.
struct FrameTrace {
    bool hasFlownModel = false;
    float position[3] = {0, 0, 0};     // flown model, world metres
    float orientation[3] = {0, 0, 0};  // flown model, rotations X, Y, Z in degrees
    double speed = 0.0;                // flown model, metres per second
    int contactState = -1;             // flown model's ground-contact state, -1 unknown
    int subSteps = -1;                 // physics sub-steps of the flown model this frame, -1 unknown
    bool hasCamera = false;
    float eye[3] = {0, 0, 0};
    float target[3] = {0, 0, 0};
    bool hasStatus = false;
    std::string status;                // the status line as drawn (the application fills it)
    std::string players;               // the players submenu's names, ";" between them (the application)
};

// The one current scene as the application drives it.
class SimScene {
public:
    virtual ~SimScene() = default;

    // Reads the scene file (missing keys and files give the defaults).
    virtual void Load() = 0;
    // After Load: false when the file looked cut short (and said so).
    virtual bool LoadedWhole() const { return true; }
    // Loads the flown model from a model file into the scene.
    virtual void LoadMainModel(const std::string& modelPath) = 0;

    virtual std::string ShortTitle() const = 0;
    virtual std::string MainTitle() const = 0;  // the flown model's title
    // The scene file it was made for, and the flown model's file ("" without one).
    virtual std::string FilePath() const = 0;
    virtual std::string MainModelPath() const = 0;
    virtual double TimeFactor() const = 0;
    virtual double FieldOfView() const = 0;     // vertical, radians
    virtual double FogStart() const = 0;
    virtual double FogEnd() const = 0;
    virtual double SoundRolloffFactor() const = 0;

    // One frame step of seconds (already divided by the time factor).
    virtual void FrameMove(double seconds) = 0;
    // Draws the live frame between its own BeginScene and EndScene.
    virtual void Render(Device& device) = 0;
    virtual void SetLights(Device& device) = 0;
    virtual void CreateDeviceObjects(Device& device) = 0;
    virtual void ReleaseDeviceObjects() = 0;
    virtual void InvalidateDeviceObjects() = 0;
    // Back to the start of the flight without reading the file again.
    virtual void Reset() = 0;

    // The camera: the ground viewer (set) or the flown model's current view (clear).
    virtual bool GroundViewer() const = 0;
    virtual void SetGroundViewer(bool groundViewer) = 0;
    // Makes the next view of the flown model current (wrapping to the first); nothing
    // without a flown model.
    virtual void NextView() = 0;
    // Whether the flown model has a view of its own to show (false without a flown model).
    virtual bool FlownModelHasView() const { return true; }

    // The quick parameters of the scene file and of the flown model (none without one).
    virtual QParmObject* SceneQuickParameters() { return nullptr; }
    virtual QParmObject* ModelQuickParameters() { return nullptr; }

    // Fills what it knows of the trace row.
    virtual void Trace(FrameTrace& row) const { (void)row; }

    // --- a multiplayer session -------------------------------------------------------------
    // The session's aircraft, each a file path already found and checked: they take the next
    // free model slots, the first of them is the session's aircraft 0.
    virtual void AddModelFiles(const std::vector<std::string>& paths) { (void)paths; }
    // The start position the server assigned (where a chosen aircraft starts).
    virtual void SetServerStart(const Vector3& position) { (void)position; }
    // Makes the session's aircraft of that index the flown model at the server's start, in
    // place of the flown one. False (nothing changes) when the scene has no such aircraft.
    virtual bool SelectSessionAircraft(int32_t index) { (void)index; return false; }
    // A participant's aircraft (the session's aircraft of that index), in place of the
    // participant's previous one; its instance takes its pose and sounds from the slot.
    // False when the scene has no such aircraft.
    virtual bool AddRemotePlayer(ClientThing* participant, int32_t aircraftIndex) {
        (void)participant, (void)aircraftIndex;
        return false;
    }
    // The same in a scene made anew while the participant flies: what the participant has
    // reported (pose, parts) stays and places the aircraft at once.
    virtual bool PlaceRemotePlayer(ClientThing* participant, int32_t aircraftIndex) {
        (void)participant, (void)aircraftIndex;
        return false;
    }
    virtual void RemoveRemotePlayer(const ClientThing* participant) { (void)participant; }
    // The instance of a participant's aircraft, or null.
    virtual ModelSpawn* RemoteInstanceOf(const ClientThing* participant) const {
        (void)participant;
        return nullptr;
    }
};

// The scene subsystem as the application sees it.
class SceneSubsystem {
public:
    virtual ~SceneSubsystem() = default;

    // A new, empty scene for the file (not loaded yet). It is the current scene from now on
    // (the models that its load reads land in it); the previous one is deleted by the
    // caller before.
    virtual std::unique_ptr<SimScene> CreateScene(const std::string& path) = 0;

    // The screen font, made with the application and kept for the whole run.
    virtual void CreateFontTexture(Device& device) { (void)device; }
    virtual void RestoreFontBuffers(Device& device) { (void)device; }
    virtual void ReleaseFontBuffers() {}
    virtual void DestroyFontTexture() {}
    virtual void DeleteFont() {}

    // The mesh importer's material, part and map tables: emptied without deleting at
    // set-up, their remaining entries deleted at shutdown.
    virtual void ClearImporterTables() {}
    virtual void DeleteImporterTables() {}
};

// The scene subsystem of the program.
std::unique_ptr<SceneSubsystem> MakeSceneSubsystem();
