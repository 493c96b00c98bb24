// lyapunov-serve's command line: the folder of jobs, where to listen, and its limits.
#pragma once

#include <optional>

#include "serve/serve_context.h"

// What the command line asks for, or the exit code to end with at once (0 after --help or
// --version, 1 for a malformed command line, its message already on standard error).
struct ParsedServeCommandLine {
  std::optional<ServeSettings> settings;
  int exit_code = 0;
};

ParsedServeCommandLine parse_serve_options(int argument_count, const char* const* arguments);
