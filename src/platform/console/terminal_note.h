// A line for the user at the end of a run. It goes to standard output only when that is a
// terminal: through a pipe the program stays as quiet as its dialogue.
#pragma once

#include <string_view>

namespace platform {

void note_on_terminal(std::string_view line);

}  // namespace platform
