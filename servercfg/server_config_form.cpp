#include "servercfg/server_config_form.h"

#include "expr/locator.h"
#include "platform/system/text.h"

#include <cstdint>
#include <utility>

namespace {

// An edit field shows its text up to the first NUL byte.
std::string FieldText(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

int32_t FieldNumber(const std::string& text) { return ParseInt(std::string_view(text).substr(0, kNumberFieldLimit)); }

// A whole number between low and high, with nothing but blanks around it.
bool WholeNumberIn(const std::string& text, int64_t low, int64_t high) {
    const std::string_view digits = TrimBlanks(text);
    if (digits.empty() || digits.size() > 12) return false;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

}  // namespace

SaveMessage MessageFor(SaveOutcome outcome) {
    switch (outcome) {
        case SaveOutcome::ListNotWritten:
            return {"Configuration File Cannot be Accessed.", "Server Configuration"};
        case SaveOutcome::SettingsNotWritten:
            return {"Settings File Cannot be Accessed.", "Server Configuration"};
        case SaveOutcome::FieldsRefused:
            return {"Some fields cannot be saved.", "Server Configuration"};
        case SaveOutcome::Saved:
            break;
    }
    return {};
}

ServerConfigForm::ServerConfigForm(ServerConfigPaths paths) : paths_(std::move(paths)) {}

void ServerConfigForm::Load() {
    ServerList list;
    ReadServerList(paths_.listPath, list);
    scenery = FieldText(list.scenery);
    aircraft_ = std::move(list.aircraft);
    selectionIndex_ = 0;
    shownSelection_ = -1;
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
    if (aircraft_.size() >= kServerAircraftLimit) return false;
    aircraft_.push_back(RelativeName(chosenPath));
    return true;
}

void ServerConfigForm::ShowSelection(int line) {
    shownSelection_ = line >= 0 && static_cast<size_t>(line) < aircraft_.size() ? line : -1;
}

void ServerConfigForm::ClickLine(int line) {
    ShowSelection(line);
    NotifyList();
}

void ServerConfigForm::NotifyList() { selectionIndex_ = shownSelection_; }

void ServerConfigForm::DeleteSelected() {
    if (selectionIndex_ < 0 || static_cast<size_t>(selectionIndex_) >= aircraft_.size()) return;
    aircraft_.erase(aircraft_.begin() + selectionIndex_);
    ShowSelection(selectionIndex_);
}

ServerList ServerConfigForm::ListToSave() const { return ServerList {scenery.substr(0, kServerLineLimit), aircraft_}; }

ServerSettings ServerConfigForm::SettingsToSave() const {
    ServerSettings settings;
    settings.updateFrequency = FieldNumber(updateFrequency);
    settings.numberPlayers = FieldNumber(players);
    settings.playerPassword = flyerPassword.substr(0, kServerPasswordLimit);
    settings.spectatorPassword = spectatorPassword.substr(0, kServerPasswordLimit);
    return settings;
}

std::string ServerConfigForm::RefusedFields() const {
    std::string problems;
    if (!WholeNumberIn(updateFrequency, 1, INT32_MAX))
        problems += "\n- Update Frequency: \"" + updateFrequency + "\" is not a whole number of milliseconds from 1 up";
    if (!WholeNumberIn(players, 1, kMostPlayers))
        problems += "\n- Players: \"" + players + "\" is not a whole number from 1 to " + std::to_string(kMostPlayers);
    const std::string limit = std::to_string(kServerPasswordLimit);
    if (flyerPassword.size() > kServerPasswordLimit)
        problems += "\n- The flyer password is longer than " + limit + " characters";
    if (spectatorPassword.size() > kServerPasswordLimit)
        problems += "\n- The spectator password is longer than " + limit + " characters";
    if (problems.empty()) return {};
    return "Nothing was saved:" + problems;
}

SaveOutcome ServerConfigForm::Save() const {
    if (!RefusedFields().empty()) return SaveOutcome::FieldsRefused;
    if (!WriteServerList(paths_.listPath, ListToSave())) return SaveOutcome::ListNotWritten;
    if (!WriteServerSettings(paths_.settingsPath, SettingsToSave())) return SaveOutcome::SettingsNotWritten;
    return SaveOutcome::Saved;
}
