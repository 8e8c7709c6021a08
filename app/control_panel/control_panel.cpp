/*
 * Holds what the panel shows and turns the chosen pair into a command for the caller. Select fills
 * a side's entry and preview from the list that ListOf names, and Texts and the window read them
 * from there. Start must come before Close, because Close drops the aircraft list that Start may
 * still need.
 */
#include "app/control_panel/control_panel.h"

#include "app/framework/command_ids.h"
#include "app/globals.h"
#include "expr/globals.h"
#include "platform/system/files.h"

namespace {

constexpr size_t kTextLimit = 56;

std::string Cut(const std::string& text) { return text.substr(0, kTextLimit); }

void LoadPreview(ControlPanelSideState& state) {
    // An entry without a picture shows none, not the previous entry's.
    state.preview = bmap();
    if (!state.entry.thumbnailPath.empty()) state.preview.Load(EntryFileLocation(state.entry.thumbnailPath));
}

void AddSideTexts(std::vector<PanelText>& texts, const MenuEntryInfo& entry, int x, int y) {
    texts.push_back({x, y, Cut(entry.description1)});
    texts.push_back({x, y + 14, Cut(entry.description2)});
    texts.push_back({x, y + 28, Cut(entry.description3)});
    texts.push_back({x, y + 42, "Author:" + entry.author});
    texts.push_back({x, y + 56, "Email:" + entry.mailAddress});
    // The prefix counts towards the limit here: "Web:" takes 4 of the 56 characters and leaves 52
    // for the address.
    texts.push_back({x, y + 70, Cut("Web:" + entry.webAddress)});
}

}  // namespace

ControlPanelForm::ControlPanelForm(Links links) : links_(std::move(links)) {}

MenuAutoList* ControlPanelForm::ListOf(PanelSide side) const {
    if (side == PanelSide::Scene) return ScenesList.get();
    // ModelsList wins as soon as it exists, even while the file's list is still held.
    return ModelsList ? ModelsList.get() : aloneAircraft_.get();
}

void ControlPanelForm::Open() {
    // This must precede the Select calls below, which reach the list through ListOf.
    aloneAircraft_ = ModelsList ? nullptr : MakeAloneAircraftList();
    skin_ = bmap();
    skin_.Load(ProgramFolder + "/cskin.bmp");
    for (PanelSide side : {PanelSide::Aircraft, PanelSide::Scene}) Select(side, 0);
    checked_ = ShowControlPanelAtStart != 0;
}

void ControlPanelForm::ReleaseImages() {
    skin_ = bmap();
    aircraft_.preview = bmap();
    scene_.preview = bmap();
}

void ControlPanelForm::Close() {
    ReleaseImages();
    // Letting the list go ends its use of the file, so the chosen aircraft must have been moved to
    // the front by now.
    aloneAircraft_.reset();
}

void ControlPanelForm::AircraftListReplaced() {
    if (!ModelsList) return;
    // The session wrote the file anew for its own list: the file's list read at the opening
    // is not written over it.
    if (aloneAircraft_) aloneAircraft_->LeaveFileAsItIs();
    aloneAircraft_.reset();
    // Nothing of the previous list's entry stays, even when the new list is empty.
    aircraft_.entry = MenuEntryInfo();
    Select(PanelSide::Aircraft, 0);
}

std::vector<std::string> ControlPanelForm::Titles(PanelSide side) const {
    const MenuAutoList* list = ListOf(side);
    return list ? list->Titles() : std::vector<std::string>();
}

void ControlPanelForm::Select(PanelSide side, int index) {
    ControlPanelSideState& state = SideState(side);
    // The index is kept even when the list has no entry there; Start then meets the id 0 and
    // treats the side as having no choice.
    state.selection = index;
    if (const MenuAutoList* list = ListOf(side)) list->GetEntryInfo(index, state.entry);
    LoadPreview(state);
}

const ControlPanelSideState& ControlPanelForm::Side(PanelSide side) const {
    return side == PanelSide::Aircraft ? aircraft_ : scene_;
}

ControlPanelSideState& ControlPanelForm::SideState(PanelSide side) {
    return side == PanelSide::Aircraft ? aircraft_ : scene_;
}

void ControlPanelForm::ToggleShowOnStart() {
    // Any nonzero setting counts as on: 0 becomes 1, while 1 or 5 becomes 0.
    ShowControlPanelAtStart = ShowControlPanelAtStart != 0 ? 0 : 1;
    checked_ = ShowControlPanelAtStart != 0;
}

void ControlPanelForm::EmailAuthor(PanelSide side) const {
    if (links_.mail) links_.mail(Side(side).entry.mailAddress);
}

void ControlPanelForm::VisitWebsite(PanelSide side) const {
    if (links_.web) links_.web(Side(side).entry.webAddress);
}

int32_t ControlPanelForm::Start(const PanelPathsInUse& inUse) {
    MenuAutoList* scenes = ListOf(PanelSide::Scene);
    MenuAutoList* models = ListOf(PanelSide::Aircraft);
    // An id of 0 stands for no choice, whether the list is missing or has nothing at the
    // selection.
    const int32_t sceneId = scenes ? scenes->IdAtPosition(scene_.selection) : 0;
    const int32_t modelId = models ? models->IdAtPosition(aircraft_.selection) : 0;
    if (inUse.session == PanelSession::Watching) return modelId;
    if (inUse.session == PanelSession::Flying) {
        if (modelId == 0) return 0;
        models->SelectById(modelId);
        // The entry is now first in the list, so its id is read again from position 0 instead of
        // reusing modelId.
        return models->IdAtPosition(0);
    }
    RecordingState = 2;
    // The paths of the entries at the selections, from the lists the ids come from.
    ReloadScenePath = sceneId != 0 ? scenes->PathForId(sceneId) : inUse.scenePath;
    ReloadModelPath = modelId != 0 ? models->PathForId(modelId) : inUse.modelPath;
    // The lists are reordered after both paths are read, while the ids still belong to the entries
    // they were taken from.
    if (sceneId != 0) scenes->SelectById(sceneId);
    if (modelId != 0) models->SelectById(modelId);
    return cmd::Stop;
}

std::vector<PanelText> ControlPanelForm::Texts() const {
    std::vector<PanelText> texts;
    AddSideTexts(texts, aircraft_.entry, 130, 30);
    AddSideTexts(texts, scene_.entry, 155, 280);
    texts.push_back({295, 400, "Show This Control Panel on Startup"});
    return texts;
}
