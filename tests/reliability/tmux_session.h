// The program in a real terminal: a tmux server on a private socket runs it in a pane, keys are
// typed into the pane and the pane's screen is read back. A small shell script around the
// program notes the terminal's settings (stty -g) before and after the run and the exit code.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/process.h"

namespace reliability {

using testing_support::command_output;
using testing_support::shell_quoted;

inline bool tmux_available() { return testing_support::have_program("tmux"); }

struct PaneRun {
  std::string program;                 // empty for program_path()
  std::string directory;               // where the program runs
  std::vector<std::string> arguments;  // after the program name
  std::map<std::string, std::string> environment;
  int columns = 120;
  int rows = 40;
  // Started as a shell with job control starts a job: in a process group of its own, which is
  // the terminal's foreground group. Only then does a suspend (SIGTSTP) stop the program: the
  // kernel does not stop a group that no shell of its session could continue.
  bool as_a_job = false;
};

inline PaneRun pane(std::string directory, std::vector<std::string> arguments = {}) {
  PaneRun run;
  run.directory = std::move(directory);
  run.arguments = std::move(arguments);
  return run;
}

class TmuxSession {
 public:
  explicit TmuxSession(const PaneRun& run) {
    static std::atomic<int> sessions{0};
    socket_ = "lyapunov-test-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
    std::string environment = "LYAPUNOV_DISPLAY=none LYAPUNOV_THREADS=2";
    for (const auto& [key, value] : run.environment) {
      environment += " " + key + "=" + shell_quoted(value);
    }
    std::string program =
        shell_quoted(run.program.empty() ? testing_support::program_path() : run.program);
    if (run.as_a_job) {
      program = "perl -MPOSIX -e " +
                shell_quoted(
                    "setpgid(0, 0); $SIG{TTOU} = 'IGNORE'; tcsetpgrp(0, getpgrp()); "
                    "$SIG{TTOU} = 'DEFAULT'; exec @ARGV or exit 127") +
                " " + program;
    }
    for (const std::string& argument : run.arguments) program += " " + shell_quoted(argument);
    const std::string script =
        "cd " + shell_quoted(run.directory) + " || exit 1\n" + "stty -g > " +
        shell_quoted(notes_.file("before")) + "\n" + "env " + environment + " " + program + "\n" +
        "echo $? > " + shell_quoted(notes_.file("code.tmp")) + "\n" + "stty -g > " +
        shell_quoted(notes_.file("after")) + "\n" + "mv " + shell_quoted(notes_.file("code.tmp")) +
        " " + shell_quoted(notes_.file("code")) + "\n" + "exec sleep 600\n";
    testing_support::write_file(notes_.file("run.sh"), script);
    tmux("new-session -d -x " + std::to_string(run.columns) + " -y " + std::to_string(run.rows) +
         " " + shell_quoted("sh " + shell_quoted(notes_.file("run.sh"))));
  }
  // The server leaves its socket file behind; it goes too.
  ~TmuxSession() {
    const std::string socket_path = tmux("display-message -p '#{socket_path}'");
    tmux("kill-server");
    if (socket_path.size() > 1) ::unlink(socket_path.substr(0, socket_path.size() - 1).c_str());
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Types the text as fast as the terminal takes it.
  void type(std::string_view text) { tmux("send-keys -l " + shell_quoted(std::string(text))); }
  // Types the text one key at a time, each reaching the program on its own.
  void type_slowly(std::string_view text) {
    for (char c : text) {
      tmux("send-keys -l " + shell_quoted(std::string(1, c)));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // A named key: Enter, BSpace, C-c, ...
  void press(const std::string& key) { tmux("send-keys " + key); }

  // The pane's text, blanks at the ends of lines kept (a prompt ends in one); with escapes, also
  // its colours as control sequences.
  std::string screen(bool with_escapes = false) {
    return tmux(std::string("capture-pane -p -N") + (with_escapes ? " -e" : ""));
  }
  // The first line of the screen that starts with prefix, without its trailing blanks.
  std::string line_starting_with(std::string_view prefix) {
    const std::string shown = screen();
    std::size_t start = 0;
    while (start < shown.size()) {
      std::size_t end = shown.find('\n', start);
      if (end == std::string::npos) end = shown.size();
      std::string line = shown.substr(start, end - start);
      if (line.rfind(prefix, 0) == 0) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
      }
      start = end + 1;
    }
    return std::string();
  }

  // Waits until the screen shows text (true) or the time is up (false).
  bool wait_for_text(std::string_view text, double seconds = 20) {
    return wait_until([&] { return screen().find(text) != std::string::npos; }, seconds);
  }
  // Waits until the screen no longer shows text (true) or the time is up (false).
  bool wait_for_text_gone(std::string_view text, double seconds = 20) {
    return wait_until([&] { return screen().find(text) == std::string::npos; }, seconds);
  }
  // Waits until condition() holds (true) or the time is up (false).
  template <typename Condition>
  bool wait_until(Condition condition, double seconds = 20) {
    const auto deadline = clock::now() + to_duration(seconds);
    while (clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Counts the times text shows on the screen.
  std::size_t occurrences(std::string_view text) {
    const std::string shown = screen();
    std::size_t count = 0;
    for (std::size_t at = shown.find(text); at != std::string::npos;
         at = shown.find(text, at + text.size())) {
      ++count;
    }
    return count;
  }

  // The program's exit code once it has ended, nothing if it runs on past the time.
  std::optional<int> wait_for_exit(double seconds = 60) {
    const auto deadline = clock::now() + to_duration(seconds);
    while (clock::now() < deadline) {
      if (testing_support::file_exists(notes_.file("code"))) {
        return std::stoi(testing_support::read_file(notes_.file("code")));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  // The program while it runs: the child of the pane's shell; 0 when there is none.
  pid_t program_pid() {
    const std::string shell = trimmed(tmux("display-message -p '#{pane_pid}'"));
    if (shell.empty()) return 0;
    return static_cast<pid_t>(std::atol(command_output("pgrep -P " + shell).c_str()));
  }
  // The terminal's settings at this moment, as the script notes them (stty -g).
  std::string settings_now() {
    return command_output("stty -g < " + shell_quoted(terminal_path()));
  }
  // Writes straight to the pane's terminal, as another program on it (a shell) would.
  void write_to_terminal(std::string_view text) {
    const int fd = ::open(terminal_path().c_str(), O_WRONLY | O_NOCTTY);
    if (fd < 0) return;
    const ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
    ::close(fd);
  }

  std::string settings_before() { return testing_support::read_file(notes_.file("before")); }
  std::string settings_after() { return testing_support::read_file(notes_.file("after")); }

 private:
  using clock = std::chrono::steady_clock;
  static clock::duration to_duration(double seconds) {
    return std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
  }
  static std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  std::string terminal_path() { return trimmed(tmux("display-message -p '#{pane_tty}'")); }
  std::string tmux(const std::string& arguments) {
    return command_output("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
  }

  testing_support::TemporaryDirectory notes_;
  std::string socket_;
};

}  // namespace reliability
