// What the command line asks for: a job (its name, or none so that it is asked for), or one of
// the two questions about the program itself.
#pragma once

#include <optional>
#include <string>

enum class CommandLineRequest { kJob, kHelp, kVersion };

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::kJob;
  // The job name when it is the one argument; otherwise it is asked for at the console.
  std::optional<std::string> job_name;
};

// Exactly one argument is the job name, unless it is --help, -h or --version; any other
// number of arguments leaves the name to be asked for.
CommandLine read_command_line(int argument_count, const char* const* arguments);

// The texts for --help and --version, each ending with a line end.
std::string usage_text();
std::string version_text();
