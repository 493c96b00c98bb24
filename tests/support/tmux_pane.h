// A terminal for tests that run the program as a user would at a terminal: a tmux server of the
// test's own with one pane, into which the test types and whose screen it reads.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class TmuxPane {
 public:
  // A pane of 80 x 24 running `command` (through sh -c); the server is killed by the destructor.
  // A pane of columns x rows cells running command.
  explicit TmuxPane(const std::string& command, int columns = 80, int rows = 24);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The command of a pane with an interactive bash, prompt "$ ", no start-up files and no
  // history kept, from which a test runs the program as a user would.
  static std::string interactive_shell();

  void type(const std::string& text);
  void enter();
  // Bytes into the pane's input as the terminal would send them (escape sequences included).
  void send_bytes(const std::string& bytes);
  // The pane's mouse modes as tmux keeps them: "any-motion sgr", each 1 when on.
  std::string mouse_modes();
  std::string text();
  std::string text_with_colours();

  // Waits up to `limit` until the pane's text satisfies `seen`.
  bool wait_for(const std::function<bool(const std::string&)>& seen, std::chrono::seconds limit);

 private:
  std::string tmux_;
};

// The last line of a pane's text, its trailing empty lines left out.
std::string last_line(const std::string& text);

// What a user types at the terminal to end a wait, with more keys behind it that must not reach
// the shell: a key, and Ctrl-C.
struct TypedEnding {
  const char* name;
  const char* typed;  // the first byte ends the wait
};
inline constexpr TypedEnding kEndingsWithKeysBehind[] = {{"a key", "qwerty"}, {"Ctrl-C", "\x03ls"}};

// At the prompt of a pane's interactive shell: types `command` with a report of its exit status
// behind it, and Enter; once the command has ended the pane shows "exit=N".
void run_at_prompt(TmuxPane& pane, const std::string& command);
// Waits for the shell's prompt, runs `command` at it, and answers the new job's dialogue once its
// first prompt shows: each answer with Enter, then "y". False when the prompt or the dialogue
// did not show.
bool start_job_at_prompt(TmuxPane& pane, const std::string& command,
                         const std::vector<std::string>& answers);
// Waits up to `limit` for the pane to show "exit=N" with the shell's prompt below it, and then
// tells what stands on that prompt's line after the shell has had time to take any typed-ahead
// input ("$" with nothing typed; "" when the command did not end so).
std::string prompt_line_after_exit(TmuxPane& pane, int exit_code, std::chrono::seconds limit);

}  // namespace testing_support
