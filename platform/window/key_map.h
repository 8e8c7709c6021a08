#pragma once
// Keyboard keys as Windows virtual-key codes, the codes of the keyboard state array that
// the keyboard channels and the camera keys read (letters 0x41-0x5A, digits 0x30-0x39,
// F1 0x70 ... F24 0x87, arrows 0x25-0x28, ...).

#include <cstdint>

// Virtual-key codes used by name elsewhere.
namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12;
constexpr int Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20;
constexpr int Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24;
constexpr int Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr int Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E;
constexpr int Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F;
constexpr int F1 = 0x70;
constexpr int NumLock = 0x90, ScrollLock = 0x91;
constexpr int F(int n) { return F1 + n - 1; }  // F1 ... F24
}  // namespace vk

// The virtual-key code of an SDL key (its keycode first, so letters follow the keyboard
// layout, then its scancode for keys the layout names otherwise); 0 when it has none.
int VirtualKeyFromSdl(int32_t sdlKeycode, int sdlScancode);

// Keyboard state array updates of the main window: a key-down raises the entry by one up
// to 2 (first press 1, first repeat 2), a key-up sets it to 0. Codes outside 1..255 are
// ignored.
void ApplyKeyDown(int* states, int virtualKey);
void ApplyKeyUp(int* states, int virtualKey);
