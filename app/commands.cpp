// The main window's commands: the table by command identifier, the switches and choices of
// the Graphics, Physics, View and Effects menus with their check marks, the camera
// commands, the interface commands and the list items. Commands the table does not end
// go on to the framework's handler, which acts on 40002-40006.

#include "app/chat/chat_window.h"
#include "app/configure_inputs/configure_inputs_window.h"
#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/hints/hints_window.h"
#include "app/list_reset_question.h"
#include "app/menu_auto_list.h"
#include "app/outside_programs/outside_programs.h"
#include "app/players/ghost_view.h"
#include "app/microphone/advanced_config_dialog.h"
#include "app/port_dialog.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "input/control_channels.h"
#include "input/interface_config.h"
#include "input/serial_transmitter.h"
#include "model/globals.h"
#include "platform/ui/file_dialog.h"
#include "platform/window/key_map.h"
#include "scene/globals.h"
#include "scene/screen_text.h"

namespace {

// Frame steps a menu camera command holds its key after the first.
constexpr int32_t kViewKeyPulseFrames = 9;

// The status line after Cycle Aircraft Views on an aircraft without a view of its own: the
// ground viewer stays.
constexpr const char* kNoAircraftViewStatus = "Status:No Aircraft Views to Show";

// A switch: inverted, then its item checked when the new value is on (or, for an item that
// names the opposite, off).
void ToggleSwitch(Menu& menu, int id, uint8_t& value, bool checkedWhenOn = true) {
    value = value != 0 ? 0 : 1;
    menu.SetChecked(id, (value != 0) == checkedWhenOn);
}

// A choice of a group of items: the value set, the chosen item checked and the others of
// the group unchecked.
void Choose(Menu& menu, int firstId, int lastId, int chosenId, int32_t& value, int32_t newValue) {
    value = newValue;
    for (int id = firstId; id <= lastId; ++id) menu.SetChecked(id, id == chosenId);
}

}  // namespace

void Volantis::HandleCommand(int command, CommandSource source) {
    // The identifier is the low word; whether a menu or an accelerator sent it does not
    // matter here.
    if (RunCommand(command & 0xFFFF)) CD3DApplication::HandleCommand(command, source);
}

bool Volantis::RunCommand(int command) {
    Menu& menu = MainMenu;
    switch (command) {
        case cmd::ChangeDevice:
            // The list items' rule finds nothing and skips the next step; the framework
            // then offers the device choice.
            RunListCommand(command);
            return true;
        case cmd::ToggleFullscreen:
            SkipNextStep = 1;
            if (Active && Ready && Failed(SwitchFullscreen())) ShowError(kResizeFailed, ErrorMustExit);
            return false;
        case cmd::ToggleFrameMoving:
            return true;
        case cmd::SingleStep:
            if (FrameMoving)
                FrameMoving = false;
            else
                SingleStep = true;
            return true;
        case cmd::Exit:
            Close();
            return false;
        case cmd::About:
            Pause(true);
            ShowAboutDialog(Ui());
            Pause(false);
            return false;

        case cmd::Calibrate:
        case cmd::ConfigureInputs:
            OpenConfigureInputs();
            return true;
        case cmd::OpenInterfaceConfig:
            OpenInterfaceConfig();
            return true;
        case cmd::InterfacePort:
            SelectInterfacePort();
            return false;
        case cmd::AdvancedConfiguration:
            ShowAdvancedConfigDialog(Ui());
            return true;

        case cmd::OpenScene:
            OpenSceneFile();
            return true;
        case cmd::OpenModel:
            OpenModelFile();
            return true;
        case cmd::ReloadScene:
            ReloadSceneAndModel();
            return true;
        case cmd::Reset:
            ResetFlight();
            return true;
        case cmd::Record:
            RecordFlight();
            return true;
        case cmd::Stop:
            StopRecordingOrPlayback();
            return true;
        case cmd::Play:
            return PlayRecording();

        case cmd::CycleAircraftViews:
            // The first press shows the flown model's current view, each further press its
            // next one. An aircraft without a view keeps the ground viewer on it and says so,
            // unless the status line tells of something the pilot must act on (a crash).
            if (scene_) {
                if (!scene_->FlownModelHasView()) {
                    scene_->SetGroundViewer(true);
                    if (StatusText == kNormalStatus) StatusText = kNoAircraftViewStatus;
                    return true;
                }
                if (!scene_->GroundViewer()) scene_->NextView();
                scene_->SetGroundViewer(false);
            }
            return true;
        case cmd::CycleSceneViews:
            // Back to the ground viewer; when it was shown already, the other view mode.
            if (scene_) {
                if (scene_->GroundViewer()) {
                    const int32_t mode = ViewMode == 1 ? 2 : 1;
                    Choose(menu, cmd::AutoZoom, cmd::ZoomWindow, mode == 1 ? cmd::AutoZoom : cmd::ZoomWindow,
                           ViewMode, mode);
                }
                scene_->SetGroundViewer(true);
            }
            return true;
        case cmd::ZoomIn:
        case cmd::ZoomOut:
        case cmd::RotateLeft:
        case cmd::RotateRight:
        case cmd::RotateUp:
        case cmd::RotateDown:
            // The camera key F4 to F9 as if held for a few frames; the camera releases it.
            KeyStates[vk::F(4 + command - cmd::ZoomIn)] = 1;
            ViewKeyPulseFrames = kViewKeyPulseFrames;
            ViewKeyPulseActive = 1;
            return true;
        case cmd::AutoZoom:
            Choose(menu, cmd::AutoZoom, cmd::ZoomWindow, command, ViewMode, 1);
            return true;
        case cmd::ZoomWindow:
            Choose(menu, cmd::AutoZoom, cmd::ZoomWindow, command, ViewMode, 2);
            return true;

        case cmd::Highlights:
            ToggleSwitch(menu, command, HighLights);
            return true;
        case cmd::Reflections:
            ToggleSwitch(menu, command, Reflections);
            return true;
        case cmd::Transparency:
            ToggleSwitch(menu, command, Transparency);
            return true;
        case cmd::HighDetail:
            ToggleSwitch(menu, command, LowDetail, false);
            return true;
        case cmd::Shadows:
            ToggleSwitch(menu, command, Shadows);
            return true;
        case cmd::RenderDots:
        case cmd::RenderWireframe:
        case cmd::RenderFlat:
        case cmd::RenderSmooth:
            Choose(menu, cmd::RenderDots, cmd::RenderSmooth, command, RenderMode, command - cmd::Shadows);
            return true;
        case cmd::HighAccuracy:
        case cmd::MediumAccuracy:
        case cmd::LowAccuracy:
            Choose(menu, cmd::HighAccuracy, cmd::LowAccuracy, command, PhysicsAccuracy, command - cmd::RenderSmooth);
            return true;
        case cmd::Collisions:
            ToggleSwitch(menu, command, CollisionsEnabled);
            return true;
        case cmd::AutoOrbit:
            ToggleSwitch(menu, command, AutoOrbitEnabled);
            AutoOrbitPending = AutoOrbitEnabled;
            return true;
        case cmd::CrashExamination:
            ToggleSwitch(menu, command, CrashExamination);
            CameraState = CrashExamination != 0 ? 0 : 3;
            return true;

        case cmd::EditModelSource:
            // The aircraft file last chosen from the session's aircraft list; a message says
            // why nothing starts before a session has made that list or an aircraft was chosen.
            EditAircraftSource(SourceEditorCommand, ModelsList ? &ModelsList->ChosenPath : nullptr);
            return true;
        case cmd::ResetModelList:
        case cmd::ResetSceneList:
        case cmd::ResetInterfaceList:
            AskListReset(Ui(), command);
            return true;
        case cmd::Help:
            OpenHelpPage();
            return true;
        case cmd::WebPage:
            OpenWebPage(kProductWebAddress);
            return true;
        case cmd::ModelDesigner:
            // Only when the designer is there: closing first and then failing would end the
            // flight for nothing. The window goes first, so the settings are written before
            // the designer starts.
            if (!FindDesigner()) return true;
            Close();
            StartDesigner();
            return false;
        case cmd::LookAtMyModel:
            // Back to the ground viewer, with or without a session.
            FollowParticipant = 0;
            if (scene_) scene_->SetGroundViewer(true);
            return true;

        case cmd::NextPlayerView:
            if (playerViews_) {
                playerViews_->SelectNext();
                FollowParticipant = playerViews_->HasSelection() ? 1 : 0;
            }
            return true;
        // The session events as commands (their key repeats the last participant model
        // event): each acts on the data of the last event of its kind. A login reply is
        // only ever handled as it arrives.
        case cmd::ParticipantModel:
            ShowRemoteAircraft(eventPlayerId_, eventModelIndex_);
            return true;
        case cmd::ServerFull:
            ShowServerFullMessage();
            return true;
        case cmd::LoginReply:
            return true;
        case cmd::ParticipantLeft:
            RemoveRemoteAircraft(eventPlayerId_);
            return true;
        case cmd::ChatLineReady:
            AddChatLine(chatLine_);
            return true;
        case cmd::Chat:
            OpenChat();
            return true;

        case cmd::Hints:
            OpenHints();
            return true;
        case cmd::ControlPanel:
            services_.controlPanel->Open();
            return true;

        case cmd::ShowControls:
            services_.stickDisplay->Open();
            return true;

        case cmd::QuickEdit:
            if (QParmObject* model = scene_ ? scene_->ModelQuickParameters() : nullptr)
                services_.quickEdit->Show(*model);
            else
                Ui().ShowMessage("Load Model File first.", "No Model Loaded", MessageBoxButtons::Ok, MessageBoxIcon::Error);
            return true;
        case cmd::QuickEditScene:
            if (QParmObject* sceneParameters = scene_ ? scene_->SceneQuickParameters() : nullptr) {
                services_.quickEdit->Show(*sceneParameters);
                if (QuickParametersChanged != 0 && RecordingState != 2) {
                    const std::string modelPath = scene_->MainModelPath();
                    if (SessionJoined())
                        RenewSessionScene(flownAircraft_);
                    else
                        ReplaceScene(scene_->FilePath(), modelPath, !modelPath.empty());
                }
            }
            return true;

        default:
            RunListCommand(command);
            return true;
    }
}

void Volantis::OpenStartUpWindows() {
    if (ShowHintsAtStart != 0) OpenHints();
    // The scenery list is there from the start; until a session brings its aircraft list
    // the panel lists the program folder's aircraft. A scripted run sees the panel only
    // when its script answers it by name.
    if (ShowControlPanelAtStart == 0 || !ScenesList || ScenesList->Count() == 0) return;
    if (Ui().Script() && !Ui().Script()->Names("dialog", "Control Panel")) return;
    services_.controlPanel->Open();
}

void Volantis::OpenHints() {
    if (!hints_) hints_ = std::make_unique<HintsWindow>(Ui(), MainMenu);
    hints_->Open();
}

void Volantis::RunListCommand(int command) {
    // The players submenu's items: the view follows that participant.
    if (command >= kPlayersFirstCommandId) {
        RunPlayersItem(command);
        return;
    }
    if (RecordingState == 2) return;
    // The session's aircraft list (only once a session has been joined): the aircraft is
    // flown and announced.
    if (ModelsList && !ModelsList->PathForId(command).empty()) {
        FlySessionAircraft(ModelsList->ListIndexForId(command));
        SkipNextStep = 1;
        return;
    }
    // The interface configurations:
    const std::string path = InterfacesList ? InterfacesList->SelectById(command) : std::string();
    if (!path.empty()) {
        InterfaceConfigPath = path;
        ReloadControlChannels();
        if (configureInputs_) configureInputs_->ConfigurationChanged();
        OpenConfigureInputs();
    }
    SkipNextStep = 1;
}

void Volantis::OpenInterfaceConfig() {
    FileDialogOptions options;
    options.filters = {{"Interface Conf. Files", "*.int"}};
    options.initialFolder = ProgramFolder;
    options.pathMustExist = true;
    options.fileMustExist = true;
    if (std::optional<std::string> file = ShowFileDialog(Ui(), options)) {
        InterfaceConfigPath = *file;
        ReloadControlChannels();
        if (InterfacesList) InterfacesList->UsePath(*file);
        if (configureInputs_) configureInputs_->ConfigurationChanged();
        OpenConfigureInputs();
    }
    SkipNextStep = 1;
}

void Volantis::SelectInterfacePort() {
    Pause(true);
    ShowPortDialog(Ui());
    // Closes the serial port; any name but "none" and "Microphone" is opened again.
    ReopenTransmitterPort();
    MicrophoneInput& microphone = *services_.microphone;
    if (InterfacePortName == "Microphone") {
        microphone.Prepare();
        if (microphone.Running()) microphone.Stop();
        services_.controlPanel->Redraw();
        microphone.Start();
    } else if (microphone.Running()) {
        microphone.Stop();
    }
    Pause(false);
}

void Volantis::ResetFlight() {
    if (RecordingState == 2) return;
    if (scene_) scene_->Reset();
    if (AutoOrbitEnabled != 0) AutoOrbitPending = 1;
    if (GetDevice()) ResetDevice();
    SkipNextStep = 1;
}

void Volantis::OpenConfigureInputs() {
    // While it is open the command comes from the window itself: one of its buttons waits.
    if (configureInputs_ && configureInputs_->IsOpen()) {
        configureInputs_->RunPending();
        return;
    }
    if (RunScriptedConfigureInputs(Ui())) return;
    if (!configureInputs_) configureInputs_ = std::make_unique<ConfigureInputsWindow>(Ui(), MainMenu, nullptr);
    configureInputs_->Open();
}
