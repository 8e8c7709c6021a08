#pragma once
// The hints window: a small skinned tool window showing the hint text of the current
// interface configuration (the hint file of the front entry of InterfacesList) and the
// check box of the ShowHintsOnStart setting. The hint file is read once when the window
// opens (its path taken then too), not at every paint: a change shows at the next opening. While it is open the command that opens
// it is grayed. It never keeps the keyboard: flying goes on while it is shown.

#include "platform/render/bmap.h"
#include "platform/ui/ui_picture.h"

#include <string>
#include <vector>

class Menu;
struct ImDrawList;
struct ImVec2;
class UiShell;

constexpr int kHintsWindowWidth = 340;
constexpr int kHintsWindowHeight = 430;

// One line of hint text as painted, at client pixels (x, y).
struct HintLine {
    int x = 0;
    int y = 0;
    std::string text;
};

// The lines of a hint file as painted: line i at (30, 50 + 15 i), its first 60 characters;
// a line's last character goes when it is a control character (codes 0 to 15, as the line
// end is). Lines longer than 1998 characters continue as further lines. Nothing when the
// file does not open.
std::vector<HintLine> ReadHintLines(const std::string& path, size_t maxLines = static_cast<size_t>(-1));

// The hint file of an entry: below the program folder, or a full path as it stands.
std::string HintFilePath(const std::string& programFolder, const std::string& hintPath);

class HintsWindow {
public:
    HintsWindow(UiShell& ui, Menu& mainMenu);
    ~HintsWindow();
    HintsWindow(const HintsWindow&) = delete;
    HintsWindow& operator=(const HintsWindow&) = delete;

    // Opens the window (nothing when it is open): loads the skin "hskin.bmp" from the
    // program folder, takes the front entry of InterfacesList, grays the command.
    void Open();
    // Enables the command again, closes the window and releases the skin.
    void Close();
    bool IsOpen() const { return drawer_ >= 0; }
    // The check box: toggles ShowHintsAtStart; the box shows the new value.
    void ToggleShowOnStart();
    bool ShowOnStartChecked() const { return checked_; }
    // The file the window shows, and its lines as the paints draw them (those that fit).
    const std::string& HintFile() const { return hintFile_; }
    const std::vector<HintLine>& Lines() const { return lines_; }
    // The skin as loaded, until its texture holds it (drawn through the user interface).
    const bmap& Skin() const { return skin_; }
    // The window is painted on its skin: the texture holds the skin of this opening.
    bool Skinned() const { return skinned_; }

private:
    void Draw();
    static void DrawBackgroundAroundSkin(ImDrawList* list, ImVec2 top);

    UiShell& ui_;
    Menu& menu_;
    bmap skin_;
    UiPicture skinTexture_;
    std::string hintPath_;  // of the entry, kept when the list is empty
    std::string hintFile_;
    std::vector<HintLine> lines_;  // read at opening
    bool checked_ = false;
    bool skinned_ = false;
    bool skinOpaque_ = false;  // every pixel of the skin has alpha 255
    bool placed_ = false;
    int drawer_ = -1;
};
