// Text written straight to a file descriptor, for the console, the views and the messages that
// must not wait in a buffer. Safe to call from a signal handler.
#pragma once

#include <string_view>

namespace platform {

// Writes all of text, going on after an interrupted or partial write. What a descriptor no
// longer takes (a pipe whose reader has gone, a terminal closed) is dropped: there is nowhere
// left to tell of it.
void write_all_or_drop(int descriptor, std::string_view text);

}  // namespace platform
