#pragma once
// Timed actions of a scripted run: commands by id and key presses and releases by
// virtual-key code, each before a given frame (0 is the first). Script lines:
//   frame N [when joined|listed]: ID | command ID | keydown KEY [MODS] | keyup KEY [MODS] | key KEY [MODS]
//                                 | screenshot
// "when joined" holds the action (and every later one) from frame N on until the program
// has joined a session; "when listed" until the players submenu lists another player. A
// run with other programs waits on these states, not on frame counts. "frame +N" is N
// frames after the action of the line before it was taken (the script's first counts from
// frame 0), so that what follows an action held for a state keeps its distance from it.
// "screenshot" takes the picture of that frame for --screenshot FILE@script.
// KEY is a decimal or 0x-hex virtual-key code (1 to 255), a letter or digit, or F1 to F24;
// MODS are shift, ctrl, alt (held with the key) and repeat (a key-down sent by key repeat).
// Lines that do not start with "frame" are left to other readers (dialog answers).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TimedAction {
    enum class Kind { Command, KeyDown, KeyUp, KeyPress, Screenshot };
    enum class Condition { None, Joined, Listed };
    long frame = 0;
    bool relative = false;  // frame counts from the frame the action before it was taken
    Kind kind = Kind::Command;
    int value = 0;           // command id or virtual-key code
    uint32_t modifiers = 0;  // KeyModifier bits
    bool repeat = false;
    Condition condition = Condition::None;
};

// Every timed action of a script text, sorted by frame (stable); a relative action stays
// right after the action of the line before it. False with the line number and reason at
// the first bad "frame" line.
bool ParseTimedActions(std::string_view text, std::vector<TimedAction>& actions, std::string& error);

// A key name as a virtual-key code; 0 when it is not one.
int ParseVirtualKey(std::string_view text);
