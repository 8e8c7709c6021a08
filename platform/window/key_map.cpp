/*
 * Translates SDL keys to virtual-key codes and keeps the counters of the keyboard state array. A
 * key is looked up by its keycode and, if that gives 0, by its scancode, whose last resort is the
 * keycode lookup again. The code found is the index that ApplyKeyDown and ApplyKeyUp change in the
 * caller's array.
 */
#include "platform/window/key_map.h"

#include <SDL.h>

namespace {

// The first member is a keycode in kNamedKeys but a scancode in kUsPunctuation, so each table must
// be searched with its own kind of value.
struct KeyPair {
    SDL_Keycode key;
    int code;
};

// Several keys may share a code, as the left and right Shift do; the state array then has one
// entry for both, and releasing either clears it.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, vk::Back},   {SDLK_TAB, vk::Tab},           {SDLK_RETURN, vk::Return},
    {SDLK_RETURN2, vk::Return},   {SDLK_KP_ENTER, vk::Return},   {SDLK_ESCAPE, vk::Escape},
    {SDLK_SPACE, vk::Space},      {SDLK_PAUSE, vk::Pause},       {SDLK_CAPSLOCK, vk::Capital},
    {SDLK_PAGEUP, vk::Prior},     {SDLK_PAGEDOWN, vk::Next},     {SDLK_END, vk::End},
    {SDLK_HOME, vk::Home},        {SDLK_LEFT, vk::Left},         {SDLK_UP, vk::Up},
    {SDLK_RIGHT, vk::Right},      {SDLK_DOWN, vk::Down},         {SDLK_PRINTSCREEN, vk::Snapshot},
    {SDLK_INSERT, vk::Insert},    {SDLK_DELETE, vk::Delete},     {SDLK_LSHIFT, vk::Shift},
    {SDLK_RSHIFT, vk::Shift},     {SDLK_LCTRL, vk::Control},     {SDLK_RCTRL, vk::Control},
    {SDLK_LALT, vk::Menu},        {SDLK_RALT, vk::Menu},         {SDLK_LGUI, 0x5B},
    {SDLK_RGUI, 0x5C},            {SDLK_APPLICATION, 0x5D},      {SDLK_NUMLOCKCLEAR, vk::NumLock},
    {SDLK_SCROLLLOCK, vk::ScrollLock},
    {SDLK_KP_MULTIPLY, vk::Multiply}, {SDLK_KP_PLUS, vk::Add},   {SDLK_KP_MINUS, vk::Subtract},
    {SDLK_KP_PERIOD, vk::Decimal},    {SDLK_KP_DIVIDE, vk::Divide},
    // Punctuation of the US layout (the OEM codes).
    {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB}, {SDLK_COMMA, 0xBC}, {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE},    {SDLK_SLASH, 0xBF},  {SDLK_BACKQUOTE, 0xC0}, {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

int FromKeycode(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 0x41 + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return 0x30 + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return vk::F1 + (key - SDLK_F1);
    // SDL's F13 does not follow its F12 directly, so the second dozen needs its own range:
    // SDLK_F14 gives 0x7C + 1 = 0x7D.
    if (key >= SDLK_F13 && key <= SDLK_F24) return vk::F(13) + (key - SDLK_F13);
    // SDL puts keypad 0 after 9 while the virtual-key codes start with 0, hence the offset of one
    // and the separate test below: SDLK_KP_3 gives 0x60 + 1 + 2 = 0x63.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return vk::Numpad0 + 1 + (key - SDLK_KP_1);
    if (key == SDLK_KP_0) return vk::Numpad0;
    for (const KeyPair& pair : kNamedKeys)
        if (pair.key == key) return pair.code;
    return 0;
}

// Keys whose keycode names a character of another layout: by their place on a US keyboard.
constexpr KeyPair kUsPunctuation[] = {
    {SDL_SCANCODE_SEMICOLON, 0xBA}, {SDL_SCANCODE_EQUALS, 0xBB}, {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},     {SDL_SCANCODE_PERIOD, 0xBE}, {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},     {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDL_SCANCODE_APOSTROPHE, 0xDE},
};

int FromScancode(int scancode) {
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 0x41 + (scancode - SDL_SCANCODE_A);
    // The digit row also runs 1 to 9 and then 0 in scancodes: SDL_SCANCODE_4 gives 0x31 + 3 =
    // 0x34.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return 0x31 + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return 0x30;
    for (const KeyPair& pair : kUsPunctuation)
        if (pair.key == scancode) return pair.code;
    // Keys without a character have keycodes made from their scancodes.
    return FromKeycode(SDL_SCANCODE_TO_KEYCODE(scancode));
}

}  // namespace

// On a French layout the key at the US Q position has keycode SDLK_a and gives 0x41. The unshifted
// 1 key there has the keycode of "&", which the keycode lookup does not know, so its place gives
// 0x31.
int VirtualKeyFromSdl(int32_t sdlKeycode, int sdlScancode) {
    int code = FromKeycode(sdlKeycode);
    return code != 0 ? code : FromScancode(sdlScancode);
}

// The array must have 256 entries. Holding a key takes its entry from 0 to 1, then 2, where it
// stays however many repeats follow.
void ApplyKeyDown(int* states, int virtualKey) {
    if (virtualKey <= 0 || virtualKey >= 256) return;
    if (states[virtualKey] < 2) ++states[virtualKey];
}

void ApplyKeyUp(int* states, int virtualKey) {
    if (virtualKey <= 0 || virtualKey >= 256) return;
    if (states[virtualKey] > 0) states[virtualKey] = 0;
}
