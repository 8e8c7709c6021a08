#pragma once
// The twelve standard control channels that model files read: "_Throttle", "_Aileron",
// "_Elevator", "_Rudder", "_Retract" and "_Aux1" to "_Aux7", on transmitter channels 1 to 12
// until an interface configuration says otherwise.

#include "input/input_var.h"

#include <memory>

constexpr int32_t kStandardChannelCount = 12;

// In the order above; the symbol table keeps them alive.
extern std::shared_ptr<ObjCalcInputVar> ControlChannels[kStandardChannelCount];
extern int32_t ControlChannelCount;

// Makes the twelve channels and registers them in SystemCalcTable after its system objects,
// then makes the table's system count cover them (74 entries). Called once at start, right
// after SysObjectCalcTable::RegisterSystemObjects.
void RegisterControlChannels();
