#pragma once
// The configuration tool from start to end: its program folder, the dialog in a window
// of its own, optionally answered by a script. Returns the exit status.

#include "servercfg/tool_options.h"

int RunConfigTool(const ToolOptions& options);
