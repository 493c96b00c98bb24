/*
 * Sorts the arguments into a request and builds the texts for help and version. Reading only
 * compares strings: it prints nothing and checks no name, so an unknown option such as --foo
 * becomes a job name.
 */
#include "job/command_line.h"

#include <string_view>

#include "version/version.h"

CommandLine read_command_line(int argument_count, const char* const* arguments) {
  // The count includes the program's own name, so 2 means one argument. "lyapunov --help x" has 3
  // and gives a job request without a name, not the help.
  if (argument_count != 2) return {};
  const std::string_view argument = arguments[1];
  if (argument == "--help" || argument == "-h") return {CommandLineRequest::kHelp, std::nullopt};
  if (argument == "--version") return {CommandLineRequest::kVersion, std::nullopt};
  // The name is copied, so the result does not depend on the argument array. An empty argument
  // gives an empty name, not a missing one.
  return {CommandLineRequest::kJob, std::string(argument)};
}

std::string usage_text() {
  // The defaults are typed out here: the 30 seconds repeat kDefaultAutosaveMilliseconds and have
  // to change with it.
  return "Usage: lyapunov [JOB]\n"
         "Renders a Lyapunov fractal of the logistic map, 640 x 480 pixels, as the job\n"
         "JOB (asked for when not given). A new job asks for its seven parameters and a Y\n"
         "to start; a job with a parameter file goes on where it stopped. Any key stops\n"
         "the scan: both files are written, and the next start of JOB resumes it.\n"
         "\n"
         "Exploring, in the window or a terminal view with a mouse: a drag zooms in to\n"
         "its frame, a right click zooms out 2x around the point, the wheel 2x about the\n"
         "pointer; each view is a job of its own (JOB-1, JOB-2, ...). Over the finished\n"
         "picture Backspace goes back to the view before; at the first it does nothing.\n"
         "\n"
         "Files:  JOB.dta  the parameters and the next pixel; delete it to start afresh\n"
         "        JOB.pcx  the picture, 24-bit PCX; lyapunov-export JOB writes JOB.png\n"
         "Exit codes:  0 both files written: the picture is complete or a key stopped it\n"
         "        1 no display, or a malformed setting;  2 a job file cannot be used\n"
         "        203 no memory;  255 Ctrl-C, or the input ended during the dialogue\n"
         "Environment:  LYAPUNOV_DISPLAY=window|terminal|none    LYAPUNOV_THREADS=N\n"
         "        LYAPUNOV_AUTOSAVE=SECONDS (30)    LYAPUNOV_VBE=SETTINGS (emulated card)\n"
         "\n"
         "-h, --help: this text; --version: the version; a job named -h: lyapunov ./-h\n"
         "More in man lyapunov and man lyapunov-export.\n";
}

// Starting from a std::string makes each + join text.
std::string version_text() { return std::string("lyapunov ") + kLyapunovVersion + "\n"; }
