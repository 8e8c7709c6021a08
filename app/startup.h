#pragma once
// The program's start: program folder and settings, the main window with the join dialog,
// the 3D environment with the one-time set-up, the main loop, and the end.

#include "app/program_options.h"

// Exit statuses of the program.
enum ExitStatus : int {
    ExitNormal = 0,
    ExitNo3D = 1,            // the 3D environment could not be made (its message was shown)
    ExitBadOptions = 2,      // unknown option, unreadable or bad script
    ExitUnexpectedDialog = 3,  // a scripted run met a dialog without an answer
    ExitNoScreenshot = 4,    // the screenshot asked for was not written
    ExitNoNetwork = 5,       // the network client could not be made
};

// Runs the simulator; returns the exit status.
int RunSimulator(const ProgramOptions& options);
