// The line a scripted console types once its script has run out: one that the prompt just
// written takes, so that a dialogue fed too little still comes back to its caller.
#pragma once

#include <string_view>

namespace testing_support {

// The sequence prompt takes only letters; every other prompt (a number, the job's name) takes 1.
inline std::string_view line_after_script(std::string_view written) {
  return written.ends_with("sequenz : ") ? "A" : "1";
}

}  // namespace testing_support
