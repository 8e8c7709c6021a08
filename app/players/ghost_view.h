#pragma once
// The views on other players: the players submenu (one item per participant that has
// announced an aircraft, in slot order), the participant selected from it, and what the
// scene and the stick display read of that participant while it is followed: the point
// the camera looks at (extrapolated between the participant's position reports), the
// status line and the stick positions.
//
// The submenu's items carry the view's owner tag, so a rebuild removes exactly its own
// items wherever they stand and leaves every other item of the submenu alone. The
// selection is checked against the listed entries on every read: an index that a rebuild
// left without a participant is no selection.
//
// Main thread only (the client's slots are written by the drain of the received packets).

#include "platform/math/math3d.h"
#include "scene/scene_hooks.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The command id of the players submenu's first item (the next ones follow it).
constexpr int kPlayersFirstCommandId = 44000;

class Menu;
class ModelSpawn;
class VolantisClient;
struct ClientThing;
struct ParticipantSlot;

class GhostView final : public FollowedPlayerView {
public:
    // The scene's instance of a participant's aircraft (null while it has none).
    using InstanceLookup = std::function<ModelSpawn*(const ClientThing*)>;

    // client may be null (nothing is ever listed). The items go into the submenu at
    // submenuPosition of menu, from firstItemPosition on, with ids from firstCommandId.
    GhostView(VolantisClient* client, Menu& menu, int submenuPosition, int firstItemPosition, int firstCommandId,
              InstanceLookup instanceOf);

    // Removes the items of the last rebuild and lists every active participant again;
    // returns the index of the last listed entry (-1 for none). A selected participant that
    // is listed again stays selected (at its new index); otherwise nothing is selected.
    int RebuildPlayerMenu();
    // The entry of a players-submenu item. False (no selection) for an id that names no
    // listed entry.
    bool SelectByCommand(int commandId);
    // The next entry; after the last, none; from none, the first (none on an empty list).
    void SelectNext();
    void ClearSelection() {
        current_ = -1;
        selectedId_ = -1;
    }
    // A listed participant is selected and still in its slot.
    bool HasSelection() const { return SelectedSlot() != nullptr; }
    int CurrentIndex() const { return current_; }
    int LastIndex() const { return last_; }
    int FirstCommandId() const { return firstCommandId_; }
    int NextCommandId() const { return firstCommandId_ + last_ + 1; }
    // The owner tag of the submenu's player items.
    int OwnerTag() const { return firstCommandId_; }
    // The names the submenu's player items show, in their order.
    std::vector<std::string> ListedNames() const;

    // FollowedPlayerView: what the scene reads while the participant is followed.
    Vector3 ViewedPosition() override;
    std::string StatusText() override;
    ModelSpawn* CurrentState() override;
    void StickValues(int32_t& leftX, int32_t& leftY, int32_t& rightX, int32_t& rightY) override;

private:
    const ParticipantSlot* SelectedSlot() const;
    void TakeSelection(int index);

    VolantisClient* client_;
    Menu* submenu_ = nullptr;
    int firstItemPosition_;
    int firstCommandId_;
    InstanceLookup instanceOf_;
    std::array<int, 32> listed_;
    int current_ = -1;
    int last_ = -1;
    int32_t selectedId_ = -1;  // the participant id of the selection, -1 for none
};

// The point a participant's aircraft stands at now, from its slot: its pose as the scene
// places it (ExtrapolateRemotePose), with its centre of gravity turned by the orientation
// taken off. now: the clock of the slot's receive times.
Vector3 ExtrapolatedPoint(ClientThing& slot, double now);
