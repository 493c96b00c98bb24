// The tiles waiting to be computed, the most recently asked first (the view the user looks at
// now), on worker threads of their own. A tile whose asker has gone is dropped before a step of
// it is computed.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/fast/grid_exponents.h"

class TileScheduler {
 public:
  // The work of one tile, given the worker's scratch; its result (a PNG) or nothing.
  using Work = std::function<std::optional<std::string>(fast::GridScratch& scratch)>;

  explicit TileScheduler(unsigned workers);
  ~TileScheduler();
  TileScheduler(const TileScheduler&) = delete;
  TileScheduler& operator=(const TileScheduler&) = delete;

  // Queues the work and waits for it. Nothing when still_wanted said no before it began (the
  // asker has gone) or the scheduler is ending.
  std::optional<std::string> compute(Work work, std::function<bool()> still_wanted);

 private:
  struct Task {
    Work work;
    std::function<bool()> still_wanted;
    std::promise<std::optional<std::string>> result;
  };
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Task>> tasks_;  // the newest at the front
  bool ending_ = false;
  std::vector<std::thread> workers_;
};
