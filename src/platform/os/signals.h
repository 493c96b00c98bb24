// Signals as the console sees them. Ctrl-C (SIGINT) is Ctrl-Break. SIGTERM and SIGHUP ask the
// scan to stop as a key would, so that the job is saved; before the scan has begun there is
// nothing to save, and they end the program like the fatal signals do: the program-end hooks
// run (the terminal gets its mode back), then the signal's default action. SIGPIPE is ignored:
// output that nobody reads any more is dropped.
//
// A suspend from the shell (SIGTSTP; in raw mode a typed Ctrl-Z is a key like any other) puts
// the terminal back as the shell left it and stops the process; after the continue (SIGCONT)
// whoever changed the terminal takes it back at its next look at it. The time stopped is
// counted in process_stopped_time(), so that run_clock() leaves it out.
#pragma once

namespace platform {

// Installs the handlers for SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT and the fatal signals,
// and ignores SIGPIPE. Called once at start.
void install_signal_handlers();
// Only those of SIGTSTP and SIGCONT, for a program that needs no others: a suspend then still
// stops the process, and the time it stays stopped is counted (stopped_time.h).
void install_suspend_handlers();

// Registers a hook that runs in the SIGTSTP handler before the process stops, to put back what
// was changed on the terminal; async-signal-safe. Hooks run in reverse order of registration.
void at_suspend(void (*hook)());
// How many times the process has been continued (SIGCONT) or, suspended, was not stopped at
// all. Whoever put something on the terminal that a suspend took away keeps the count it last
// saw, and does it again when the count has changed.
unsigned continue_count();

// From here on SIGTERM and SIGHUP are stop requests instead of fatal (set when the scan is near).
void accept_stop_requests();

// A stop request is one key for the scan's key test: it is waiting until taken, and only the
// first request counts; later ones are ignored, so that a save in progress is let finish.
void record_stop_request();
bool stop_key_waiting();
// Takes the waiting stop key; false when there is none.
bool take_stop_key();
// Whether a stop request came that the scan did not take, one during the save included: after
// the save it ends the wait of a window that keeps the finished picture.
bool stop_request_untaken();

// Ctrl-Break: recorded asynchronously (SIGINT, or the terminal's byte 3 in raw mode) and acted
// on by the console at its next output or key read. Async-signal-safe.
void record_break();
bool break_pending();
// True once for a recorded break, for the one who acts on it; later breaks are ignored then.
bool take_break_to_act_on();

// A pipe whose read end becomes readable when a signal has been recorded, so that a console
// blocked on its input wakes up and acts on it. -1 until prepare_wake_up_pipe has made it.
void prepare_wake_up_pipe();
int wake_up_fd();
// Async-signal-safe.
void wake_up_waiters();
// Empties the pipe after a wake-up.
void drain_wake_ups();

}  // namespace platform
