#include "platform/os/standard_error.h"

#include <unistd.h>

#include "platform/os/descriptor_output.h"

namespace platform {

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

// Unbuffered, so that a line ended by a carriage return shows at once; a failed write is let go,
// as progress is only a courtesy.
void write_standard_error(std::string_view text) { write_all_or_drop(STDERR_FILENO, text); }

}  // namespace platform
