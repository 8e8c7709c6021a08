/*
 * Checks the translation of SDL keys into Windows virtual-key codes and the table of key states
 * indexed by such codes. The translation looks at the key code first and uses the scan code when
 * the key code says nothing; 0 means no match. The state functions count presses up to 2 and go
 * back to 0 on release.
 */
#include "platform/window/key_map.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(KeyMap, SdlKeysGiveWindowsVirtualKeyCodes) {
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(VirtualKeyFromSdl(SDLK_a + i, SDL_SCANCODE_A + i), 0x41 + i);
        // Letters from another layout fall back to their place on the keyboard.
        EXPECT_EQ(VirtualKeyFromSdl(0x430 + i, SDL_SCANCODE_A + i), 0x41 + i);
    }
    // Scan code 0 is SDL's unknown key, so from here the key code alone has to give the answer.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(VirtualKeyFromSdl(SDLK_0 + i, 0), 0x30 + i);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(VirtualKeyFromSdl(SDLK_F1 + i, 0), 0x70 + i);
    // F24 is 0x70 + 23 = 0x87. SDL does not number F13 to F24 directly after F12, so the loop
    // above cannot simply run on.
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_F24, 0), 0x87);
    struct Case {
        SDL_Keycode key;
        int code;
    };
    const Case cases[] = {
        {SDLK_LEFT, 0x25}, {SDLK_UP, 0x26}, {SDLK_RIGHT, 0x27}, {SDLK_DOWN, 0x28}, {SDLK_RETURN, 0x0D},
        {SDLK_KP_ENTER, 0x0D}, {SDLK_ESCAPE, 0x1B}, {SDLK_SPACE, 0x20}, {SDLK_LSHIFT, 0x10}, {SDLK_RCTRL, 0x11},
        {SDLK_LALT, 0x12}, {SDLK_KP_0, 0x60}, {SDLK_KP_9, 0x69}, {SDLK_KP_PLUS, 0x6B}, {SDLK_PAGEUP, 0x21},
        {SDLK_HOME, 0x24}, {SDLK_DELETE, 0x2E}, {SDLK_COMMA, 0xBC}, {SDLK_MINUS, 0xBD}, {SDLK_QUOTE, 0xDE},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.key, 0), c.code) << SDL_GetKeyName(c.key);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_UNKNOWN, 0), 0);
    EXPECT_EQ(VirtualKeyFromSdl(0x10FFFF, SDL_SCANCODE_UNKNOWN), 0);
    // 5000 lies beyond SDL's scan code range and must give 0 like an unknown key.
    EXPECT_EQ(VirtualKeyFromSdl(0x10FFFF, 5000), 0);
}

TEST(KeyMap, KeyStatesCountUpToHeldAndDropOnRelease) {
    int states[256] = {};
    ApplyKeyDown(states, 'A');
    EXPECT_EQ(states['A'], 1);
    ApplyKeyDown(states, 'A');
    EXPECT_EQ(states['A'], 2);
    ApplyKeyDown(states, 'A');
    EXPECT_EQ(states['A'], 2);
    ApplyKeyUp(states, 'A');
    EXPECT_EQ(states['A'], 0);
    ApplyKeyUp(states, 'A');
    EXPECT_EQ(states['A'], 0);
    // Codes outside the array are ignored.
    ApplyKeyDown(states, 256);
    ApplyKeyDown(states, -1);
    // Code 0 lies inside the array but is ignored too. The loop below can expect zeros throughout
    // because 'A' was released before.
    ApplyKeyDown(states, 0);
    for (int s : states) EXPECT_EQ(s, 0);
}

}  // namespace
