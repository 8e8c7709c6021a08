#pragma once
// The framework's seam to the drawing device. The framework owns the window, the GL
// context and the buffer swap; the device is made by the factory on the current context
// once the window exists, told the back buffer's size, and released before the context
// goes (a change of multisample count makes a new context, and so a new device).

#include <functional>

class Device;  // the drawing device (platform/render)

// The back buffer is the scene's area: the window's drawable below the menu bar. The rows
// above it (top) belong to the menu bar; the device draws into the bottom `height` rows.
struct BackBufferInfo {
    int width = 0;
    int height = 0;
    int top = 0;           // rows of the drawable above the scene's area (the menu bar)
    int samples = 0;       // multisample count, 0 for none
    bool windowed = true;
};

struct DrawingDeviceFactory {
    // Makes the device on the current GL context; nullptr when it cannot.
    std::function<Device*(const BackBufferInfo&)> create;
    // Tells the device the back buffer's new size or presentation; false on failure.
    std::function<bool(Device*, const BackBufferInfo&)> reset;
    // Releases the device; returns the references still held elsewhere (0 when it is gone).
    std::function<int(Device*)> release;
};
