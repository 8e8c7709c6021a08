#pragma once
// The twelve standard control channels that model files read: "_Throttle", "_Aileron",
// "_Elevator", "_Rudder", "_Retract" and "_Aux1" to "_Aux7", with the default channel
// numbers 1 to 12 (used when the interface configuration names no "ID").

#include "input/input_var.h"

#include <memory>
#include <string>

constexpr int32_t kStandardChannelCount = 12;

// In the order above; the symbol table keeps them alive.
extern std::shared_ptr<ObjCalcInputVar> ControlChannels[kStandardChannelCount];
extern int32_t ControlChannelCount;

// The menu list of interface configurations, as far as the control channels use it. The
// application's list implements it.
class InterfaceConfigList {
public:
    virtual ~InterfaceConfigList() = default;
    // Path of the list's current entry; empty when there is none.
    virtual std::string CurrentPath() const = 0;
    // Makes the file the list's current entry.
    virtual void UsePath(const std::string& path) = 0;
};

// Start-up of the standard channels, once, right after the symbol table's system objects:
// InterfaceConfigPath = the list's current path, or, when that is empty (or there is no
// list), the program folder's "default.int"; the list is told to use that path. Then each
// channel is made (reading its section of that file) and registered in SystemCalcTable,
// and the table's system count is set to cover them (74 entries).
void RegisterControlChannels(InterfaceConfigList* list = nullptr);

// For every standard channel that exists: Reload (after another interface configuration
// was chosen), ResetToDefault (a flown model loaded or selected, a scene reset), Save
// (the Configure Inputs window's "OK").
void ReloadControlChannels();
void ResetControlChannelsToDefault();
void SaveControlChannels();
