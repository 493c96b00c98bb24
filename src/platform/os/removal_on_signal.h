// A file that must not outlive the process when a signal ends it: a half-written output. Until
// the program forgets it, SIGINT, SIGTERM and SIGHUP remove it and then end the process as the
// signal's default action would, so the shell still sees which signal it was.
#pragma once

#include <string>

namespace platform {

// Installs the handlers (once) and names the file they remove; a later call replaces the name.
// Called before the file is created, so that no moment leaves it behind, and before any other
// thread exists: the name is taken with the signals blocked on this thread only.
void remove_on_signal(const std::string& path);
// From here on the handlers remove nothing (the file has been renamed into place or removed).
void forget_removal_on_signal();

}  // namespace platform
