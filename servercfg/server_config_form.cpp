/*
 * Holds the dialog's state and moves it between the fields and the two files. Load fills the
 * fields, the list operations change the aircraft names and the two selections, and Save writes
 * what ListToSave and SettingsToSave derive. SaveNotes uses the same derived settings, so its
 * numbers match what Save writes. The notes only inform: an out-of-range number is still saved.
 */
#include "servercfg/server_config_form.h"

#include "expr/locator.h"
#include "platform/system/text.h"

#include <cstdint>
#include <utility>

namespace {

// An edit field shows its text up to the first NUL byte.
std::string FieldText(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

int32_t FieldNumber(const std::string& text) { return ParseInt(std::string_view(text).substr(0, kNumberFieldLimit)); }

}  // namespace

SaveMessage MessageFor(SaveOutcome outcome) {
    switch (outcome) {
        case SaveOutcome::ListNotWritten:
            return {"Configuration File Cannot be Accessed.", "Server Configuration"};
        case SaveOutcome::SettingsNotWritten:
            return {"Settings File Cannot be Accessed.", "Server Configuration"};
        case SaveOutcome::Saved:
            break;
    }
    return {};
}

ServerConfigForm::ServerConfigForm(ServerConfigPaths paths) : paths_(std::move(paths)) {}

void ServerConfigForm::Load() {
    ServerList list;
    // The result can be ignored, because a failed read leaves the list empty.
    ReadServerList(paths_.listPath, list);
    scenery = FieldText(list.scenery);
    aircraft_ = std::move(list.aircraft);
    selectionIndex_ = 0;
    shownSelection_ = -1;
    // Runs after the names are in place, since it checks the line against their count. With an
    // empty list the index stays 0 and no line is shown.
    ShowSelection(selectionIndex_);

    ServerSettings settings = ReadServerSettings(paths_.settingsPath);
    updateFrequency = std::to_string(settings.updateFrequency);
    players = std::to_string(settings.numberPlayers);
    flyerPassword = FieldText(settings.playerPassword);
    spectatorPassword = FieldText(settings.spectatorPassword);
}

std::string ServerConfigForm::RelativeName(const std::string& chosenPath) const {
    return MakeDataPathRelative(chosenPath, paths_.programFolder);
}

void ServerConfigForm::TakeScenery(const std::string& chosenPath) { scenery = RelativeName(chosenPath); }

bool ServerConfigForm::AddAircraft(const std::string& chosenPath) {
    // ParseServerList stops at the same limit, so a longer list would not read back whole.
    if (aircraft_.size() >= kServerAircraftLimit) return false;
    aircraft_.push_back(RelativeName(chosenPath));
    return true;
}

void ServerConfigForm::ShowSelection(int line) {
    shownSelection_ = line >= 0 && static_cast<size_t>(line) < aircraft_.size() ? line : -1;
}

void ServerConfigForm::ClickLine(int line) {
    // The shown line is set first, because NotifyList copies it into the index.
    ShowSelection(line);
    NotifyList();
}

void ServerConfigForm::NotifyList() { selectionIndex_ = shownSelection_; }

void ServerConfigForm::DeleteSelected() {
    if (selectionIndex_ < 0 || static_cast<size_t>(selectionIndex_) >= aircraft_.size()) return;
    aircraft_.erase(aircraft_.begin() + selectionIndex_);
    // The same index now names the following line. With three lines, deleting index 1 shows the
    // former third; deleting index 2 shows none and keeps the index at 2, so another Delete does
    // nothing until a click or an added line changes that.
    ShowSelection(selectionIndex_);
}

// Aircraft names go uncut here; WriteServerList shortens them when it formats the lines.
ServerList ServerConfigForm::ListToSave() const { return ServerList {scenery.substr(0, kServerLineLimit), aircraft_}; }

ServerSettings ServerConfigForm::SettingsToSave() const {
    ServerSettings settings;
    settings.updateFrequency = FieldNumber(updateFrequency);
    settings.numberPlayers = FieldNumber(players);
    settings.playerPassword = flyerPassword.substr(0, kServerPasswordLimit);
    settings.spectatorPassword = spectatorPassword.substr(0, kServerPasswordLimit);
    return settings;
}

std::string ServerConfigForm::SaveNotes() const {
    std::string notes;
    const ServerSettings saved = SettingsToSave();
    auto number = [&notes](const char* name, const std::string& text, int32_t value) {
        // Blanks around a number cause no note, but "+150" does, as it is saved as 150.
        if (std::string(TrimBlanks(text)) != std::to_string(value))
            notes += std::string(notes.empty() ? "" : "\n") + name + " is saved as " + std::to_string(value) + ".";
    };
    number("Update Frequency", updateFrequency, saved.updateFrequency);
    if (saved.updateFrequency < kServedUpdateFrequencyMin || saved.updateFrequency > kServedUpdateFrequencyMax)
        notes += std::string(notes.empty() ? "" : "\n") + "The session server does not start with an Update " +
                 "Frequency of " + std::to_string(saved.updateFrequency) + ": it takes " +
                 std::to_string(kServedUpdateFrequencyMin) + " to " + std::to_string(kServedUpdateFrequencyMax) +
                 " milliseconds.";
    number("Players", players, saved.numberPlayers);
    // Checked on the number to be saved, so "abc" brings two notes: saved as 0, and outside 1 to
    // 32.
    if (saved.numberPlayers < 1 || saved.numberPlayers > kMostPlayers)
        notes += std::string(notes.empty() ? "" : "\n") + "A session has 1 to " + std::to_string(kMostPlayers) +
                 " players.";
    const std::string limit = std::to_string(kServerPasswordLimit);
    auto password = [&](const char* name, const std::string& text) {
        if (text.size() > kServerPasswordLimit)
            notes += std::string(notes.empty() ? "" : "\n") + "Only the first " + limit + " characters of the " + name +
                     " password are saved.";
    };
    password("flyer", flyerPassword);
    password("spectator", spectatorPassword);
    return notes;
}

SaveOutcome ServerConfigForm::Save() const {
    if (!WriteServerList(paths_.listPath, ListToSave())) return SaveOutcome::ListNotWritten;
    // A failure here does not undo the list; the form is unchanged, so the next Save writes both
    // again.
    if (!WriteServerSettings(paths_.settingsPath, SettingsToSave())) return SaveOutcome::SettingsNotWritten;
    return SaveOutcome::Saved;
}
