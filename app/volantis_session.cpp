// The session events of the multiplayer client as the application object receives them,
// directly from the drain of the received packets on the main thread: the join (the
// session's scenery and aircraft become the scene and the aircraft list), the other
// participants' aircraft, the players submenu with following, server full and the chat
// lines. Flying offline against the in-process server raises none of them but a cleared
// participant table (its login reply has no session description).

#include "app/chat/chat_window.h"
#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "app/menu_auto_list.h"
#include "app/players/ghost_view.h"
#include "app/session_join/session_files.h"
#include "app/volantis.h"
#include "expr/globals.h"
#include "net/maze_server.h"
#include "net/session_block.h"
#include "net/volantis_client.h"
#include "platform/render/device.h"
#include "platform/system/ini.h"
#include "scene/globals.h"
#include "scene/scene_hooks.h"

#include <limits>

namespace {

// The Model submenu, where the session's aircraft are listed after the fixed items.
constexpr int kModelSubmenu = 2;

}  // namespace

void Volantis::ParticipantChoseAircraft(uint16_t participantId, uint32_t modelIndex) {
    eventPlayerId_ = participantId;
    eventModelIndex_ = modelIndex;
    ShowRemoteAircraft(participantId, modelIndex);
}

void Volantis::ParticipantJoined(uint16_t, const std::string&) {}

void Volantis::ParticipantLeft(uint16_t participantId, const std::string&) {
    eventPlayerId_ = participantId;
    RemoveRemoteAircraft(participantId);
}

void Volantis::ChatLine(const std::string& line) {
    chatLine_ = line;
    AddChatLine(line);
}

void Volantis::ServerFull() { upkeep_.Refused(CMazeServer::kRejectServerFull); }

void Volantis::ShowServerFullMessage() {
    Ui().ShowMessage(kServerFullText, kServerFullTitle, MessageBoxButtons::Ok, MessageBoxIcon::Error);
}

void Volantis::ShowRefusal(const RefusalNotice& notice) {
    Ui().ShowMessage(notice.text, notice.title, MessageBoxButtons::Ok, MessageBoxIcon::Error);
}

void Volantis::LoginAnswered(const LoginReplyData& reply, bool mayFly) { JoinSession(reply, !mayFly); }

void Volantis::ParticipantsCleared() {
    // The next login reply (a new session) joins afresh.
    joined_ = false;
    remoteAircraft_.clear();
    // Every other participant's aircraft goes, and with them the players and following.
    if (VolantisClient* client = net_->SessionClient(); client && scene_)
        for (int slot = 0; slot < VolantisClient::kSlotCount; ++slot) scene_->RemoveRemotePlayer(&client->Slot(slot).thing);
    if (playerViews_) playerViews_->ClearSelection();
    FollowParticipant = 0;
    RebuildPlayers();
}

void Volantis::ShowRemoteAircraft(uint16_t participantId, uint32_t modelIndex) {
    VolantisClient* client = net_->SessionClient();
    ClientThing* participant = client ? client->GetThing(participantId) : nullptr;
    // Only an aircraft of the session: any other index names some other model of the
    // scene, or none. The participant's previous aircraft goes either way. The choice is
    // kept for a scene made anew; a scene that is not the session's (a played recording)
    // shows nobody.
    const bool offered = modelIndex < sessionAircraft_.size();
    if (participant && offered)
        remoteAircraft_[participantId] = modelIndex;
    else
        remoteAircraft_.erase(participantId);
    if (scene_ && participant && sessionScene_) {
        if (offered)
            scene_->AddRemotePlayer(participant, static_cast<int32_t>(modelIndex));
        else
            scene_->RemoveRemotePlayer(participant);
    }
    RebuildPlayers();
}

void Volantis::RemoveRemoteAircraft(uint16_t participantId) {
    remoteAircraft_.erase(participantId);
    VolantisClient* client = net_->SessionClient();
    if (const ClientThing* participant = client ? client->GetThing(participantId) : nullptr; participant && scene_)
        scene_->RemoveRemotePlayer(participant);
    RebuildPlayers();
}

void Volantis::RebuildPlayers() {
    if (!playerViews_) return;
    playerViews_->RebuildPlayerMenu();
    // A followed participant that is no longer listed is no longer followed.
    if (!playerViews_->HasSelection()) FollowParticipant = 0;
}

void Volantis::RunPlayersItem(int command) {
    if (!playerViews_) return;
    FollowParticipant = playerViews_->SelectByCommand(command) ? 1 : 0;
    if (scene_) scene_->SetGroundViewer(true);
}

void Volantis::FlySessionAircraft(int32_t index) {
    // An entry that is not one of the session's aircraft (a list rebuilt from its default
    // list) has nothing to fly.
    if (!scene_ || index < 0) return;
    // A spectator flies none: nobody else would see it (his grayed item, or the panel's
    // Start, still sends the command).
    if (joined_ && joinedSpectator_) {
        SaySpectatorFliesNothing("Model");
        return;
    }
    // Only the session's scene holds its aircraft (in a played recording's, those slots
    // hold the recording's models or nothing).
    if (!sessionScene_ || !scene_->SelectSessionAircraft(index)) return;
    flownAircraft_ = index;
    // A running recording names the session's scene with the aircraft flown from here on.
    if (RecordingState == 1) services_.recorder->WriteSceneHeader(SceneInUse());
    if (VolantisClient* client = net_->SessionClient()) client->SelectModel(index);
    SetTitle("Volantis:" + scene_->ShortTitle() + "; " + scene_->MainTitle());
    if (GetDevice()) ResetDevice();
}

void Volantis::JoinSession(const LoginReplyData& reply, bool spectator) {
    const std::vector<std::string> names = SessionBlockNames(reply.sessionBlock.data(), reply.sessionBlock.size());
    const std::string scenery = names.empty() ? std::string() : names.front();
    if (scenery.empty()) {
        ShowServerFullMessage();
        return;
    }
    // A reply that repeats the description this session joined with changes nothing: the
    // scene, the flown aircraft and the list stay.
    if (scene_ && joined_ && joinedSpectator_ == spectator && reply.sessionBlock == joinedBlock_) {
        sessionStart_ = reply.start;
        if (sessionScene_) scene_->SetServerStart(reply.start);
        ConnectionStatus = 3;
        return;
    }
    joined_ = false;

    // The scene goes, with the other participants' aircraft in it.
    ReleaseScene();
    FollowParticipant = 0;
    if (playerViews_) playerViews_->ClearSelection();
    sessionAircraft_.clear();
    sessionAircraftNames_.clear();
    remoteAircraft_.clear();
    flownAircraft_ = -1;

    sessionSceneryName_ = scenery;
    sessionScenery_ = FindSessionFile(scenery);
    if (sessionScenery_.empty()) {
        Ui().ShowMessage(MissingSceneryText(scenery), "Local Scenery File(s) Missing", MessageBoxButtons::Ok,
                         MessageBoxIcon::Error);
        Close();
        return;
    }
    sessionStart_ = reply.start;

    // A previous session's aircraft list goes first (it would write its file when it goes).
    if (ModelsList) {
        ModelsList->RemoveAllMenuItems();
        ModelsList.reset();
    }
    DeleteSessionAircraftList();
    for (size_t i = 1; i < names.size(); ++i) {
        const std::string path = FindSessionFile(names[i]);
        if (path.empty()) {
            sessionAircraft_.clear();
            Ui().ShowMessage(MissingModelText(names[i]), "Local Model File(s) Missing", MessageBoxButtons::Ok,
                             MessageBoxIcon::Error);
            Close();
            return;
        }
        AppendSessionAircraft(path);
        sessionAircraft_.push_back(path);
        sessionAircraftNames_.push_back(names[i]);
    }
    LoadSessionScene();
    if (RecordingState == 1) services_.recorder->WriteSceneHeader(SceneInUse());

    if (spectator)
        Ui().ShowMessage("You have joined as Spectator.", "Session is Passworded", MessageBoxButtons::Ok,
                         MessageBoxIcon::Information);
    const Menu* models = MainMenu.SubmenuAt(kModelSubmenu);
    const int blockPosition = models ? static_cast<int>(models->ItemCount()) + 1 : 1;
    ModelsList = std::make_unique<MenuAutoList>(&MainMenu, kModelSubmenu, blockPosition, SessionAircraftListPath(),
                                                kModelsListBaseId, spectator);
    // An open control panel lists these aircraft from now on (it may have opened on the
    // program folder's list, or on a previous session's).
    services_.controlPanel->AircraftListReplaced();

    SetTitle("Volantis Multiplayer:" + scene_->ShortTitle());
    RebuildPlayers();
    if (GetDevice()) ResetDevice();
    SkipNextStep = 1;
    ConnectionStatus = 3;
    joined_ = true;
    joinedSpectator_ = spectator;
    joinedBlock_ = reply.sessionBlock;
    // The parsed scenery and aircraft files are not needed once they are loaded.
    FlushProfileCache();
}

void Volantis::OpenChat() {
    // Each choice opens one more window. Commands run outside the drawing, so a window that
    // closed itself while drawn is let go here, never while it draws. A new window takes the
    // lowest number no open one has, so the user interface's windows are reused.
    std::erase_if(chats_, [](const std::unique_ptr<ChatWindow>& chat) { return !chat->IsOpen(); });
    int number = 0;
    for (bool taken = true; taken; number += taken ? 1 : 0) {
        taken = false;
        for (const std::unique_ptr<ChatWindow>& chat : chats_) taken = taken || chat->Number() == number;
    }
    chats_.push_back(std::make_unique<ChatWindow>(
        Ui(), MainMenu, [this](const std::string& text) { return SendChatLine(text); }, number));
    chats_.back()->Open();
}

void Volantis::AddChatLine(const std::string& line) {
    for (const std::unique_ptr<ChatWindow>& chat : chats_) chat->AddLine(line);
}

size_t Volantis::OpenChatCount() const {
    size_t open = 0;
    for (const std::unique_ptr<ChatWindow>& chat : chats_) open += chat->IsOpen() ? 1 : 0;
    return open;
}

bool Volantis::SendChatLine(const std::string& text) {
    VolantisClient* client = net_->SessionClient();
    return client && client->SendChat(text);
}

void Volantis::EndPlayerViews() {
    FollowParticipant = 0;
    if (PlayerViews == playerViews_.get()) PlayerViews = nullptr;
}
