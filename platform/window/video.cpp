/*
 * Starts and stops SDL's video and event subsystems and names the driver in use.
 */
#include "platform/window/video.h"

#include <SDL.h>

bool VideoSystem::Acquire(std::string& error) {
    // Clicks that focus the window also reach the user interface.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

// SDL counts the users of a subsystem, so each successful Acquire needs one Release, and a failed
// one needs none.
void VideoSystem::Release() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

std::string VideoSystem::DriverName() {
    const char* name = SDL_GetCurrentVideoDriver();
    // SDL gives null while no driver is running.
    return name ? name : "";
}

bool VideoSystem::IsHeadless() {
    std::string name = DriverName();
    return name == "offscreen" || name == "dummy";
}
