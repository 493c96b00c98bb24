// A file that must not outlive the process when a signal ends it: a half-written output. Until
// the program forgets it, SIGINT, SIGTERM and SIGHUP remove it and then end the process as the
// signal's default action would, so the shell still sees which signal it was.
#pragma once

#include <signal.h>

#include <string>

namespace platform {

// Two files can be named at once, each in a slot of its own: an output, and a file that lives
// while outputs come and go (a movie's video, written while its frames are).
enum class RemovalSlot { kOutput, kLongLived };

// Installs the handlers (once) and names the file they remove; a later call replaces the name in
// that slot. Called before the file is created, so that no moment leaves it behind, and while no
// other thread may take these signals: the name is taken with the signals blocked on this thread
// only (see EndingSignalsBlocked).
void remove_on_signal(const std::string& path, RemovalSlot slot = RemovalSlot::kOutput);
// From here on the handlers remove nothing of that slot (the file has been renamed into place
// or removed).
void forget_removal_on_signal(RemovalSlot slot = RemovalSlot::kOutput);

// SIGINT, SIGTERM and SIGHUP blocked on this thread while the value lives, and so in every
// thread started meanwhile for good: such threads (a library's own) then never run the handler,
// which stays with the threads that name the files.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace platform
