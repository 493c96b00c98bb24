// The program from start to end: the job name, a new or resumed job, the display, the scan,
// and both job files at every regular end.
#pragma once

// Runs the program to one of its regular ends and returns the exit code: kExitRegular,
// kExitNoDisplayMode, kExitJobFile after the line naming the file, or kExitSettingRefused after
// the line naming the setting. Ctrl-Break, run-time faults and the end of standard input end the
// program where they happen.
int run_program(int argument_count, char** arguments);

namespace platform {
class LiveView;
}

// Sets the display mode and opens the view; false, after the two-line message, when the mode is
// not available.
bool require_vesa(platform::LiveView& view);
