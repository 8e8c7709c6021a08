#pragma once
// Runs a program as a child process with its output captured, for the tests of the programs.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessResult {
    int status = -1;     // exit status, or 128 + signal
    std::string out, err;
    bool timedOut = false;
};

// Runs program with arguments; onOutput is called with the child's id and its standard
// output so far whenever more of it arrives, and at least every 200 ms while it runs. The
// child is killed after timeoutSeconds.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::function<void(pid_t, const std::string&)>& onOutput = nullptr,
                         int timeoutSeconds = 240);
