#pragma once
// The simulator's command line. Options start with "--"; every other argument belongs to
// the program's own command line (such as "/L", the quick start), joined by blanks.

#include <string>
#include <vector>

struct ProgramOptions {
    std::string root;            // program folder; "" for the executable's folder
    std::string scriptPath;      // dialog answers and timed commands and keys
    long frames = -1;            // leave through the normal shutdown after this many frames
    int fixedStepMs = 0;         // 0: the real clock
    std::string screenshotPath;  // written at screenshotFrame (0 is the first frame)
    long screenshotFrame = -1;
    // While this file exists no frame is drawn and the simulation's clock stands still; the
    // window's messages and the connection go on (a run held to keep it in step with another).
    std::string holdPath;
    bool trace = false;          // one CSV line per frame on stdout
    bool failDeviceCreation = false;  // test: the drawing device cannot be made
    bool help = false;
    std::string commandLine;
};

// False with the reason for an unknown option or a bad value.
bool ParseProgramOptions(const std::vector<std::string>& arguments, ProgramOptions& options, std::string& error);

// The text of --help.
std::string ProgramUsage();
