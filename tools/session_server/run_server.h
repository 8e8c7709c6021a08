#pragma once
// volserve from start to end: the configuration from the program folder, the server on
// its port, passes until a shutdown signal. Lines for the terminal go to out (each one
// stamped), errors to err. Returns the exit status.

#include "tools/session_server/server_options.h"

#include <cstdio>

int RunSessionServer(const ServerOptions& options, std::FILE* out, std::FILE* err);
