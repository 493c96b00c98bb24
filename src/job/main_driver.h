// The program from start to end: the job name, a new or resumed job, the display, the scan,
// and both job files at every regular end.
#pragma once

// Runs the program; returns only through the exit code of a regular end (0).
int run_program(int argument_count, char** arguments);

// Sets the display mode, or ends the program with its two-line message and exit code 1.
void require_vesa();
