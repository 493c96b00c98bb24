/*
 * Checks that a WorkerThread gives its body exactly kStackBytes of stack and that its destructor
 * waits for the body to end: each thread fills a Seen of its own, which the test reads once the
 * three objects have left their scope.
 */
#include "engine/fast/worker_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Seen {
  std::atomic<bool> ran{false};
  std::size_t stack_bytes = 0;
};

void note_own_stack(void* context) {
  auto* seen = static_cast<Seen*>(context);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // still running at the join
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &seen->stack_bytes);
    pthread_attr_destroy(&attributes);
  }
  seen->ran.store(true);
}

TEST(WorkerThread, RunsItsBodyOnASmallStackAndIsWaitedForWhenItGoes) {
  // Declared outside the block so that the records outlive the threads that write to them.
  Seen seen[3];
  {
    fast::WorkerThread first(&note_own_stack, &seen[0]);
    fast::WorkerThread second(&note_own_stack, &seen[1]);
    fast::WorkerThread third(&note_own_stack, &seen[2]);
  }
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.ran.load());
    EXPECT_EQ(s.stack_bytes, fast::WorkerThread::kStackBytes);
  }
}

}  // namespace
