// The commands that replace the scene or its flown model, and the one procedure through
// which every replacement goes.

#include "app/globals.h"
#include "app/menu_auto_list.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "model/globals.h"
#include "platform/render/device.h"
#include "platform/system/ini.h"
#include "platform/ui/file_dialog.h"
#include "scene/globals.h"

namespace {

// The open dialog of the scene and model commands: one filter, a name starting empty.
std::optional<std::string> ChooseFile(UiShell& ui, const char* description, const char* pattern,
                                      const std::string& folder) {
    FileDialogOptions options;
    options.filters = {{description, pattern}};
    options.initialFolder = folder;
    options.pathMustExist = true;
    options.fileMustExist = true;
    return ShowFileDialog(ui, options);
}

}  // namespace

void Volantis::ReleaseScene() {
    if (scene_) {
        scene_->ReleaseDeviceObjects();
        scene_.reset();
    }
    CurrentScene = nullptr;
    sessionScene_ = false;
    // The flown model's readouts go with it: until a flown model writes them again (or
    // with none) no speed or height of a model that is gone is shown.
    ScreenDisplayText.clear();
}

void Volantis::ReplaceScene(std::string scenePath, std::string modelPath, bool modelTitle,
                            const std::vector<std::string>& aircraft, int32_t flownAircraft) {
    // The paths are copies: they may be the scene's own, and it goes first.
    ReleaseScene();
    scene_ = scenes_->CreateScene(scenePath);
    scene_->Load();
    // A recorded session's aircraft, numbered after the scenery's objects as the session
    // numbered them (LoadSessionScene).
    if (!aircraft.empty()) scene_->AddModelFiles(aircraft);
    if (services_.sound->HasListener())
        services_.sound->SetRolloffFactor(static_cast<float>(scene_->SoundRolloffFactor()));
    if (flownAircraft >= 0) {
        // Flown from its slot, as the session's Model menu flies it: no orbit is set going
        // (it would go on around the session's scene that comes back at the end).
        scene_->SelectSessionAircraft(flownAircraft);
    } else if (!modelPath.empty()) {
        scene_->LoadMainModel(modelPath);
        if (AutoOrbitEnabled != 0) AutoOrbitPending = 1;
    }
    if (Device* device = GetDevice()) scene_->CreateDeviceObjects(*device);

    std::string title = "Volantis:" + scene_->ShortTitle();
    if (modelTitle) title += "; " + scene_->MainTitle();
    SetTitle(title);

    if (RecordingState == 1) services_.recorder->WriteSceneHeader({scenePath, modelPath, aircraft});
    if (GetDevice()) ResetDevice();
    SkipNextStep = 1;
    // The parsed scene and model files are not needed once they are loaded.
    FlushProfileCache();
}

void Volantis::OpenSceneFile() {
    if (RecordingState == 2) return;
    if (std::optional<std::string> file = ChooseFile(Ui(), "Scene Files", "*.sce", ProgramFolder)) {
        // In a session only its scenery is flown in (and the scene list is left as it is).
        if (SessionJoined()) {
            OpenSceneFileInSession(*file);
        } else {
            ReplaceScene(*file, "", false);
            // A scene that is cut short is not offered as the start scene of the next run.
            if (ScenesList && scene_ && scene_->LoadedWhole()) ScenesList->UsePath(*file);
        }
    }
    SkipNextStep = 1;
}

void Volantis::OpenModelFile() {
    if (RecordingState == 2) return;
    if (std::optional<std::string> file = ChooseFile(Ui(), "Model Files", "*.3dm", ModelsFolder)) {
        // In a session only its aircraft fly, in its scene.
        if (SessionJoined()) {
            FlyModelFileInSession(*file);
        } else {
            ReplaceScene(scene_ ? scene_->FilePath() : std::string(), *file, true);
            // The aircraft list of a session that was joined before remembers the model.
            if (ModelsList) ModelsList->UsePath(*file);
        }
    }
    SkipNextStep = 1;
}

void Volantis::ReloadSceneAndModel() {
    if (RecordingState == 2) return;
    // In a session the session's files are read again, with the aircraft flown from them.
    if (SessionJoined()) {
        if (flownAircraft_ >= 0) RenewSessionScene(flownAircraft_);
    } else if (scene_ && !scene_->MainModelPath().empty()) {
        ReplaceScene(scene_->FilePath(), scene_->MainModelPath(), true);
    }
    SkipNextStep = 1;
}
