#pragma once
// The control panel's contents and actions, apart from drawing: the aircraft side shows
// ModelsList and the scene side ScenesList; each side keeps its selection, the strings of
// the selected entry and its preview image. Flying alone, before any session made
// ModelsList, the aircraft side shows the program folder's aircraft list file instead
// (MakeAloneAircraftList), read when the panel opens and written back when it closes; when
// a session's aircraft list appears meanwhile, the side shows that one from its first line
// and the file's list goes unwritten (the session has written the file anew).
// Flying alone, Start hands the chosen pair to the playback's reload path (RecordingState
// 2, ReloadScenePath, ReloadModelPath); the caller then sends the stop command, which loads
// them. In a joined session the scenery is the session's: Start flies the chosen aircraft
// through its item of the session's aircraft list, which the caller sends as the Model
// menu would.

#include "app/menu_auto_list.h"
#include "platform/render/bmap.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr int kControlPanelWidth = 570;
constexpr int kControlPanelHeight = 460;

enum class PanelSide { Aircraft, Scene };

struct ControlPanelSideState {
    int selection = 0;
    MenuEntryInfo entry;  // kept after the panel closes, overwritten when it opens again
    bmap preview;
};

// A text as painted, at client pixels (x, y).
struct PanelText {
    int x = 0;
    int y = 0;
    std::string text;
};

// A session as the panel's Start meets it: none joined, or joined to fly or to watch.
enum class PanelSession { None, Flying, Watching };

// The scene and flown model in use, for a side whose list has nothing to offer, and the
// session joined.
struct PanelPathsInUse {
    std::string scenePath;
    std::string modelPath;
    PanelSession session = PanelSession::None;
};

class ControlPanelForm {
public:
    // What the buttons hand an address to: the mail program and the browser.
    struct Links {
        std::function<void(const std::string&)> mail;
        std::function<void(const std::string&)> web;
    };
    explicit ControlPanelForm(Links links);

    // Loads the skin "cskin.bmp" from the program folder, reads the aircraft list file when
    // there is no ModelsList, selects line 0 of both lists with their entries and previews,
    // and shows the ShowControlPanelAtStart setting.
    void Open();
    // Releases the skin and both previews (the strings stay).
    void ReleaseImages();
    // The panel closes: its images go, and the aircraft list file read at the opening is
    // written back (the chosen aircraft first) unless a session's list took its place.
    void Close();
    // A session's aircraft list took the place of the one the aircraft side shows: the side
    // shows it from line 0 (its strings and preview), and the aircraft list file read at the
    // opening goes without being written.
    void AircraftListReplaced();

    // The list box's titles (empty while the list does not exist).
    std::vector<std::string> Titles(PanelSide side) const;
    // A new selection: the entry at index (the strings stay when there is none there) and
    // its preview.
    void Select(PanelSide side, int index);
    const ControlPanelSideState& Side(PanelSide side) const;

    // The check box: toggles ShowControlPanelAtStart; the box shows the new value.
    void ToggleShowOnStart();
    bool ShowOnStartChecked() const { return checked_; }

    // "Email Author" and "Visit Website" of a side: the side's mail or web address.
    void EmailAuthor(PanelSide side) const;
    void VisitWebsite(PanelSide side) const;

    // Returns the command the main window is to run, 0 for none. With no session joined:
    // the chosen pair becomes what the stop command's playback branch loads, both entries
    // move to the front of their lists, and the command is the stop command; a side with no
    // entry at its selection (its list missing or empty) keeps what is in use. Flying in a
    // session: the chosen aircraft moves to the front of the session's list and the command
    // is its item's (the session's scenery stays, the scene list is left as it is); nothing
    // when there is no aircraft at the selection. Watching a session: the chosen aircraft's
    // item, its entry left where it is, for the main window to say that a spectator flies
    // nothing (as its grayed item does when a command sends it); nothing without one.
    int32_t Start(const PanelPathsInUse& inUse);

    // Every text the panel paints, cut to its limit.
    std::vector<PanelText> Texts() const;
    const bmap& Skin() const { return skin_; }

private:
    ControlPanelSideState& SideState(PanelSide side);
    // The list a side shows: ScenesList; ModelsList, else the aircraft list file read at
    // the opening; nullptr when there is none.
    MenuAutoList* ListOf(PanelSide side) const;

    Links links_;
    std::unique_ptr<MenuAutoList> aloneAircraft_;  // while open without a ModelsList
    bmap skin_;
    ControlPanelSideState aircraft_;
    ControlPanelSideState scene_;
    bool checked_ = false;
};
