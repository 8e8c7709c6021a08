/*
 * Finds the command of a key by linear search; the modifier bits must be equal, not merely
 * included.
 */
#include "platform/ui/accelerators.h"

std::optional<int> AcceleratorTable::Find(int virtualKey, uint32_t modifiers) const {
    for (const Accelerator& entry : entries_)
        if (entry.virtualKey == virtualKey && entry.modifiers == modifiers) return entry.command;
    return std::nullopt;
}
