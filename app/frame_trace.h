#pragma once
// The --trace output: one CSV line per drawn frame (the columns are listed in --help).
// Numbers in the C locale; fields the scene does not fill are empty; the status text is
// quoted when it holds a comma, a quote or a line break.

#include "app/scene_port.h"

#include <string>

std::string FrameTraceHeader();
std::string FrameTraceLine(long frame, double simulatedSeconds, double stepSeconds, const FrameTrace& row);
