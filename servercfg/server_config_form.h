#pragma once
// The contents of the "Configure Skyfair Server" dialog and what its buttons do, apart
// from drawing: the scenery field, the aircraft list with its selection, the update
// frequency and players fields and the two password fields, read from "server.ctl" and
// "VLMP.INI" when the dialog opens and written back by Save.
//
// The list keeps two selections: the line the list shows as selected, and the dialog's
// selection index, which only a notification of the list (a click into it) sets to the
// shown one. Delete removes the line at the selection index and then shows the line that
// now has that index as selected, leaving the index as it was.

#include "servercfg/server_config_paths.h"
#include "servercfg/server_list_file.h"
#include "servercfg/server_settings.h"

#include <cstddef>
#include <string>
#include <vector>

// The fields keep their text whole; Save reads the numbers from this many characters.
constexpr size_t kNumberFieldLimit = 63;

enum class SaveOutcome {
    Saved,
    ListNotWritten,      // "server.ctl" could not be written; nothing was written
    SettingsNotWritten,  // "server.ctl" was written, "VLMP.INI" could not be
};

// The message box of an outcome other than Saved: its text and caption.
struct SaveMessage {
    std::string text;
    std::string title;
};
SaveMessage MessageFor(SaveOutcome outcome);

// The most players a session may have.
constexpr int32_t kMostPlayers = 32;

class ServerConfigForm {
public:
    explicit ServerConfigForm(ServerConfigPaths paths);

    // Fills the fields from the files (a missing or unreadable "server.ctl" leaves the
    // scenery field and the list empty; missing settings show their defaults) and selects
    // the first line.
    void Load();

    // The chosen file as the data-file locator's relative name.
    std::string RelativeName(const std::string& chosenPath) const;
    // "Browse": the scenery field becomes the chosen scene file's relative name.
    void TakeScenery(const std::string& chosenPath);
    // "Add": the chosen model file's relative name goes to the end of the list (also when
    // it is listed already). False when the list is full.
    bool AddAircraft(const std::string& chosenPath);
    // A click on a line of the list (a line outside the list selects none), and the
    // notification it sends.
    void ClickLine(int line);
    // A notification of the list without a click on a line: the selection index becomes
    // the shown selection.
    void NotifyList();
    // "Delete".
    void DeleteSelected();

    // "Save": writes "server.ctl", then (only when that worked) "VLMP.INI". The numbers are
    // read as far as they go ("+150", "150ms" give 150; no number gives 0) and the passwords
    // cut at 8 characters.
    SaveOutcome Save() const;
    // What Save changes of the fields as typed, one line each, shown on the form before
    // Save: a number saved as another text, an update frequency the session server does not
    // start with, players outside 1 to 32, a password cut; "" when every field is saved as
    // it stands.
    std::string SaveNotes() const;

    // What Save would write.
    ServerList ListToSave() const;
    ServerSettings SettingsToSave() const;

    const ServerConfigPaths& Paths() const { return paths_; }
    const std::vector<std::string>& Aircraft() const { return aircraft_; }
    int SelectionIndex() const { return selectionIndex_; }
    int ShownSelection() const { return shownSelection_; }

    // The edit fields' texts, as typed.
    std::string scenery;
    std::string updateFrequency;
    std::string players;
    std::string flyerPassword;
    std::string spectatorPassword;

private:
    void ShowSelection(int line);

    ServerConfigPaths paths_;
    std::vector<std::string> aircraft_;
    int selectionIndex_ = 0;
    int shownSelection_ = -1;
};
