/*
 * Creates the standard channels from the chosen interface configuration, then lets reload, reset
 * and save run over the same shared table. Registration comes first: until it has set the count,
 * those three calls find no channels and do nothing.
 */
#include "input/control_channels.h"

#include "expr/globals.h"
#include "expr/symbol_table.h"
#include "input/interface_config.h"
#include "platform/system/ini.h"

std::shared_ptr<ObjCalcInputVar> ControlChannels[kStandardChannelCount];
int32_t ControlChannelCount = 0;

namespace {

constexpr const char* kStandardChannelNames[kStandardChannelCount] = {
    "_Throttle", "_Aileron", "_Elevator", "_Rudder", "_Retract", "_Aux1",
    "_Aux2",     "_Aux3",    "_Aux4",     "_Aux5",   "_Aux6",    "_Aux7",
};

template <typename Action>
void ForEachControlChannel(Action action) {
    for (int32_t i = 0; i < ControlChannelCount && i < kStandardChannelCount; ++i)
        if (ControlChannels[i]) action(*ControlChannels[i]);
}

}  // namespace

void RegisterControlChannels(InterfaceConfigList* list) {
    const ProfileReadBatch batch;  // the interface configuration is checked on disk once
    // The path is settled before the loop because each channel reads its section of that file
    // while being constructed.
    InterfaceConfigPath = list ? list->CurrentPath() : std::string();
    if (InterfaceConfigPath.empty()) InterfaceConfigPath = ProgramFolder + "/" + std::string(kDefaultInterfaceConfigName);
    if (list) list->UsePath(InterfaceConfigPath);

    // Restarting at zero makes a repeated call refill the slots from the first instead of writing
    // past the table's end.
    ControlChannelCount = 0;
    for (int32_t i = 0; i < kStandardChannelCount; ++i) {
        // Default numbers are one-based: "_Rudder" at index 3 gets channel 4.
        auto channel = std::make_shared<ObjCalcInputVar>(kStandardChannelNames[i], i + 1);
        SystemCalcTable.Register(channel);
        ControlChannels[ControlChannelCount++] = std::move(channel);
    }
    // Taken after the loop, so the system count includes the channels just registered.
    SystemCalcTable.SetSystemCount(SystemCalcTable.Count());
}

void ReloadControlChannels() {
    const ProfileReadBatch batch;
    ForEachControlChannel([](ObjCalcInputVar& channel) { channel.Reload(); });
}

void ResetControlChannelsToDefault() {
    ForEachControlChannel([](ObjCalcInputVar& channel) { channel.ResetToDefault(); });
}

void SaveControlChannels() {
    ForEachControlChannel([](const ObjCalcInputVar& channel) { channel.Save(); });
}
