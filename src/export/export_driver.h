// lyapunov-export from start to end: the command line, the job, the picture's rows, the file.
#pragma once

// Exit codes: 0 the file is written; 1 a malformed command line; 2 the job's parameter file,
// or its picture file when that is exported, cannot be read; 3 the output cannot be written;
// 203 no memory for the picture file's buffer (the program ends at once, as lyapunov does).
int run_export(int argument_count, const char* const* arguments);
