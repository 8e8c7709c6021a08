#pragma once
// The two texts the scene prints over each frame: the flown model's screen displays at the
// top and the status line at the bottom. Each is at most kScreenTextLimit characters long.

#include <cstddef>
#include <string>

constexpr size_t kScreenTextLimit = 511;
constexpr unsigned kScreenTextColour = 0xFFFFFF00;  // opaque yellow

// The text cut to kScreenTextLimit characters.
std::string CutScreenText(std::string text);

// The status line for the connection state: the search, its failure and the wait for the
// join have fixed texts; once joined it is the followed participant's status (while one is
// followed) or StatusText, with the seconds of a running recording appended. Already cut.
std::string StatusLineText();
