/*
 * Loops over write(2), with the view itself as the only record of progress.
 */
#include "platform/os/descriptor_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {

void write_all_or_drop(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    // After 3 of 10 bytes, the view holds the remaining 7.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace platform
