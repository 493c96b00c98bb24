// The exit codes of lyapunov and of lyapunov-export, each program's in one enumeration.
#pragma once

namespace platform {

// lyapunov. Run-time faults end with their own number, of which the heap's is the one there is.
enum ExitCode : int {
  kExitRegular = 0,         // complete or interrupted by a key: both job files written
  kExitNoDisplayMode = 1,   // the display mode cannot be set, after the two-line message
  kExitSettingRefused = 1,  // a LYAPUNOV_ setting is malformed or cannot be met
  kExitJobFile = 2,         // a job file cannot be found, read or written
  kExitHeapOverflow = 203,  // run-time fault: the heap cannot supply a large block
  kExitBreak = 255,         // Ctrl-Break, after "^C"
  kExitInputEnded = 255,    // standard input ended where the dialogue must read
};

// lyapunov-export. It ends with kExitHeapOverflow when the picture file's buffer cannot be had.
enum ExportExitCode : int {
  kExportWritten = 0,
  kExportMalformedCommandLine = 1,  // the output named among the job's own files included
  kExportJobFile = 2,               // the parameter file, or the picture file exported, unreadable
  kExportOutput = 3,                // the output cannot be written
};

}  // namespace platform
