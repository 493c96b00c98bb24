/*
 * Runs a plain function on a POSIX thread tied to the object's lifetime: the constructor hands
 * body and context over in a heap-allocated Start, and the destructor joins.
 */
#include "engine/fast/worker_thread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fast {
namespace {

struct Start {
  void (*body)(void*);
  void* context;
};

void* run(void* start) {
  // The new thread owns the Start; copying it first lets it be freed before body runs, however
  // long that takes.
  const Start what = *static_cast<Start*>(start);
  delete static_cast<Start*>(start);
  what.body(what.context);
  return nullptr;
}

[[noreturn]] void refused(const char* what, int error) {
  std::fprintf(stderr, "cannot start a worker thread: %s: %s\n", what, std::strerror(error));
  std::abort();
}

}  // namespace

WorkerThread::WorkerThread(void (*body)(void* context), void* context) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) refused("attributes", error);
  // A size the system refuses leaves its own.
  pthread_attr_setstacksize(&attributes, kStackBytes);
  auto* start = new Start{body, context};
  const int error = pthread_create(&thread_, &attributes, &run, start);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    // run never began, so the Start still belongs to this side.
    delete start;
    refused("create", error);
  }
}

WorkerThread::~WorkerThread() { pthread_join(thread_, nullptr); }

}  // namespace fast
