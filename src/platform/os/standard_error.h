// Standard error as the export's progress bar sees it: whether a person watches it, and text
// written at once.
#pragma once

#include <string_view>

namespace platform {

bool standard_error_is_terminal();
void write_standard_error(std::string_view text);

}  // namespace platform
