// A failure as the user reads it, and "" for none, so that a test compares whole messages.
#pragma once

#include <optional>
#include <string>

#include "platform/os/file_failure.h"

namespace testing_support {

inline std::string failure_text(const std::optional<platform::FileFailure>& failure) {
  return failure ? failure->to_text() : std::string();
}

}  // namespace testing_support
