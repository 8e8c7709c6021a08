#pragma once
// Starts other programs (the desktop's opener, a text editor, the model designer) with an
// argument vector handed to posix_spawnp, never through a shell. A started program runs on
// its own: in a session of its own, with the default signal handling and an empty signal
// mask, and with no open files of this program beyond standard input, output and error.
// This program does not wait for it; ended programs are collected by TakeFailedPrograms
// (called once a frame), which also hands back those that were started with a watch and
// ended with a failure, so that the failure can be reported.

#include <string>
#include <vector>

// Starts arguments[0] (looked up on PATH unless it holds a "/") with the whole vector as its
// arguments. False with the reason when it cannot be started (no such program, not
// executable, ...). With watchExit, an exit status other than 0 is handed back later by
// TakeFailedPrograms.
bool StartProgram(const std::vector<std::string>& arguments, std::string& error, bool watchExit = false);

struct FailedProgram {
    std::vector<std::string> arguments;
    int status = 0;  // the exit status, or 128 + the signal that ended it
};

// Collects every started program that has ended; returns the watched ones that failed since
// the last call. Callable from any thread.
std::vector<FailedProgram> TakeFailedPrograms();
