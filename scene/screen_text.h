#pragma once
// The two texts the scene prints over each frame: the flown model's screen displays at the
// top and the status line at the bottom. Each is at most kScreenTextLimit characters long.

#include <cstddef>
#include <string>

constexpr size_t kScreenTextLimit = 511;
constexpr unsigned kScreenTextColour = 0xFFFFFF00;  // opaque yellow

// The text cut to kScreenTextLimit characters.
std::string CutScreenText(std::string text);

constexpr const char* kNormalStatus = "Status:Normal";

// The status line as drawn. While StatusText is not kNormalStatus (a crash message) or a
// recording runs, it is the own status (the followed participant's while one is followed)
// with the seconds of a running recording appended, whatever the connection state;
// otherwise, until joined, the connection's text (searching, failed, waiting for the join),
// with " - Refused: " and ConnectionRefusal after it while that is set, and, while no server
// is found and the next try comes sooner than the round (ConnectionRetrySeconds), " -
// Retrying in N Seconds".
// Already cut.
std::string StatusLineText();
