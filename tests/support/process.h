// Runs the program as a child process, as a user would from a shell: in a directory of its own,
// with bytes on standard input, settings in the environment, and its output collected.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exit_code = -1;  // -1 when the child ended by a signal
  int signal = 0;      // the signal that ended it, if any
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Where one of the child's standard streams leads.
enum class StreamEnd {
  kPipe,        // a pipe to the test: input is written to it, output collected from it
  kClosed,      // no descriptor at all (`<&-`, `>&-`)
  kReaderGone,  // output into a pipe whose reader has already gone (`| true`)
  // Output only: a terminal (a pseudo-terminal that passes the bytes as written), collected
  // like a pipe's, as when a user runs `printf ... | lyapunov job` at a shell.
  kTerminal,
};

struct ProcessOptions {
  std::string program;  // the program to run; empty for program_path()
  std::string directory;
  std::vector<std::string> arguments;      // after the program name
  std::string input;                       // written to standard input, which is then closed
  bool keep_input_open = false;            // leave standard input open after `input`
  StreamEnd input_end = StreamEnd::kPipe;  // kPipe or kClosed
  StreamEnd output_end = StreamEnd::kPipe;
  StreamEnd errors_end = StreamEnd::kPipe;
  std::map<std::string, std::string> environment;  // added to a clean environment
  // Called once the child runs, with its pid; may signal it, write more input, and so on.
  std::function<void(pid_t child, int input_fd)> while_running;
  // When set, while_running waits until the child's standard output holds this text.
  std::string run_callback_after_output;
  double timeout_seconds = 120;
};

// The program under test, as built beside the tests.
std::string program_path();
// The same program built with fault seams for the tests: a file system whose writes fail from
// the LYAPUNOV_FAULT_WRITE-th on, a kill after the LYAPUNOV_FAULT_KILL_AFTER_RENAME-th rename,
// a heap that supplies no block above LYAPUNOV_HEAP_LIMIT bytes.
std::string fault_program_path();

ProcessResult run_program(const ProcessOptions& options);

// A fresh empty directory under /tmp, removed by the destructor.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whether process pid is stopped (by SIGTSTP or SIGSTOP), as /proc tells.
bool process_stopped(pid_t pid);

// Whether a program is installed in the usual places.
bool have_program(const char* name);
// Runs a shell command and returns its standard output ("" when it cannot start).
std::string command_output(const std::string& command);
// The text as one word of a shell command.
std::string shell_quoted(const std::string& text);

// The names in a directory, dot files included, one a line in ls order.
std::string directory_listing(const std::string& directory);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
bool file_exists(const std::string& path);

}  // namespace testing_support
