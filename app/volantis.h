#pragma once
// The application object: the framework's hooks filled in with what the simulator does.
// One-time set-up (InitScene), the frame step (UpdateScene) and drawing (DrawScene), the
// device hooks, the main loop with its connection upkeep (Run) and the main window's
// messages (HandleMessage; the shutdown sequence when the window goes).
//
// Everything it asks of the scene goes through SceneSubsystem / SimScene (scene_port.h),
// of the parts built elsewhere through AppServices (services.h), of the network through
// NetSession (net_session.h).

#include "app/session/connection_upkeep.h"
#include "app/frame_trace.h"
#include "app/run_script.h"
#include "app/scene_port.h"
#include "app/configure_inputs/configure_inputs_window.h"
#include "app/services.h"
#include "app/step_clock.h"
#include "app/framework/d3d_application.h"
#include "app/globals.h"
#include "net/session_events.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ChatWindow;
class GhostView;
class HintsWindow;

class Volantis : public CD3DApplication, public SessionEvents {
public:
    Volantis(std::unique_ptr<SceneSubsystem> scenes, AppServices services, std::unique_ptr<NetSession> net);
    ~Volantis() override;

    // The framework's hooks.
    FrameworkStatus ConfirmDevice(const DeviceCapabilities& capabilities, uint32_t behavior, int format) override {
        return AcceptDevice(capabilities, behavior, format);
    }
    FrameworkStatus OneTimeSceneInit() override { return InitScene(); }
    FrameworkStatus InitDeviceObjects() override { return CreateDeviceResources(); }
    FrameworkStatus RestoreDeviceObjects() override { return RestoreDeviceResources(); }
    FrameworkStatus FrameMove() override { return UpdateScene(); }
    FrameworkStatus Render() override { return DrawScene(); }
    bool RedrawScene() override;
    FrameworkStatus InvalidateDeviceObjects() override { return ReleaseDeviceResources(); }
    FrameworkStatus DeleteDeviceObjects() override { return DestroyDeviceResources(); }
    FrameworkStatus FinalCleanup() override { return ShutdownScene(); }
    int Run() override;
    void HandleMessage(const WindowEvent& event) override;
    void HandleCommand(int command, CommandSource source) override;

    // The session events of the multiplayer client (volantis_session.cpp).
    void ParticipantChoseAircraft(uint16_t participantId, uint32_t modelIndex) override;
    void ParticipantJoined(uint16_t participantId, const std::string& name) override;
    void ParticipantLeft(uint16_t participantId, const std::string& name) override;
    void ChatLine(const std::string& line) override;
    // The server's configuration says it is full: a refusal of the connection upkeep's.
    void ServerFull() override;
    void LoginAnswered(const LoginReplyData& reply, bool mayFly) override;
    void ParticipantsCleared() override;

    // Refuses pure devices and devices without texture alpha.
    FrameworkStatus AcceptDevice(const DeviceCapabilities& capabilities, uint32_t behavior, int format);
    // Port, menu lists, symbol table and control channels, sound, the start scene, title,
    // input thread.
    FrameworkStatus InitScene();
    FrameworkStatus CreateDeviceResources();
    FrameworkStatus RestoreDeviceResources();
    // The frame step: the time since the last step (at most 0.125 s) in FrameDeltaSeconds,
    // the scene stepped by it divided by the time factor, unless the step is skipped.
    FrameworkStatus UpdateScene();
    FrameworkStatus DrawScene();
    FrameworkStatus ReleaseDeviceResources();
    FrameworkStatus DestroyDeviceResources();
    FrameworkStatus ShutdownScene();

    // The main window's creation: places it after the settings and runs the join dialog.
    // False when the join was cancelled.
    FrameworkStatus MakeMainWindow();
    bool RunJoinDialog();
    // The check marks of the menus from the settings.
    void SetMenuChecks();
    // The tool windows that the settings ask for at start: the hints window when
    // ShowHintsOnStart is on; the control panel when ShowControlPanelOnStart is on and the
    // scenery list has an entry to choose from.
    void OpenStartUpWindows();

    // Options of scripted and test runs, set before Run.
    struct RunOptions {
        long frames = -1;
        std::string screenshotPath;
        long screenshotFrame = -1;
        std::string holdPath;  // frames are held while this file exists
        bool trace = false;
        std::FILE* traceOut = stdout;
        std::vector<TimedAction> actions;
    };
    void SetRunOptions(RunOptions options) { run_ = std::move(options); }
    // The drawing device cannot be made (for the tests of that failure).
    void FailDeviceCreation();
    StepClock& Clock() { return clock_; }

    SimScene* Scene() const { return scene_.get(); }
    // A session joined (until its participants are cleared), and whether only to watch it.
    bool SessionJoined() const { return joined_; }
    bool JoinedAsSpectator() const { return joinedSpectator_; }
    AppServices& Services() { return services_; }
    NetSession& Net() { return *net_; }
    // The players submenu and the views on other players (made by the one-time set-up).
    GhostView* PlayerViewsMenu() const { return playerViews_.get(); }
    // The chat window (made when first opened).
    // The chat window opened last (null before the first); every open one gets each line.
    ChatWindow* Chat() const { return chats_.empty() ? nullptr : chats_.back().get(); }
    size_t OpenChatCount() const;
    long FramesDrawn() const { return framesDrawn_; }
    bool ScreenshotWritten() const { return screenshotWritten_; }
    const std::string& ScreenshotError() const { return screenshotError_; }
    double SimulatedSeconds() const { return simulatedSeconds_; }
    double LastStepSeconds() const { return lastStepSeconds_; }
    // The title shown by the main window.
    std::string WindowTitle();
    // The status line the frame shows (for the trace, when the scene does not tell).
    static std::string StatusLine();

    // The scene replacement of the scene and model commands: the current scene goes, the
    // new one is loaded for the scene file (with the flown model of the model file unless
    // it is ""), the title names the scene (and with modelTitle the model), the device is
    // reset and the next frame step skipped. A recorded session's scene also appends the
    // session's aircraft in their slots and flies the one of index flownAircraft from its
    // slot in place of loading the model file (which then only names it).
    void ReplaceScene(std::string scenePath, std::string modelPath, bool modelTitle,
                      const std::vector<std::string>& aircraft = {}, int32_t flownAircraft = -1);
    // One frame of a running playback and what its result asks for: the end of the
    // playback (result 1) or the recorded scene and model loaded (result 2).
    void RunPlaybackStep(Device& device);

private:
    // One command of the table; false when it does not go on to the framework.
    bool RunCommand(int command);
    // Identifiers outside the table: list items and participants.
    void RunListCommand(int command);
    void OpenSceneFile();
    void OpenModelFile();
    void ReloadSceneAndModel();
    void OpenInterfaceConfig();
    void SelectInterfacePort();
    void ResetFlight();
    // The record, stop and play commands (only idle for record and play).
    void RecordFlight();
    // Ends a recording whose writes fail (a full disk) with a message.
    void CheckRecordingWrites();
    void StopRecordingOrPlayback();
    bool PlayRecording();
    // Back to the scene and model in use before the playback (ReloadScenePath and
    // ReloadModelPath); RecordingState 0.
    void ReloadAfterPlayback();
    // The files of the current scene as a recording names them: its scene file and flown
    // model's file, and in the session's scene the session's aircraft (the flown one named
    // among them).
    RecordedScene SceneInUse() const;
    // The scene goes (its device objects first), with the flown model's readouts.
    void ReleaseScene();
    // Record and play enabled and stop disabled (idle), or the other way round.
    void SetRecordingMenuIdle(bool idle);
    void OpenConfigureInputs();
    void OpenHints();
    // The session (volantis_session.cpp): the join, the other participants' aircraft, the
    // players submenu, following and the chat window.
    void JoinSession(const LoginReplyData& reply, bool spectator);
    void ShowRemoteAircraft(uint16_t participantId, uint32_t modelIndex);
    void RemoveRemoteAircraft(uint16_t participantId);
    void RebuildPlayers();
    void RunPlayersItem(int command);
    void FlySessionAircraft(int32_t index);
    // The session's scene made anew (volantis_session_scene.cpp): its scenery and aircraft
    // loaded again from their files at the server's start, the other participants' aircraft
    // placed where they fly, and the session's aircraft of that index flown and announced
    // (none for -1). Reload, the applied scene sheet and the end of a playback in a session.
    void RenewSessionScene(int32_t flownAircraft);
    // The scene of the session's files: loaded, with the session's aircraft and the other
    // participants' aircraft, its device objects made.
    void LoadSessionScene();
    // Open Model in a session: an aircraft the session offers is flown and announced as its
    // Model-menu item; any other file is refused with a message naming what it offers.
    void FlyModelFileInSession(const std::string& file);
    // Open Scene in a session: the session's scenery is loaded anew (as Reload); any other
    // file is refused with a message naming the session's scenery.
    void OpenSceneFileInSession(const std::string& file);
    // A spectator's way of flying a session aircraft: the message (titled so) that he flies
    // none in it.
    void SaySpectatorFliesNothing(const char* title);
    void OpenChat();
    // False (nothing went out) before the server has answered the login.
    bool SendChatLine(const std::string& text);
    // "Cannot Connect - Server is Probably Full" (the command, and a session without scenery).
    void ShowServerFullMessage();
    void ShowRefusal(const RefusalNotice& notice);
    // Following ends and the scene no longer reads the views (at shutdown).
    void EndPlayerViews();
    void Shutdown();
    void TrackPlacement(WindowPlacementSettings& placement);
    void RunTimedActions(long frame);
    void RequestScreenshot();
    // The run is held (RunOptions::holdPath exists).
    bool FramesHeld() const;
    void WriteTrace();
    void SetTitle(const std::string& title);
    // The microphone's transmitter signal lost or back, said on the status line.
    void ReportMicrophoneSignal();

    std::unique_ptr<SceneSubsystem> scenes_;
    AppServices services_;
    std::unique_ptr<NetSession> net_;
    ConnectionUpkeep upkeep_;
    std::unique_ptr<SimScene> scene_;
    Menu* recordMenu_ = nullptr;  // the submenu of record, play and stop
    std::string recordingPath_;   // the file of the running recording or playback
    std::unique_ptr<HintsWindow> hints_;
    bool fontDeleted_ = false;
    uint64_t microphoneLosses_ = 0;     // losses already said
    bool microphoneLostShown_ = false;  // the status line says the signal is lost
    bool shutDown_ = false;

    // Frame step.
    StepClock clock_;
    bool stepClockStarted_ = false;
    double lastStepTime_ = 0.0;
    double simulatedSeconds_ = 0.0;
    double lastStepSeconds_ = 0.0;

    // Scripted runs.
    RunOptions run_;
    size_t nextAction_ = 0;
    long lastActionFrame_ = 0;  // the frame at which the last timed action was taken
    long framesDrawn_ = 0;
    bool screenshotRequested_ = false;
    bool screenshotWritten_ = false;
    std::string screenshotError_;

    // The Configure Inputs tool window, made when first opened.
    std::unique_ptr<ConfigureInputsWindow> configureInputs_;

    // The session: the views on other players (PlayerViews while it lives), the chat
    // window, the number of the session's aircraft and the last event's data (the
    // accelerator of the session events repeats them).
    std::unique_ptr<GhostView> playerViews_;
    std::vector<std::unique_ptr<ChatWindow>> chats_;  // closed ones go when the next opens
    void AddChatLine(const std::string& line);
    // The session's files as the join found them: the scenery and each aircraft (in the
    // session's order), each with the name the server gave it, and the start it assigned.
    std::string sessionScenery_, sessionSceneryName_;
    std::vector<std::string> sessionAircraft_, sessionAircraftNames_;
    Vector3 sessionStart_;
    // The current scene is the session's (its aircraft loaded): the other participants'
    // aircraft are shown in it (not in a played recording's).
    bool sessionScene_ = false;
    // The session's aircraft this pilot flies (its index), -1 for none.
    int32_t flownAircraft_ = -1;
    // The aircraft each other participant announced last, by id: a scene made anew shows
    // them again.
    std::map<uint16_t, uint32_t> remoteAircraft_;
    // The session joined (until its participants are cleared) and its description.
    bool joined_ = false;
    bool joinedSpectator_ = false;
    std::vector<uint8_t> joinedBlock_;
    uint16_t eventPlayerId_ = 0;
    uint32_t eventModelIndex_ = 0;
    std::string chatLine_;
};
