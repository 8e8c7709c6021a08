// The session's scene and the commands that replace the scene while a session is joined.
// The join made the scene from the session's files (its scenery, its aircraft in the
// session's order, the server's start); a command that would load the scene anew from the
// scene list's or the recording's files loads the session's files again instead, so the
// other participants' aircraft stay shown where they fly, the Model menu keeps listing the
// session's aircraft only, and what this pilot flies is announced to the others.

#include "app/globals.h"
#include "app/menu_auto_list.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "model/globals.h"
#include "net/volantis_client.h"
#include "platform/render/device.h"
#include "platform/system/ini.h"
#include "platform/ui/message_box.h"
#include "scene/globals.h"

#include <filesystem>

namespace {

// Whether two paths name one file (the file dialog's path and the session's may be
// written differently).
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

void Volantis::LoadSessionScene() {
    scene_ = scenes_->CreateScene(sessionScenery_);
    scene_->Load();
    scene_->SetServerStart(sessionStart_);
    scene_->AddModelFiles(sessionAircraft_);
    sessionScene_ = true;
    // The other participants' aircraft, placed at once from what they have reported.
    if (VolantisClient* client = net_->SessionClient())
        for (const auto& [participantId, aircraft] : remoteAircraft_)
            if (ClientThing* participant = client->GetThing(participantId))
                scene_->PlaceRemotePlayer(participant, static_cast<int32_t>(aircraft));
    if (services_.sound->HasListener())
        services_.sound->SetRolloffFactor(static_cast<float>(scene_->SoundRolloffFactor()));
    if (Device* device = GetDevice()) scene_->CreateDeviceObjects(*device);
}

void Volantis::RenewSessionScene(int32_t flownAircraft) {
    ReleaseScene();
    flownAircraft_ = -1;
    LoadSessionScene();
    SetTitle("Volantis Multiplayer:" + scene_->ShortTitle());
    // Flown and announced as its Model-menu item (which also resets the device).
    FlySessionAircraft(flownAircraft);
    const bool flies = flownAircraft_ >= 0;
    // A flown aircraft gave the recording its scene headers as it was flown.
    if (RecordingState == 1 && !flies) services_.recorder->WriteSceneHeader(SceneInUse());
    RebuildPlayers();
    if (!flies && GetDevice()) ResetDevice();
    SkipNextStep = 1;
    // The parsed scenery and aircraft files are not needed once they are loaded.
    FlushProfileCache();
}

void Volantis::SaySpectatorFliesNothing(const char* title) {
    Ui().ShowMessage("You have joined this Skyfair session as Spectator: you fly no aircraft in it.", title,
                     MessageBoxButtons::Ok, MessageBoxIcon::Information);
}

void Volantis::FlyModelFileInSession(const std::string& file) {
    if (joinedSpectator_) {
        SaySpectatorFliesNothing("Open Model");
        return;
    }
    for (size_t index = 0; index < sessionAircraft_.size(); ++index) {
        if (!SameFile(file, sessionAircraft_[index])) continue;
        // As its Model-menu item, and the item moves to the front of the list.
        if (ModelsList) ModelsList->UsePath(sessionAircraft_[index]);
        FlySessionAircraft(static_cast<int32_t>(index));
        return;
    }
    std::string offered;
    for (const std::string& name : sessionAircraftNames_) offered += "\n    " + name;
    if (offered.empty()) offered = "\n    (no aircraft)";
    Ui().ShowMessage("\"" + file + "\" is not an aircraft of this Skyfair session.\nThe session offers:" + offered +
                         "\nChoose one of them from the Model menu.",
                     "Open Model", MessageBoxButtons::Ok, MessageBoxIcon::Error);
}

void Volantis::OpenSceneFileInSession(const std::string& file) {
    // The session's scenery: loaded anew with its aircraft and the other participants, the
    // aircraft flown before flown again (as Reload, which flies nothing for none).
    if (SameFile(file, sessionScenery_)) {
        RenewSessionScene(flownAircraft_);
        return;
    }
    // Any other scene would hold none of the session's aircraft: the others could not be
    // shown in it, and an aircraft index would name one of its own models.
    Ui().ShowMessage("\"" + file + "\" is not the scenery of this Skyfair session.\nThe session's scenery:\n    " +
                         sessionSceneryName_ + "\nOpen that file to load it anew.",
                     "Open Scene", MessageBoxButtons::Ok, MessageBoxIcon::Error);
}
