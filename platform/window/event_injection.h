#pragma once
// Synthetic input put into the platform's event queue as if a person used the window:
// for scripted runs and tests (the headless video driver has no keyboard or mouse).

#include "platform/window/window_event.h"

#include <cstdint>

class Window;

// The platform's key code for a virtual-key code (the US layout), 0 when there is none.
int32_t SdlKeycodeFromVirtualKey(int virtualKey);

// A key by virtual-key code, with modifier keys (KeyModifier bits) held.
void InjectKey(const Window& window, int virtualKey, bool down, uint32_t modifiers = ModifierNone, bool repeat = false);
// A key by the platform's own codes (keycode, scancode, modifier state).
void InjectPlatformKey(const Window& window, int32_t keycode, int scancode, bool down, uint16_t platformModifiers,
                       bool repeat = false);
// Typed text (UTF-8), as the platform delivers it to a text field.
void InjectText(const Window& window, const char* utf8);
// Mouse: button 1 left, 2 middle, 3 right; positions in window coordinates.
void InjectMouseMove(const Window& window, int x, int y);
void InjectMouseButton(const Window& window, int x, int y, int button, bool down);
// A window event of the kinds the platform sends (Minimized, Maximized, Restored, Resized
// with width and height, Moved with x and y, Activated, Exposed, CloseRequested).
void InjectWindowEvent(const Window& window, const WindowEvent& event);
// The request to end the program (what a SIGTERM gives).
void InjectQuit();
