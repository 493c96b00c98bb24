// What the server's handlers share: the folder of jobs, the log table, the tile cache and the
// workers that compute tiles, and the colourings made so far.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/log_table.h"
#include "serve/job_directory.h"
#include "serve/tile_cache.h"
#include "serve/tile_colours.h"
#include "serve/tile_scheduler.h"

struct ServeSettings {
  std::string directory = ".";
  std::string bind = "127.0.0.1";
  unsigned port = 8080;  // 0: any free port
  std::size_t cache_bytes = std::size_t{256} << 20;
  unsigned max_requests = 64;
  unsigned workers = 0;  // 0: one per core
};

class ServeContext {
 public:
  explicit ServeContext(const ServeSettings& settings);
  const ServeSettings& settings() const { return settings_; }
  // The port listened on, once it is known (a port 0 asks for any free one).
  void set_port(unsigned port) { settings_.port = port; }
  const JobDirectory& jobs() const { return jobs_; }
  const LogTable& log_table() const { return *table_; }
  TileCache& cache() { return cache_; }
  TileScheduler& scheduler() { return scheduler_; }
  // The colouring of a job's tiles for the options, made once per job version and options;
  // nothing for a palette that is not built in.
  std::shared_ptr<const TileColours> colours(const ServedJob& job, const ColourRequest& request);
  // The deepest level of the job's pyramid (tile_geometry.h), worked out once per version.
  std::uint32_t deepest_level(const ServedJob& job);
  // Picture files are painted through the one emulated display: one at a time.
  std::mutex& picture_file_mutex() { return picture_file_mutex_; }
  // Views are named and saved one at a time, so that two never take one name.
  std::mutex& save_mutex() { return save_mutex_; }

 private:
  ServeSettings settings_;
  JobDirectory jobs_;
  std::unique_ptr<LogTable> table_;
  TileCache cache_;
  TileScheduler scheduler_;
  std::mutex colours_mutex_;
  std::map<std::string, std::shared_ptr<const TileColours>> colours_;
  std::mutex levels_mutex_;
  std::map<std::string, std::uint32_t> levels_;
  std::mutex picture_file_mutex_;
  std::mutex save_mutex_;
};
