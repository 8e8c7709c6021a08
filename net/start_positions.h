#pragma once
// Where the session server puts each participant slot's aircraft at the start: the sections
// StartPosition00 to StartPosition31 of "servers.pos" (keys Xpos, Ypos, Zpos), each key that
// is missing from its default: with k = (slot + 1) / 2, (3k, 0.2, -3k) for an odd slot and
// (-3k, 0.2, -3k) for an even one.

#include "platform/math/math3d.h"

#include <array>
#include <string_view>

constexpr int kStartPositionSlots = 32;

Vector3 DefaultStartPosition(int slot);
// A bare file name is looked up in the profile folder. A value that is no number reads as
// 0; one that is not finite takes the default.
std::array<Vector3, kStartPositionSlots> ReadStartPositions(std::string_view file);
