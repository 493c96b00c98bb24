/*
 * Builds failure records and joins their parts into one line.
 */
#include "platform/os/file_failure.h"

#include <utility>

#include "platform/os/files.h"

namespace platform {

std::string FileFailure::to_text() const {
  std::string text;
  for (const std::string* part : {&file, &action, &reason}) {
    if (part->empty()) continue;
    // With file empty the text starts at the action, without a leading ": ".
    if (!text.empty()) text += ": ";
    text += *part;
  }
  return text;
}

FileFailure failure_of_latest_operation(std::string file, std::string action) {
  // Call before another file operation fails and replaces this text.
  return {std::move(file), std::move(action), file_system().last_error()};
}

}  // namespace platform
