#pragma once
// "Join Skyfair": player name, password, and whether the server is looked for on the local
// network or at an address. Shown while the main window is made; the last choices come
// from [Multiplayer] of VL.INI. Join takes at most 8 characters of the name and of the
// password and 15 of the address into the Joining... state and writes the four keys back;
// Cancel sets JoinCancelled and the program ends before any 3D set-up.
//
// Scripted answers: result ok (Join) or cancel, with the fields "name", "password",
// "lan" (0 or 1) and "address"; a field not given keeps the value read from VL.INI.

#include "platform/ui/dialog.h"

#include <string>

class UiShell;

constexpr size_t kPlayerNameLimit = 8;
constexpr size_t kPlayerPasswordLimit = 8;
constexpr size_t kServerAddressLimit = 15;

class JoinDialog final : public Dialog {
public:
    // Reads the four keys into the Joining... state and the fields.
    JoinDialog();

    std::string Title() const override { return "Join Skyfair"; }
    int Draw() override;
    int Answer(const ScriptedAnswer& answer) override;

    // The fields as shown.
    std::string name, password, address;
    bool lanGame = false;

    // Join: takes the fields, writes them to VL.INI; returns DialogOk.
    int Join();
    // Cancel: sets JoinCancelled; returns DialogCancel.
    int Cancel();
};

// Runs the dialog; false when it was cancelled (JoinCancelled is then set).
bool ShowJoinDialog(UiShell& ui);
