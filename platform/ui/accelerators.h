#pragma once
// Keyboard accelerators: a key with exactly a set of modifiers gives a command. The first
// entry of a key and modifier set wins; later entries for it are shadowed.

#include <cstdint>
#include <optional>
#include <vector>

struct Accelerator {
    int virtualKey = 0;
    uint32_t modifiers = 0;  // KeyModifier bits (window_event.h)
    int command = 0;
};

class AcceleratorTable {
public:
    AcceleratorTable() = default;
    explicit AcceleratorTable(std::vector<Accelerator> entries) : entries_(std::move(entries)) {}

    std::optional<int> Find(int virtualKey, uint32_t modifiers) const;
    const std::vector<Accelerator>& Entries() const { return entries_; }

private:
    std::vector<Accelerator> entries_;
};
