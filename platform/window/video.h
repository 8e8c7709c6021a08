#pragma once
// The SDL video subsystem, started on first use and stopped with the last user. Every
// SDL video call belongs on the main thread.

#include <string>

class VideoSystem {
public:
    // Starts the video subsystem (counted); false with the reason when it cannot start.
    static bool Acquire(std::string& error);
    static void Release();
    // The driver's name ("x11", "wayland", "offscreen", ...), "" while not started.
    static std::string DriverName();
    // True for drivers without a user: no keyboard, no mouse focus, nobody to answer.
    static bool IsHeadless();
};
