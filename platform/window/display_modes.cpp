/*
 * Asks SDL for each display's name, desktop mode and mode list and copies them into plain structs.
 * A desktop query that fails leaves the zero defaults, and a listed mode that fails is left out.
 */
#include "platform/window/display_modes.h"

#include <SDL.h>

namespace {

DisplayMode FromSdl(const SDL_DisplayMode& mode) {
    DisplayMode result;
    result.width = mode.w;
    result.height = mode.h;
    // Whole bytes of storage, not colour bits: 24 colour bits kept in 4 bytes give 32.
    result.bitsPerPixel = SDL_BYTESPERPIXEL(mode.format) * 8;
    result.alpha = SDL_ISPIXELFORMAT_ALPHA(mode.format);
    result.refreshRate = mode.refresh_rate;
    result.pixelFormat = mode.format;
    return result;
}

}  // namespace

std::vector<DisplayInfo> EnumerateDisplays() {
    std::vector<DisplayInfo> displays;
    // SDL gives a negative count on failure, which skips the loop and returns an empty list.
    int count = SDL_GetNumVideoDisplays();
    for (int index = 0; index < count; ++index) {
        DisplayInfo info;
        const char* name = SDL_GetDisplayName(index);
        info.name = name ? name : "Display " + std::to_string(index + 1);
        SDL_DisplayMode mode {};
        if (SDL_GetDesktopDisplayMode(index, &mode) == 0) info.desktop = FromSdl(mode);
        int modeCount = SDL_GetNumDisplayModes(index);
        for (int m = 0; m < modeCount; ++m)
            if (SDL_GetDisplayMode(index, m, &mode) == 0) info.modes.push_back(FromSdl(mode));
        displays.push_back(std::move(info));
    }
    return displays;
}
