#pragma once
// The parts of the program that the application object starts, drives and stops but that
// are built elsewhere: the sound device, the game controller, the microphone input,
// playback and recording, the control stick display, the splash
// screen and the control panel. Each is reached through a small interface; until a part
// exists its do-nothing implementation (MakeIdleServices) stands in. The program's sound
// device is app/audio_sound_service.h.

#include "app/recording/recorded_scene.h"

#include <cstdint>
#include <memory>
#include <string>

class Device;
class Menu;
class QParmObject;
class UiShell;
class SimScene;

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Opens the sound device; without one the program stays silent.
    virtual void Init() {}
    // A 3-D listener exists (a device was opened).
    virtual bool HasListener() const { return false; }
    // Distance factor 1, no Doppler shift of its own (the program computes its own).
    virtual void SetListenerFactors(double distanceFactor, double dopplerFactor) { (void)distanceFactor, (void)dopplerFactor; }
    virtual void SetRolloffFactor(double rolloff) { (void)rolloff; }
    virtual void Release() {}
};

class GameController {
public:
    virtual ~GameController() = default;
    // Starts polling the controller on a thread of its own.
    virtual void Start() {}
    // The main window's activation: acquire (true) or release (false) the controller.
    virtual void SetActive(bool active) { (void)active; }
    // Stops polling and releases the controller.
    virtual void Release() {}
};

// The status line while the microphone's transmitter signal is lost, and once it is back.
constexpr const char* kMicrophoneSignalLostStatus = "Status:Transmitter Signal Lost - Controls Held";
constexpr const char* kMicrophoneSignalBackStatus = "Status:Transmitter Signal Back";

class MicrophoneInput {
public:
    virtual ~MicrophoneInput() = default;
    // Prepares the input for the main window (before a Start that follows a port change).
    virtual void Prepare() {}
    virtual void Start() {}
    virtual bool Running() const { return false; }
    virtual void Stop() {}
    // The transmitter signal of a running input: whether frames arrive, and how often it
    // was lost so far (input/microphone_reader.h).
    virtual bool SignalPresent() const { return true; }
    virtual uint64_t SignalLosses() const { return 0; }
};

class FlightRecorder {
public:
    virtual ~FlightRecorder() = default;
    // A new recording into the file (an open one is closed first), its first header naming
    // the scene and model files ("" without a model) and a session's aircraft. False, with
    // nothing open, when the file cannot be created or written (RecordingError says why).
    virtual bool StartRecording(const std::string& path, const RecordedScene& scene) {
        (void)path, (void)scene;
        return true;
    }
    // Why the recording could not be started, or why its writes fail (a full disk): the
    // system's text; empty while nothing failed.
    virtual std::string RecordingError() const { return {}; }
    // Opens a recording for playback (an open one is closed first). False when the file
    // does not begin with a main header; the refused file stays open until the next start.
    virtual bool StartPlayback(const std::string& path) { (void)path; return false; }
    // One frame of a running playback, drawn in place of the live scene: 0 drawn, 1 the
    // recording has ended, 2 a header is next (ReadSceneHeader).
    virtual int PlaybackFrame(SimScene& scene, Device& device) { (void)scene, (void)device; return 1; }
    // Reads the header that is next: the recorded scene and model paths, with the session's
    // aircraft that follow it. False without one, or when the file ends inside it.
    virtual bool ReadSceneHeader(RecordedScene& scene) {
        (void)scene;
        return false;
    }
    // Closes an open recording; deletes the recorder's work file.
    virtual void CloseRecording() {}
    // While recording: the entries naming the scene and model files just loaded ("" without
    // a model) and a session's aircraft, so that playback loads them at this point.
    virtual void WriteSceneHeader(const RecordedScene& scene) { (void)scene; }
    virtual void DeleteWorkFile() {}
};

class ControlStickDisplay {
public:
    virtual ~ControlStickDisplay() = default;
    virtual bool IsOpen() const { return false; }
    // The show command: opens the display (or runs what its window asked for).
    virtual void Open() {}
    // Redraws the stick positions (after each frame).
    virtual void Redraw() {}
};

class SplashScreen {
public:
    virtual ~SplashScreen() = default;
    virtual void Start() {}
    // Waits for the splash to end (at exit).
    virtual void Join() {}
};

class ControlPanel {
public:
    virtual ~ControlPanel() = default;
    virtual void Open() {}
    // Draws the open panel again (after the input changed).
    virtual void Redraw() {}
    // A session's aircraft list has been made (ModelsList): an open panel shows it.
    virtual void AircraftListReplaced() {}
};

// The quick-edit sheet over the quick parameters of the flown model or the scene.
class QuickEditSheet {
public:
    virtual ~QuickEditSheet() = default;
    // Runs the sheet modally; QuickParametersChanged tells afterwards whether OK applied.
    virtual void Show(QParmObject& object) { (void)object; }
};

struct AppServices {
    std::unique_ptr<SoundDevice> sound;
    std::unique_ptr<GameController> gameController;
    std::unique_ptr<MicrophoneInput> microphone;
    std::unique_ptr<FlightRecorder> recorder;
    std::unique_ptr<ControlStickDisplay> stickDisplay;
    std::unique_ptr<SplashScreen> splash;
    std::unique_ptr<ControlPanel> controlPanel;
    std::unique_ptr<QuickEditSheet> quickEdit;
};

// Every service with its do-nothing implementation.
AppServices MakeIdleServices();

// The program's flight recorder (app/recording_service.cpp).
std::unique_ptr<FlightRecorder> MakeFlightRecorder();

// The program's quick-edit sheet (app/quick_edit_window.cpp), shown through the UI.
std::unique_ptr<QuickEditSheet> MakeQuickEditSheet(UiShell& ui);
