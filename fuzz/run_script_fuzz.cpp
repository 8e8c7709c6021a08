// Scripts of scripted runs: the timed actions of any text are sorted (relative ones after
// the line before them), in range, and name real keys and commands.

#include "app/run_script.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<TimedAction> actions;
    std::string error;
    if (!ParseTimedActions(text, actions, error)) {
        if (error.empty() || !actions.empty()) std::abort();
        return 0;
    }
    // Absolute frames in order (a relative action follows the line before it and counts from
    // it; those before the first absolute one count from frame 0).
    long previous = 0;
    for (const TimedAction& action : actions) {
        if (action.frame < 0 || action.frame > 1000000000L) std::abort();
        if (!action.relative) {
            if (action.frame < previous) std::abort();
            previous = action.frame;
        }
        if (action.kind == TimedAction::Kind::Command) {
            if (action.value < 1 || action.value > 65535) std::abort();
        } else if (action.kind == TimedAction::Kind::Screenshot) {
            if (action.value != 0) std::abort();
        } else if (action.value < 1 || action.value > 255) {
            std::abort();
        }
    }
    int key = ParseVirtualKey(text.substr(0, 8));
    if (key < 0 || key > 255) std::abort();
    return 0;
}
