#include "platform/terminal_note.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace platform {

void note_on_terminal(std::string_view line) {
  if (isatty(STDOUT_FILENO) != 1) return;
  std::fflush(stdout);
  // CR LF: the terminal may still be in the console's raw mode, which leaves LF as it is.
  std::string text(line);
  text += "\r\n";
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace platform
