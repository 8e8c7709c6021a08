#pragma once
// Hands a web address, a "mailto:" link or a file to the desktop's program for it
// (xdg-open), started with an argument vector, never through a shell. The caller does not
// wait: finished launchers are collected at the next launch.

#include <string>
#include <vector>

// Starts program with the arguments (found on PATH); false when it cannot be started.
bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments);

// xdg-open target; false when xdg-open cannot be started.
bool OpenWithDesktop(const std::string& target);
