// lyapunov-export from start to end: the command line, the job, the picture's rows, the file.
#pragma once

// Returns the exit code (platform::ExportExitCode): 0 the file is written; 1 a malformed command
// line; 2 the job's parameter file, or its picture file when that is exported, cannot be read;
// 3 the output cannot be written. Without memory for the picture file's buffer the program ends
// at once with 203, as lyapunov does.
int run_export(int argument_count, const char* const* arguments);

struct ExportOptions;
// The export the options ask for, with the same exit codes. With `skipped`, an output that is
// there already with the texts this export would give it is left as it is, and *skipped says so.
int run_export_options(const ExportOptions& options, bool* skipped);
