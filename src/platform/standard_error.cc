#include "platform/standard_error.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

// Unbuffered, so that a line ended by a carriage return shows at once; a failed write is let go,
// as progress is only a courtesy.
void write_standard_error(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace platform
