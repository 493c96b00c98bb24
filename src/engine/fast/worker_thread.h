// A worker thread with a stack of 1 MiB instead of the system's 8: the C library keeps the
// stacks of ended threads for the next ones only up to a total of a few tens of MiB, and maps
// and unmaps each one beyond that, which stalls every thread of the process on its memory map.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace fast {

class WorkerThread {
 public:
  static constexpr std::size_t kStackBytes = std::size_t{1} << 20;

  // Runs body(context) on a new thread. The program ends when the system refuses one, as it
  // does for std::thread.
  WorkerThread(void (*body)(void* context), void* context);
  // Waits for the thread to end.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

 private:
  pthread_t thread_{};
};

}  // namespace fast
