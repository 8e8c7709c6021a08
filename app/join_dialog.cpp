/*
 * Lets the player choose a name, a password and where to look for the server. The constructor
 * loads the saved choices into the Joining globals and copies them into editable fields; Draw
 * changes those fields frame by frame, Answer fills them from a script, and both finish through
 * Join or Cancel. Only Join carries the fields back to the globals and the settings file, so edits
 * made before a Cancel are dropped.
 */
#include "app/join_dialog.h"

#include "app/globals.h"
#include "app/settings.h"
#include "expr/globals.h"
#include "platform/network/net_address.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "platform/ui/ui_shell.h"
#include "platform/ui/ui_text.h"

#include <imgui.h>

namespace {

// The fields take longer text than is kept; Join cuts it.
constexpr size_t kFieldLimit = 64;

// substr clamps the length, so shorter or empty text comes back whole: with a limit of 8,
// "Navigator" becomes "Navigato" and "Al" stays "Al".
std::string Cut(const std::string& text, size_t limit) { return text.substr(0, limit); }

// The connection looks up no host names: a server address that is not four numbers is
// never searched, and the pilot flies alone. (An empty address searches the local network.)
void TellWhenAddressIsNotNumeric(bool lanGame, const std::string& address) {
    // Only the success of the parse matters here; the parsed address itself is dropped.
    NetAddress parsed;
    if (lanGame || address.empty() || ParseIpv4(address, parsed)) return;
    ShowMessageBox("\"" + address +
                       "\" is not a numeric IPv4 address. Volantis looks up no host names, so no server "
                       "is searched for and you fly alone.\nAt the next start type the server "
                       "computer's address as four numbers (such as 192.168.1.20), or tick \"LAN or "
                       "Local Skyfair\".",
                   "Join Skyfair");
}

// The false turns key repeat off, so a key held down counts once, in the frame it goes down.
bool KeyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

}  // namespace

JoinDialog::JoinDialog() {
    JoiningPlayerName = ReadProfileString(SettingsFilePath, "Multiplayer", "PlayerName", "");
    JoiningPlayerPassword = ReadProfileString(SettingsFilePath, "Multiplayer", "PlayerPassword", "");
    JoiningLanGame = ReadProfileInt(SettingsFilePath, "Multiplayer", "LANGame", 0) != 0 ? 1 : 0;
    // The default applies when the key is absent. Loaded text is not cut here: the length limits
    // take effect only in Join.
    JoiningServerAddress = ReadProfileString(SettingsFilePath, "Multiplayer", "IPAddress", "0.0.0.0");
    name = JoiningPlayerName;
    password = JoiningPlayerPassword;
    lanGame = JoiningLanGame != 0;
    address = JoiningServerAddress;
}

int JoinDialog::Join() {
    // Each value is cut into its global first and written from there, so the running program and
    // the file hold the same text. The warning comes last and does not keep the dialog open: the
    // choices are already saved and the result is still DialogOk.
    JoiningPlayerName = Cut(name, kPlayerNameLimit);
    WriteProfileString(SettingsFilePath, "Multiplayer", "PlayerName", JoiningPlayerName, kSettingsFileMode);
    JoiningPlayerPassword = Cut(password, kPlayerPasswordLimit);
    WriteProfileString(SettingsFilePath, "Multiplayer", "PlayerPassword", JoiningPlayerPassword, kSettingsFileMode);
    JoiningServerAddress = Cut(address, kServerAddressLimit);
    WriteProfileString(SettingsFilePath, "Multiplayer", "IPAddress", JoiningServerAddress, kSettingsFileMode);
    JoiningLanGame = lanGame ? 1 : 0;
    WriteProfileString(SettingsFilePath, "Multiplayer", "LANGame", std::to_string(JoiningLanGame), kSettingsFileMode);
    TellWhenAddressIsNotNumeric(lanGame, JoiningServerAddress);
    return DialogOk;
}

int JoinDialog::Cancel() {
    JoinCancelled = 1;
    return DialogCancel;
}

int JoinDialog::Draw() {
    const float labelWidth = ImGui::GetFontSize() * 11.5f;
    const float fieldWidth = ImGui::GetFontSize() * 9.0f;
    auto field = [&](const char* label, const char* id, std::string& value, bool secret) {
        ImGui::AlignTextToFramePadding();
        TextProgram(label);
        ImGui::SameLine(labelWidth);
        ImGui::SetNextItemWidth(fieldWidth);
        InputProgramText(id, value, kFieldLimit, secret);
    };
    // Focus goes to the next widget submitted, so this must stay directly before the name field.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    field("Name (max.8 chars)", "##name", name, false);
    field("Password(max.8 chars)", "##password", password, true);
    ImGui::Spacing();
    ImGui::Checkbox("LAN or Local Skyfair", &lanGame);
    ImGui::BeginDisabled(lanGame);
    ImGui::AlignTextToFramePadding();
    TextProgram("IP Address");
    ImGui::SameLine(labelWidth);
    ImGui::SetNextItemWidth(fieldWidth);
    InputProgramText("##address", address, kFieldLimit, false);
    ImGui::EndDisabled();
    ImGui::Spacing();
    const float button = ImGui::GetFontSize() * 6.0f;
    // Returning early skips the rest of the frame, so this has to come after EndDisabled to leave
    // the ImGui calls balanced.
    if (ImGui::Button("Join", ImVec2(button, 0)) || KeyPressed(ImGuiKey_Enter)) return Join();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(button, 0)) || KeyPressed(ImGuiKey_Escape)) return Cancel();
    return DialogOpen;
}

int JoinDialog::Answer(const ScriptedAnswer& answer) {
    if (answer.result != DialogOk) return Cancel();
    name = answer.FieldOr("name", name);
    password = answer.FieldOr("password", password);
    address = answer.FieldOr("address", address);
    // Only "0" and an empty value switch this off; any other text, even "no", switches it on.
    if (const std::string* lan = answer.Field("lan")) lanGame = *lan != "0" && !lan->empty();
    return Join();
}

bool ShowJoinDialog(UiShell& ui) {
    JoinDialog dialog;
    int result = ui.RunModal(dialog);
    // A dialog ended without Join (closed window, nobody to answer) counts as Cancel.
    if (result != DialogOk) {
        JoinCancelled = 1;
        return false;
    }
    return true;
}
