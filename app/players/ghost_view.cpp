/*
 * Lists the players with an announced aircraft in a submenu and tells the scene about the one
 * being followed. RebuildPlayerMenu fills listed_, which maps an item's index to a client slot;
 * SelectByCommand and SelectNext work out such an index and pass it to TakeSelection, which stores
 * it with the participant's id. The readers go through SelectedSlot, which checks both against the
 * client's slots again, so a participant who left or was replaced is no longer shown even before
 * the next rebuild.
 */
#include "app/players/ghost_view.h"

#include "expr/participant_slot.h"
#include "net/peer_text.h"
#include "net/volantis_client.h"
#include "platform/ui/menu_model.h"

#include <cmath>

namespace {

// A name as a menu item shows it: "&" doubled (a single one would mark a mnemonic), a
// control character (a tab would start the shortcut text) as a blank.
std::string ItemCaption(const std::string& name) {
    std::string caption;
    for (char c : BlankControlCharacters(name)) {
        if (c == '&') caption += '&';
        caption += c;
    }
    return caption;
}

}  // namespace

GhostView::GhostView(VolantisClient* client, Menu& menu, int submenuPosition, int firstItemPosition,
                     int firstCommandId, InstanceLookup instanceOf)
    : client_(client),
      firstItemPosition_(firstItemPosition),
      firstCommandId_(firstCommandId),
      instanceOf_(std::move(instanceOf)) {
    // With a negative position submenu_ stays null: entries are still listed and selectable, but
    // no menu items are made and ListedNames is empty.
    if (submenuPosition >= 0) submenu_ = menu.SubmenuAt(static_cast<size_t>(submenuPosition));
    listed_.fill(-1);
}

int GhostView::RebuildPlayerMenu() {
    if (submenu_) submenu_->RemoveOwnedBy(OwnerTag());
    listed_.fill(-1);
    int count = 0;
    if (client_) {
        for (int slot = 0; slot < VolantisClient::kSlotCount; ++slot) {
            const ParticipantSlot& participant = client_->Slot(slot);
            if (!participant.inUse || !participant.active) continue;
            if (submenu_)
                submenu_->InsertAt(static_cast<size_t>(firstItemPosition_ + count),
                                   MenuItem::Command(firstCommandId_ + count, ItemCaption(participant.name), OwnerTag()));
            // Entries are packed while slots may have gaps: with slots 0, 3 and 5 active, listed_
            // starts 0, 3, 5, last_ becomes 2 and the ids run from firstCommandId_ to
            // firstCommandId_ + 2. listed_ holds 32 entries, so kSlotCount must not exceed that.
            listed_[static_cast<size_t>(count)] = slot;
            ++count;
        }
    }
    last_ = count - 1;
    // The participant followed before is found again by its id.
    int index = -1;
    // Without a client last_ is -1 here, so the loop never reaches client_.
    for (int i = 0; i <= last_ && selectedId_ >= 0; ++i)
        if (client_->Slot(listed_[static_cast<size_t>(i)]).participantId == selectedId_) index = i;
    TakeSelection(index);
    return last_;
}

void GhostView::TakeSelection(int index) {
    current_ = index >= 0 && index <= last_ ? index : -1;
    // The old id must go before SelectedSlot is asked, or its id check would reject a newly chosen
    // participant for not being the former one.
    selectedId_ = -1;
    const ParticipantSlot* selected = SelectedSlot();
    selectedId_ = selected ? selected->participantId : -1;
    if (!selected) current_ = -1;
}

std::vector<std::string> GhostView::ListedNames() const {
    std::vector<std::string> names;
    if (!submenu_) return names;
    for (const MenuItem& item : submenu_->Items())
        if (item.owner == OwnerTag()) names.push_back(item.text.label);
    return names;
}

bool GhostView::SelectByCommand(int commandId) {
    // An id below the first gives a negative index and one past the last an index above last_;
    // TakeSelection turns both into no selection.
    TakeSelection(commandId - firstCommandId_);
    return HasSelection();
}

void GhostView::SelectNext() {
    // With last_ at 2 the steps go 0, 1, 2, -1 and then 0 again. On an empty list last_ is -1, so
    // the result stays -1.
    TakeSelection(current_ + 1 > last_ ? -1 : current_ + 1);
}

const ParticipantSlot* GhostView::SelectedSlot() const {
    if (!client_ || current_ < 0 || current_ > last_) return nullptr;
    const int slot = listed_[static_cast<size_t>(current_)];
    if (slot < 0) return nullptr;
    const ParticipantSlot& participant = client_->Slot(slot);
    if (!participant.inUse || !participant.active) return nullptr;
    // A slot that another participant took since is not the selection.
    if (selectedId_ >= 0 && participant.participantId != selectedId_) return nullptr;
    return &participant;
}

Vector3 GhostView::ViewedPosition() {
    const ParticipantSlot* selected = SelectedSlot();
    if (!selected) return {};
    // The slot's update count restarts when its timing cannot be used.
    ClientThing* thing = client_->GetThing(selected->participantId);
    return thing ? ExtrapolatedPoint(*thing, ParticipantClockSeconds()) : Vector3 {};
}

std::string GhostView::StatusText() {
    const ParticipantSlot* selected = SelectedSlot();
    return "Status:Looking at Player " + (selected ? selected->name : std::string());
}

ModelSpawn* GhostView::CurrentState() {
    const ParticipantSlot* selected = SelectedSlot();
    return selected && instanceOf_ ? instanceOf_(&selected->thing) : nullptr;
}

void GhostView::StickValues(int32_t& leftX, int32_t& leftY, int32_t& rightX, int32_t& rightY) {
    const ParticipantSlot* selected = SelectedSlot();
    // Without a selection the caller's four values are left as they were, so they need to be set
    // beforehand.
    if (!selected) return;
    leftX = selected->sticks[0];
    leftY = selected->sticks[1];
    rightX = selected->sticks[2];
    rightY = selected->sticks[3];
}

Vector3 ExtrapolatedPoint(ClientThing& slot, double now) {
    const RemotePose pose = ExtrapolateRemotePose(slot, now);
    const Vector3 position = pose.position;
    const Quaternion rotation = pose.orientation;
    // The model's origin is moved by minus the centre of gravity, turned, then moved to the
    // position. With no rotation, a centre of (0, 0, 1) and a position of (10, 0, 5), the point is
    // (10, 0, 4).
    const Matrix placement = MatrixMultiply(
        MatrixMultiply(MatrixTranslation(-slot.centreOfGravity.x, -slot.centreOfGravity.y, -slot.centreOfGravity.z),
                       MatrixRotationQuaternion(rotation)),
        MatrixTranslation(position));
    const Vector3 point = Vec3TransformCoord(Vector3 {}, placement);
    // A point from numbers that are not finite is never looked at: the last report stands.
    if (!IsFinite(point)) return slot.position;
    return point;
}
