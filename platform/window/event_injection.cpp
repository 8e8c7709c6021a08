/*
 * Builds SDL events by hand and pushes them into SDL's queue, where the event loop finds them
 * among the real ones. Each event starts zeroed and, apart from the quit request, carries the
 * window's SDL id. Keys given as virtual-key codes are first turned into SDL keycodes by searching
 * VirtualKeyFromSdl backwards. Only events are made: the window itself is not moved, resized or
 * focused.
 */
#include "platform/window/event_injection.h"

#include "platform/window/key_map.h"
#include "platform/window/window.h"

#include <SDL.h>

int32_t SdlKeycodeFromVirtualKey(int virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return SDLK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return SDLK_0 + (virtualKey - '0');
    if (virtualKey >= vk::F(1) && virtualKey <= vk::F(12)) return SDLK_F1 + (virtualKey - vk::F(1));
    if (virtualKey >= vk::F(13) && virtualKey <= vk::F(24)) return SDLK_F13 + (virtualKey - vk::F(13));
    // Every other key: search the scancodes for one that maps to the code.
    for (int scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode) {
        // With scancode 0 only the keycode can match. The lowest scancode wins where keys share a
        // code, so Shift, Control and Menu give their left-hand keys.
        SDL_Keycode key = SDL_SCANCODE_TO_KEYCODE(scancode);
        if (VirtualKeyFromSdl(key, 0) == virtualKey) return key;
    }
    // These keycodes are characters, not built from scancodes, so the loop above cannot produce
    // them: 0xBA finds SDLK_SEMICOLON only here.
    static constexpr SDL_Keycode kCharacterKeys[] = {
        SDLK_RETURN, SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_TAB, SDLK_SPACE, SDLK_SEMICOLON, SDLK_EQUALS, SDLK_COMMA,
        SDLK_MINUS, SDLK_PERIOD, SDLK_SLASH, SDLK_BACKQUOTE, SDLK_LEFTBRACKET, SDLK_BACKSLASH, SDLK_RIGHTBRACKET,
        SDLK_QUOTE, SDLK_DELETE,
    };
    for (SDL_Keycode key : kCharacterKeys)
        if (VirtualKeyFromSdl(key, 0) == virtualKey) return key;
    return 0;
}

void InjectPlatformKey(const Window& window, int32_t keycode, int scancode, bool down, uint16_t platformModifiers,
                       bool repeat) {
    SDL_Event event {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window.Id();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = keycode;
    // Without a scancode, SDL looks up the one that the current layout has for the keycode.
    event.key.keysym.scancode = scancode > 0 ? static_cast<SDL_Scancode>(scancode) : SDL_GetScancodeFromKey(keycode);
    event.key.keysym.mod = platformModifiers;
    // SDL copies the event into its queue, so the local variable may go out of scope.
    SDL_PushEvent(&event);
}

// The modifiers only fill the event's modifier state: 'S' with ModifierControl gives one event for
// S carrying KMOD_LCTRL, and none for the Control key. Code that watches Control itself needs its
// own InjectKey call.
void InjectKey(const Window& window, int virtualKey, bool down, uint32_t modifiers, bool repeat) {
    Uint16 mod = KMOD_NONE;
    if (modifiers & ModifierShift) mod |= KMOD_LSHIFT;
    if (modifiers & ModifierControl) mod |= KMOD_LCTRL;
    if (modifiers & ModifierAlt) mod |= KMOD_LALT;
    InjectPlatformKey(window, SdlKeycodeFromVirtualKey(virtualKey), 0, down, mod, repeat);
}

void InjectText(const Window& window, const char* utf8) {
    SDL_Event event {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window.Id();
    // The event holds a small fixed array, and text that does not fit with its terminator is cut,
    // so long text has to go in several calls.
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    SDL_PushEvent(&event);
}

void InjectMouseMove(const Window& window, int x, int y) {
    SDL_Event event {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window.Id();
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void InjectMouseButton(const Window& window, int x, int y, int button, bool down) {
    SDL_Event event {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window.Id();
    event.button.button = static_cast<Uint8>(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Each press counts as a single click; two quick calls are not marked as a double click.
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void InjectWindowEvent(const Window& window, const WindowEvent& windowEvent) {
    SDL_Event event {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window.Id();
    switch (windowEvent.kind) {
        case WindowEvent::Kind::Minimized: event.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
        case WindowEvent::Kind::Maximized: event.window.event = SDL_WINDOWEVENT_MAXIMIZED; break;
        case WindowEvent::Kind::Restored: event.window.event = SDL_WINDOWEVENT_RESTORED; break;
        case WindowEvent::Kind::Resized:
            // SDL sends this event for every change of size, whoever caused it, while
            // SDL_WINDOWEVENT_RESIZED leaves out changes made by the program.
            event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
            event.window.data1 = windowEvent.width;
            event.window.data2 = windowEvent.height;
            break;
        case WindowEvent::Kind::Moved:
            event.window.event = SDL_WINDOWEVENT_MOVED;
            event.window.data1 = windowEvent.x;
            event.window.data2 = windowEvent.y;
            break;
        case WindowEvent::Kind::Activated:
            event.window.event = windowEvent.active ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
            break;
        case WindowEvent::Kind::Exposed: event.window.event = SDL_WINDOWEVENT_EXPOSED; break;
        case WindowEvent::Kind::CloseRequested: event.window.event = SDL_WINDOWEVENT_CLOSE; break;
        // Other kinds have no SDL window event here, and leaving now keeps a half-filled event out
        // of the queue.
        default: return;
    }
    SDL_PushEvent(&event);
}

void InjectQuit() {
    SDL_Event event {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}
