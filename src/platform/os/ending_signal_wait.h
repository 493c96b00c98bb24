// A program that ends on SIGINT, SIGTERM or SIGHUP by its own choice, cleanly: the signals are
// held back from every thread and waited for by one.
#pragma once

namespace platform {

// Blocks the three signals on the calling thread; called before any other thread is started,
// so that every thread inherits the block and none is interrupted by them.
void hold_back_ending_signals();
// Waits until one of them arrives and returns it.
int wait_for_ending_signal();
// Its name, "SIGINT", "SIGTERM" or "SIGHUP".
const char* ending_signal_name(int signal_number);

}  // namespace platform
