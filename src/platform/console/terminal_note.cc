#include "platform/console/terminal_note.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/os/descriptor_output.h"

namespace platform {

void note_on_terminal(std::string_view line) {
  if (isatty(STDOUT_FILENO) != 1) return;
  std::fflush(stdout);
  // CR LF: the terminal may still be in the console's raw mode, which leaves LF as it is.
  std::string text(line);
  text += "\r\n";
  write_all_or_drop(STDOUT_FILENO, text);
}

}  // namespace platform
