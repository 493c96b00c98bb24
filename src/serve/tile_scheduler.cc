/*
 * Callers block in compute() on a future while worker threads in run() take tasks from the front
 * of a shared deque and fulfil their promises. mutex_ guards the deque and ending_; the work
 * itself runs outside the lock.
 */
#include "serve/tile_scheduler.h"

TileScheduler::TileScheduler(unsigned workers) {
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { run(); });
}

TileScheduler::~TileScheduler() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  // With the workers joined, the tasks left are answered here, which releases callers still
  // waiting in compute().
  for (const auto& task : tasks_) task->result.set_value(std::nullopt);
}

std::optional<std::string> TileScheduler::compute(Work work, std::function<bool()> still_wanted) {
  // Shared with the worker, which may still be inside set_value when get() returns here.
  auto task = std::make_shared<Task>();
  task->work = std::move(work);
  task->still_wanted = std::move(still_wanted);
  std::future<std::optional<std::string>> result = task->result.get_future();
  {
    const std::lock_guard lock(mutex_);
    if (ending_) return std::nullopt;
    tasks_.push_front(task);
  }
  wake_.notify_one();
  return result.get();
}

void TileScheduler::run() {
  fast::GridScratch scratch;
  for (;;) {
    std::shared_ptr<Task> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
      if (ending_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // An empty still_wanted counts as wanted.
    if (task->still_wanted && !task->still_wanted()) {
      task->result.set_value(std::nullopt);
      continue;
    }
    task->result.set_value(task->work(scratch));
  }
}
