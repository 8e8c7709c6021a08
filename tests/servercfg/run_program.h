#pragma once
// Runs a program as a child process and collects its exit status and output.

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// Output goes through files in outputFolder. The child is killed when it has not ended
// after a generous time (a hung child must not hang the tests).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& outputFolder);
