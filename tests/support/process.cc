/*
 * Starts a program with its standard streams wired to pipes or a pseudo-terminal, collects what it
 * writes and reports how it ended. run_program() prepares everything before the fork, then the
 * parent feeds input, runs the callback and polls the streams until they close and the child has
 * ended, or the time is up. The remaining functions give tests a scratch directory, shell
 * commands, whole-file access and a look at a process's state.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace testing_support {

std::string program_path() { return LYAPUNOV_BINARY; }
std::string fault_program_path() { return LYAPUNOV_FAULTS_BINARY; }

namespace {

// Does one read per call, so the caller polls first. End of file closes the stream, and so does an
// error such as EIO, which Linux reports on a terminal's master side once the slave side is
// closed; an interrupted read leaves it open for another try.
void drain(int fd, std::string& into, bool& open) {
  char buffer[65536];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    open = false;
  }
}

// In the child: standard stream `fd` becomes `end` of a pipe, or is closed.
void connect_stream(int fd, StreamEnd kind, int end) {
  if (kind == StreamEnd::kClosed) {
    close(fd);
  } else {
    // kReaderGone comes here too: the child gets a real write end, but nobody holds the read end.
    dup2(end, fd);
  }
}

void close_if_open(int& fd) {
  if (fd >= 0) close(fd);
  // Marks the descriptor as closed, so a second call does nothing and cannot close an unrelated
  // file that was given the same number.
  fd = -1;
}

// ends[0] becomes the master side of a new pseudo-terminal, ends[1] its slave side, in raw mode
// so that the bytes the child writes arrive unchanged.
void open_terminal(int ends[2]) {
  ends[0] = posix_openpt(O_RDWR | O_NOCTTY);
  // The slave side can be opened only after it has been granted and unlocked.
  if (ends[0] < 0 || grantpt(ends[0]) != 0 || unlockpt(ends[0]) != 0) std::abort();
  ends[1] = open(ptsname(ends[0]), O_RDWR | O_NOCTTY);
  if (ends[1] < 0) std::abort();
  struct termios settings {};
  if (tcgetattr(ends[1], &settings) != 0) std::abort();
  // Otherwise the terminal would turn each "\n" the child writes into "\r\n".
  cfmakeraw(&settings);
  if (tcsetattr(ends[1], TCSANOW, &settings) != 0) std::abort();
}

}  // namespace

// The result holds either an exit code or a signal. Failure to set up pipes or the terminal aborts
// the test program.
ProcessResult run_program(const ProcessOptions& options) {
  int input_pipe[2], output_pipe[2], error_pipe[2];
  if (pipe(input_pipe) != 0 || pipe(error_pipe) != 0) std::abort();
  if (options.output_end == StreamEnd::kTerminal) {
    open_terminal(output_pipe);
  } else if (pipe(output_pipe) != 0) {
    std::abort();
  }
  // A reader that has gone before the child starts: its first write already finds no reader.
  if (options.output_end == StreamEnd::kReaderGone) close_if_open(output_pipe[0]);
  if (options.errors_end == StreamEnd::kReaderGone) close_if_open(error_pipe[0]);

  std::vector<std::string> argv_storage{options.program.empty() ? program_path() : options.program};
  argv_storage.insert(argv_storage.end(), options.arguments.begin(), options.arguments.end());
  // Being a map, it lets an entry in options.environment replace a default of the same name, PATH
  // included.
  std::map<std::string, std::string> environment = {{"PATH", "/usr/bin:/bin"},
                                                    {"LYAPUNOV_DISPLAY", "none"}};
  for (const auto& [key, value] : options.environment) environment[key] = value;
  std::vector<std::string> env_storage;
  for (const auto& [key, value] : environment) env_storage.push_back(key + "=" + value);

  const pid_t child = fork();
  if (child == 0) {
    connect_stream(0, options.input_end, input_pipe[0]);
    connect_stream(1, options.output_end, output_pipe[1]);
    connect_stream(2, options.errors_end, error_pipe[1]);
    // The child must not keep its own copy of the input pipe's write end, or it would never see
    // end of file on standard input. Numbers up to 2 are spared because they are the streams just
    // connected.
    for (int fd : {input_pipe[0], input_pipe[1], output_pipe[0], output_pipe[1], error_pipe[0],
                   error_pipe[1]})
      if (fd > 2) close(fd);
    // _exit skips the parent's exit handlers and buffered output, which the fork copied. The codes
    // follow the shell: 126 here, 127 when the program cannot be started.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv, envp;
    for (auto& a : argv_storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_storage) envp.push_back(e.data());
    envp.push_back(nullptr);
    // No search along PATH takes place, so the program must be given as a path; a relative one is
    // resolved after the chdir above.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held these write ends, reading the output would never reach end of file.
  close(input_pipe[0]);
  close(output_pipe[1]);
  close(error_pipe[1]);
  if (options.output_end != StreamEnd::kPipe && options.output_end != StreamEnd::kTerminal)
    close_if_open(output_pipe[0]);
  if (options.errors_end != StreamEnd::kPipe) close_if_open(error_pipe[0]);
  if (options.input_end != StreamEnd::kPipe) close_if_open(input_pipe[1]);
  // Writing to a child that has already gone then returns an error instead of killing the test
  // program.
  signal(SIGPIPE, SIG_IGN);

  if (!options.input.empty() && input_pipe[1] >= 0) {
    const ssize_t ignored = write(input_pipe[1], options.input.data(), options.input.size());
    (void)ignored;
  }
  bool callback_due = static_cast<bool>(options.while_running);
  const auto run_callback_if_due = [&](const std::string& output) {
    if (!callback_due) return;
    if (!options.run_callback_after_output.empty() &&
        output.find(options.run_callback_after_output) == std::string::npos)
      return;
    // Cleared before the call, so the callback runs at most once.
    callback_due = false;
    options.while_running(child, input_pipe[1]);
    if (!options.keep_input_open) close_if_open(input_pipe[1]);
  };
  // With a callback the input stays open until it has run, since it may write more.
  if (!options.while_running) close_if_open(input_pipe[1]);

  ProcessResult result;
  // Runs the callback before any output is read, unless it has a text to wait for.
  run_callback_if_due(result.output);
  bool output_open = output_pipe[0] >= 0, errors_open = error_pipe[0] >= 0;
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::milliseconds(static_cast<long>(options.timeout_seconds * 1000));
  // Without a stream to watch, the child's end is what the loop waits for.
  const auto child_running = [&] {
    // Once the status is recorded the child has been reaped, and its pid must not be waited for
    // again.
    if (result.exit_code != -1 || result.signal != 0) return false;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) != child) return true;
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return false;
  };
  // The child's end is checked only when both streams are closed, so output still in a pipe is
  // collected even if the child has already exited.
  while (output_open || errors_open || child_running()) {
    // poll() passes over a descriptor of -1, which is what a stream that is not collected has
    // here.
    pollfd fds[2] = {{output_pipe[0], POLLIN, 0}, {error_pipe[0], POLLIN, 0}};
    poll(fds, 2, output_open || errors_open ? 100 : 10);
    // A hang-up can arrive with bytes still unread, so reading goes on until drain() meets the
    // end.
    if (output_open && (fds[0].revents & (POLLIN | POLLHUP)))
      drain(output_pipe[0], result.output, output_open);
    if (errors_open && (fds[1].revents & (POLLIN | POLLHUP)))
      drain(error_pipe[0], result.errors, errors_open);
    run_callback_if_due(result.output);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      break;
    }
  }
  close_if_open(input_pipe[1]);
  close_if_open(output_pipe[0]);
  close_if_open(error_pipe[0]);
  // Reached without a status after a timeout. The wait blocks until the killed child is reaped;
  // one that was still running is reported with signal 9.
  if (result.exit_code == -1 && result.signal == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  return result;
}

TemporaryDirectory::TemporaryDirectory() {
  // A writable array, because mkdtemp() replaces the X's in place.
  char pattern[] = "/tmp/lyapunov-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // Permissions come first: rm could not empty a directory from which a test had removed them.
  const std::string command = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
  if (std::system(command.c_str()) != 0) {
    // Nothing to do: a leftover temporary directory harms no test.
  }
}

bool process_stopped(pid_t pid) {
  // The state follows the command's name, which is in parentheses and may hold anything.
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // Searching from the back copes with names that contain parentheses: in "42 (a) b) T 1" the last
  // one is followed by a space and then the state. A process that is gone gives an empty text,
  // hence false.
  const std::size_t after_name = stat.rfind(')');
  return after_name != std::string::npos && after_name + 2 < stat.size() &&
         stat[after_name + 2] == 'T';
}

bool have_program(const char* name) {
  for (const char* directory : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    if (access((std::string(directory) + name).c_str(), X_OK) == 0) return true;
  return false;
}

std::string command_output(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      output.append(buffer, got);
    pclose(pipe);
  }
  return output;
}

std::string shell_quoted(const std::string& text) {
  std::string word = "'";
  // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
  // added and the word reopened: it's becomes 'it'\''s'.
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string directory_listing(const std::string& directory) {
  return command_output("ls -A " + shell_quoted(directory));
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void write_file(const std::string& path, const std::string& contents) {
  // The temporary stream is destroyed at the end of the statement, so the bytes are handed to the
  // system before the function returns.
  std::ofstream(path, std::ios::binary) << contents;
}

bool file_exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace testing_support
