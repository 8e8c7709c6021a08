#include "scene/screen_text.h"

#include "expr/globals.h"
#include "model/globals.h"
#include "scene/globals.h"
#include "scene/scene_hooks.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// Whole seconds toward zero, saturating at the 32-bit limits (NaN gives 0).
int32_t WholeSeconds(double seconds) {
    if (std::isnan(seconds)) return 0;
    if (seconds >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (seconds <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(seconds);
}

}  // namespace

std::string CutScreenText(std::string text) {
    if (text.size() > kScreenTextLimit) text.resize(kScreenTextLimit);
    return text;
}

std::string StatusLineText() {
    // What the pilot must know of the own flight (a crash, a running recording) is shown
    // whatever the connection does; otherwise the connection's progress until joined.
    const bool ownNews = StatusText != kNormalStatus || RecordingState == 1;
    if (!ownNews) {
        const char* connecting = nullptr;
        switch (ConnectionStatus) {
            case 0: connecting = "Connecting to Skyfair Server..."; break;
            case 1: connecting = "Failed to Connect - Retrying every 3 Minutes..."; break;
            case 2: connecting = "Connected - Initializing..."; break;
            default: break;
        }
        // While the search goes on after a refusal, the pilot keeps seeing why, and while he
        // waits for a try that comes sooner than the round, when it comes.
        if (connecting) {
            if (ConnectionRefusal.empty()) return CutScreenText(connecting);
            std::string text = std::string(connecting) + " - Refused: " + ConnectionRefusal;
            if (ConnectionStatus == 1 && ConnectionRetrySeconds > 0)
                text += " - Retrying in " + std::to_string(ConnectionRetrySeconds) + " Seconds";
            return CutScreenText(std::move(text));
        }
    }
    std::string text = FollowParticipant && PlayerViews ? PlayerViews->StatusText() : StatusText;
    if (RecordingState == 1) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, " - Recording Mode (%i secs)", static_cast<int>(WholeSeconds(RecordingClock)));
        text += suffix;
    }
    return CutScreenText(std::move(text));
}
