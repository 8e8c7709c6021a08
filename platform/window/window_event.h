#pragma once
// What happens to the main window, in the program's own terms: the application's message
// handler receives these in place of the platform's window messages.

#include <cstdint>

// Modifier keys held with a key (any side).
enum KeyModifier : uint32_t {
    ModifierNone = 0,
    ModifierShift = 1,
    ModifierControl = 2,
    ModifierAlt = 4,
};

struct WindowEvent {
    enum class Kind {
        KeyDown,          // virtualKey, repeat, modifiers, systemKey
        KeyUp,            // virtualKey, modifiers, systemKey
        Moved,            // x, y: the client area's top-left corner on the screen
        Resized,          // width, height: the new client size (also after a maximise or restore)
        Minimized,
        Maximized,
        Restored,
        Activated,        // active: keyboard focus gained (true) or lost (false)
        Exposed,          // the window needs drawing
        CloseRequested,   // the user (or a signal) asks the window to close
        Destroyed,        // the window is going away: the last event it sends
    };

    Kind kind = Kind::Exposed;
    int virtualKey = 0;       // Windows virtual-key code, 0 for keys without one
    bool repeat = false;      // a key-down sent by key repeat
    bool systemKey = false;   // Alt held, or F10: a system key, not a plain key
    uint32_t modifiers = ModifierNone;
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool active = false;
};
