/*
 * Each action on a pane is a tmux command line run through command_output, and the screen comes
 * back as that command's output. The pane changes on its own time, so the helpers poll it with
 * wait_for before they type or read. A test starts a job with start_job_at_prompt and later checks
 * its end with prompt_line_after_exit.
 */
#include "support/tmux_pane.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "support/process.h"

namespace testing_support {
namespace {

// Each pane has a server of its own, so that panes of one test never meet.
std::atomic<int> panes_made{0};

}  // namespace

// The socket name joins the process id and a counter, so test processes running side by side do
// not share a server either. The stored prefix ends in a space, ready for a subcommand.
TmuxPane::TmuxPane(const std::string& command, int columns, int rows)
    : tmux_("tmux -L lyapunov-view-" + std::to_string(getpid()) + "-" +
            std::to_string(panes_made++) + " ") {
  command_output(tmux_ + "new-session -d -x " + std::to_string(columns) + " -y " +
                 std::to_string(rows) + " " + shell_quoted(command) + " 2>&1");
}

TmuxPane::~TmuxPane() { command_output(tmux_ + "kill-server 2>&1"); }

std::string TmuxPane::interactive_shell() {
  return "env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i";
}

void TmuxPane::type(const std::string& text) {
  // The -l flag sends the text literally; without it a text such as "Enter" would be taken as the
  // name of a key.
  command_output(tmux_ + "send-keys -t 0 -l " + shell_quoted(text));
}

void TmuxPane::enter() { command_output(tmux_ + "send-keys -t 0 Enter"); }

void TmuxPane::send_bytes(const std::string& bytes) {
  std::string hex;
  for (const char byte : bytes) {
    char digits[4];
    // Each byte becomes a space and two hex digits, so "\x03ls" gives " 03 6c 73"; the first space
    // also parts the digits from -H. Without the cast, a negative char would print as eight digits
    // and be cut short.
    std::snprintf(digits, sizeof digits, " %02x", static_cast<unsigned char>(byte));
    hex += digits;
  }
  command_output(tmux_ + "send-keys -t 0 -H" + hex);
}

std::string TmuxPane::mouse_modes() {
  std::string modes =
      command_output(tmux_ + "display -p -t 0 '#{mouse_all_flag} #{mouse_sgr_flag}'");
  while (!modes.empty() && modes.back() == '\n') modes.pop_back();
  return modes;
}

std::string TmuxPane::text() { return command_output(tmux_ + "capture-pane -p -t 0"); }

std::string TmuxPane::text_with_colours() {
  return command_output(tmux_ + "capture-pane -p -e -t 0");
}

bool TmuxPane::wait_for(const std::function<bool(const std::string&)>& seen,
                        std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The limit is checked between looks, so a slow capture can overrun it, and a limit of zero
  // returns false without looking.
  while (std::chrono::steady_clock::now() < end) {
    if (seen(text())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

std::string last_line(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  // For "a\nb\n\n" the trimmed text is "a\nb" and the result is "b"; text without a line break
  // comes back as it is.
  const std::size_t start = trimmed.rfind('\n');
  return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}

void run_at_prompt(TmuxPane& pane, const std::string& command) {
  // Quoted in two, so that the echo of the command line does not read as its report.
  pane.type(command + "; echo \"ex\"\"it=$?\"");
  pane.enter();
}

bool start_job_at_prompt(TmuxPane& pane, const std::string& command,
                         const std::vector<std::string>& answers) {
  // The match is exact, so a prompt with something typed after it does not count.
  const auto prompt = [](const std::string& text) { return last_line(text) == "$"; };
  if (!pane.wait_for(prompt, std::chrono::seconds(20))) return false;
  run_at_prompt(pane, command);
  // capture-pane drops trailing blanks: the first prompt shows as "amin :".
  const auto dialogue = [](const std::string& text) {
    return text.find("amin :") != std::string::npos;
  };
  if (!pane.wait_for(dialogue, std::chrono::seconds(20))) return false;
  // The answers go out without waiting for their prompts; the terminal holds them until the
  // program reads.
  for (const std::string& answer : answers) {
    pane.type(answer);
    pane.enter();
  }
  pane.type("y");
  return true;
}

std::string prompt_line_after_exit(TmuxPane& pane, int exit_code, std::chrono::seconds limit) {
  // The line break at the end keeps a wanted status of 1 from matching "exit=130".
  const std::string report = "exit=" + std::to_string(exit_code) + "\n";
  const auto prompt_below_report = [&](const std::string& text) {
    // Searching for the prompt from the latest report onwards passes over the dollar signs in the
    // command line above it.
    const std::size_t at = text.rfind(report);
    return at != std::string::npos && text.find('$', at) != std::string::npos;
  };
  if (!pane.wait_for(prompt_below_report, limit)) return "";
  // Bytes left in the terminal reach the shell's line at once; a moment shows them.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The pane is captured again because the text that satisfied the wait is older than the pause.
  const std::string text = pane.text();
  return last_line(text.substr(text.rfind(report)));
}

}  // namespace testing_support
