// Every way out of the program passes through here, so that whatever the platform
// layer changed (the terminal's mode, a window) is put back first.
#pragma once

namespace platform {

using EndHook = void (*)();

// Registers a hook that runs once before the program ends, on every regular path and
// on the fatal signals handled by the console; hooks run in reverse order of registration.
void at_program_end(EndHook hook);

// Runs the hooks, flushes standard output and ends the process with exit_code (exit_codes.h, or
// a run-time fault's number). main ends through here with the code of a regular end; the other
// callers are the ends that cannot wait for a return: Ctrl-Break, run-time faults, the end of
// standard input, and settings refused where they are read.
[[noreturn]] void end_program(int exit_code);

// Runs the hooks without ending the process (used from signal handlers and by tests).
void run_program_end_hooks();

}  // namespace platform
