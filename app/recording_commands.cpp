// The record, stop and play commands, and what the application does with each playback
// frame's result.

#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "expr/locator.h"
#include "platform/system/messages.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "scene/globals.h"

#include "app/recording/flight_recording.h"

namespace {

// Save and open differ only in their checks: saving accepts a name that does not exist yet and
// asks before overwriting, while opening insists on an existing file.
FileDialogOptions RecordingDialog(FileDialogOptions::Mode mode) {
    FileDialogOptions options;
    options.mode = mode;
    options.filters = {{"Recording Files", "*.rec"}};
    options.initialFolder = ProgramFolder;
    if (mode == FileDialogOptions::Mode::Save) {
        options.pathMustExist = false;
        options.overwritePrompt = true;
    } else {
        options.pathMustExist = true;
        options.fileMustExist = true;
    }
    return options;
}

}  // namespace

// With no scene loaded the result stays empty. In a session the flown aircraft is named twice,
// once in the aircraft list and once as the model path, because playback finds the flown slot by
// comparing the two texts.
RecordedScene Volantis::SceneInUse() const {
    RecordedScene files;
    if (!scene_) return files;
    files.scenePath = scene_->FilePath();
    if (!sessionScene_) {
        files.modelPath = scene_->MainModelPath();
        return files;
    }
    // The session's scene numbers the objects of its aircraft after the scenery's, in the
    // session's order, and flies one of them from its slot.
    files.aircraft = sessionAircraft_;
    // An index of -1, or one past the end of the list, leaves modelPath empty, which stands for no
    // flown model. The sign is tested first because the cast would turn a negative index into a
    // huge one.
    if (flownAircraft_ >= 0 && static_cast<size_t>(flownAircraft_) < sessionAircraft_.size())
        files.modelPath = sessionAircraft_[static_cast<size_t>(flownAircraft_)];
    return files;
}

// Record and Play are enabled together and Stop is their opposite, so each change of
// RecordingState needs a matching call here. Without a record menu of its own the window uses
// MainMenu.
void Volantis::SetRecordingMenuIdle(bool idle) {
    Menu* menu = recordMenu_ ? recordMenu_ : &MainMenu;
    menu->SetEnabled(cmd::Record, idle);
    menu->SetEnabled(cmd::Play, idle);
    menu->SetEnabled(cmd::Stop, !idle);
}

// RecordingState is 0 when idle, 1 while recording and 2 while playing back. It becomes 1 only
// after the recorder has created the file, so a cancelled dialog or a failed start leaves the
// program idle.
void Volantis::RecordFlight() {
    if (RecordingState != 0) return;
    std::optional<std::string> chosen = ShowFileDialog(Ui(), RecordingDialog(FileDialogOptions::Mode::Save));
    if (!chosen) return;
    const std::string path = RecordingFileName(*chosen);
    SetRecordingMenuIdle(false);
    if (!services_.recorder->StartRecording(path, SceneInUse())) {
        // The menu was already switched to busy before the attempt, so a failed start has to
        // switch it back.
        SetRecordingMenuIdle(true);
        Ui().ShowMessage("The recording \"" + path + "\" cannot be created:\n" + services_.recorder->RecordingError(),
                         "Recording", MessageBoxButtons::Ok, MessageBoxIcon::Error);
        return;
    }
    recordingPath_ = path;
    RecordingState = 1;
    RecordingClock = 0.0;
}

// Polls the recorder for a write error, since a failed write while recording shows up only in
// RecordingError. An empty text means that no write has failed.
void Volantis::CheckRecordingWrites() {
    if (RecordingState != 1) return;
    const std::string error = services_.recorder->RecordingError();
    if (error.empty()) return;
    // A full disk: the flight so far is kept, up to its last whole frame.
    services_.recorder->CloseRecording();
    // The state returns to 0 before the message is shown, so a further check made while the box is
    // open returns at the first test instead of reporting again.
    RecordingState = 0;
    RecordingClock = 0.0;
    SetRecordingMenuIdle(true);
    ShowMessageBox("The recording \"" + recordingPath_ + "\" was stopped: " + error +
                       ".\nIt keeps the flight up to its last whole frame.",
                   "Recording");
}

// Can be called in any state; when idle it only resets the clock and the menu. After a recording
// the scene stays as it is, while after a playback the earlier scene has to be loaded again.
void Volantis::StopRecordingOrPlayback() {
    if (recordMenu_) recordMenu_->SetEnabled(cmd::Stop, false);
    if (RecordingState == 1) {
        services_.recorder->CloseRecording();
        RecordingState = 0;
    } else if (RecordingState == 2) {
        services_.recorder->CloseRecording();
        // RecordingState is not set here because ReloadAfterPlayback changes it itself, between
        // releasing the old scene and loading the next.
        ReloadAfterPlayback();
    }
    RecordingClock = 0.0;
    SetRecordingMenuIdle(true);
}

// False means only that the chosen file was refused as a recording. A cancelled dialog, or a call
// while recording or playing, counts as handled and returns true.
bool Volantis::PlayRecording() {
    if (RecordingState != 0) return true;
    std::optional<std::string> chosen = ShowFileDialog(Ui(), RecordingDialog(FileDialogOptions::Mode::Open));
    if (!chosen) return true;
    if (!services_.recorder->StartPlayback(*chosen)) {
        Ui().ShowMessage("Invalid Format Found in Recording File.", "Error Reading File", MessageBoxButtons::Ok,
                         MessageBoxIcon::Error);
        return false;
    }
    recordingPath_ = *chosen;
    RecordingState = 2;
    RecordingClock = 0.0;
    // Remembered now, because the recording's scene headers replace scene_ during playback.
    // ReloadAfterPlayback uses these paths outside a session; with no scene loaded both are empty.
    ReloadScenePath = scene_ ? scene_->FilePath() : std::string();
    ReloadModelPath = scene_ ? scene_->MainModelPath() : std::string();
    SetRecordingMenuIdle(false);
    return true;
}

// The order matters: the playback scene is released first, and the state is 0 before the next
// load, because loads number their objects and sounds for playback while it is 2. Setting the menu
// back to idle is left to the caller.
void Volantis::ReloadAfterPlayback() {
    ReleaseScene();
    RecordingState = 0;
    // In a session its scene comes back, with the aircraft flown before the playback.
    if (SessionJoined())
        RenewSessionScene(flownAircraft_);
    else
        ReplaceScene(ReloadScenePath, ReloadModelPath, true);
}

// Needs a loaded scene, since scene_ is dereferenced at once. Result 1 means the recording has
// ended, 2 that a scene header comes next and its scene must be loaded before the next frame;
// other results need nothing more here.
void Volantis::RunPlaybackStep(Device& device) {
    const int result = services_.recorder->PlaybackFrame(*scene_, device);
    if (result == 1) {
        Pause(true);
        Ui().ShowMessage("Hit Ok to Proceed", "Playback Finished");
        Pause(false);
        ReloadAfterPlayback();
        RecordingClock = 0.0;
        SetRecordingMenuIdle(true);
    } else if (result == 2) {
        RecordedScene recorded;
        // Consumes the scene header together with its aircraft entries. The lookups below run even
        // when it was cut short, but whole is tested first when the reason is chosen.
        const bool whole = services_.recorder->ReadSceneHeader(recorded);
        const std::string sceneFile = LocateDataFileTrimmed(recorded.scenePath, "");
        const std::string modelFile =
            recorded.modelPath.empty() ? std::string() : LocateDataFileTrimmed(recorded.modelPath, "");
        // Holds the path as recorded, not the lookup result, which is empty when the file is
        // missing. An empty recorded path means no flown model and is not an error.
        std::string missingModel = !recorded.modelPath.empty() && modelFile.empty() ? recorded.modelPath : "";
        // A session's aircraft, each found as the flown model is; the flown one is among them.
        std::vector<std::string> aircraftFiles;
        // Stays -1 when no aircraft in the list matches the flown model, as for a scene recorded
        // outside a session.
        int32_t flownAircraft = -1;
        for (const std::string& aircraft : recorded.aircraft) {
            const std::string file = LocateDataFileTrimmed(aircraft, "");
            if (file.empty() && missingModel.empty()) missingModel = aircraft;
            // Compares recorded paths, not located ones, and keeps the first match. The index is
            // taken before the push: with aircraft a, b, c and model b, one file is already
            // stored, so flownAircraft becomes 1.
            if (flownAircraft < 0 && !recorded.modelPath.empty() && aircraft == recorded.modelPath)
                flownAircraft = static_cast<int32_t>(aircraftFiles.size());
            aircraftFiles.push_back(file);
        }
        // The current scene is still in place here, so a failure needs only the message and then
        // the normal reload. A missing flown model is reported ahead of missing aircraft.
        if (!whole || sceneFile.empty() || !missingModel.empty()) {
            // Which recording, and what in it, ends the playback.
            std::string why = "\nThe recording \"" + recordingPath_ + "\" ";
            if (!whole)
                why += "ends inside a header (it was cut short).";
            else if (sceneFile.empty())
                why += "names the scene file \"" + recorded.scenePath + "\", which is not found.";
            else
                why += "names the model file \"" + missingModel + "\", which is not found.";
            ShowMessageBox("Terminating Playback - Hit Ok to Proceed" + why, "Error in Playback Encountered");
            ReloadAfterPlayback();
            SetRecordingMenuIdle(true);
            return;
        }
        // RecordingState stays 2: the loads number their objects and sounds for playback.
        ReplaceScene(sceneFile, modelFile, true, aircraftFiles, flownAircraft);
        // Comes after ReplaceScene because both titles are read from the scene just loaded.
        SetTitle("Volantis:" + scene_->ShortTitle() + "; " + scene_->MainTitle() + " - Playback mode");
    }
}
