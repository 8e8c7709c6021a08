#pragma once
// Result codes of the program's own calls (the drawing device, the application framework):
// 0 or more is success, a negative code a failure.

constexpr bool Succeeded(int result) { return result >= 0; }
constexpr bool Failed(int result) { return result < 0; }
