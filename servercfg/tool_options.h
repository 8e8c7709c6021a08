#pragma once
// The command line of skyfaircfg. The tool itself reads no arguments; these options serve
// tests and scripted runs.

#include <string>
#include <vector>

struct ToolOptions {
    std::string root;        // program folder; "" for the program file's folder
    std::string scriptPath;  // answers to the dialogs
    std::string screenshotPath;  // PNG of the last frame that showed the dialog
    bool help = false;
};

// Exit statuses of the tool.
enum ToolExit : int {
    ToolExitNormal = 0,        // after Save or Cancel
    ToolExitNoWindow = 1,      // no window could be made for the dialog
    ToolExitBadOptions = 2,    // bad options or script
    ToolExitUnanswered = 3,    // a scripted run met a dialog without an answer
    ToolExitNoScreenshot = 4,  // the screenshot asked for was not written
};

// False with the reason for an unknown option or a missing value.
bool ParseToolOptions(const std::vector<std::string>& arguments, ToolOptions& options, std::string& error);

std::string ToolUsage();
