#pragma once
// The displays of the machine and the full-screen modes each offers.

#include <string>
#include <vector>

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;   // storage per pixel: 32 for the 8-bit-per-channel formats
    bool alpha = false;     // the format has an alpha channel
    int refreshRate = 0;    // Hz, 0 when unknown
    unsigned pixelFormat = 0;  // the platform's format value, kept to set the mode again
};

struct DisplayInfo {
    std::string name;
    DisplayMode desktop;             // the mode the desktop is in
    std::vector<DisplayMode> modes;  // as the display lists them
};

// Needs the video system (VideoSystem::Acquire). Empty when it is not running.
std::vector<DisplayInfo> EnumerateDisplays();
