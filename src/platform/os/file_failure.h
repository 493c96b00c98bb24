// A file operation that failed, in the one shape every part of the program reports it in: the
// file, what was tried, and why. A layer that does not know the name the user knows leaves file
// empty, and its caller sets it.
#pragma once

#include <string>

namespace platform {

struct FileFailure {
  std::string file;    // "job.dta"
  std::string action;  // "cannot write", "line 3 holds the malformed word \"1.5x\""
  std::string reason;  // "No space left on device"; empty when the action says it all

  // The parts that are there, joined by ": ": "job.dta: cannot write: No space left on device".
  std::string to_text() const;
};

// The action with the system's text for the latest failed file operation as its reason.
FileFailure failure_of_latest_operation(std::string file, std::string action);

}  // namespace platform
