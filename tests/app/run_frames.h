#pragma once
// Runs frames of an application object as its main loop does: messages, the clock's
// step, then the frame while the application is active and ready.

#include "app/volantis.h"

inline void RunFrames(Volantis& app, int count) {
    for (int i = 0; i < count && app.PumpMessages(false); ++i) {
        app.Clock().Advance();
        if (app.Active && app.Ready) app.DoFrame();
    }
}
