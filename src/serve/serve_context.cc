/*
 * Sets up what the handlers share and remembers two results that are costly to work out: a job's
 * colouring for given options, and the deepest level of its tiles. Both are looked up under a
 * mutex, worked out with the mutex released, then stored under it again. Their keys hold the job's
 * version, so a job with a new version gets new entries.
 */
#include "serve/serve_context.h"

#include "engine/fast/thread_count.h"
#include "export/colour_plan.h"
#include "serve/tile_geometry.h"

namespace {

// Colourings kept at once; each holds at most a palette and an equalisation's table.
constexpr std::size_t kColouringsKept = 64;

// The separators keep the fields apart: an equalised palette NAME with no range on black gives
// NAME|e||0,0,0. The empty field tells "no range" from a given one, which has a ':' in it.
std::string colour_request_key(const ColourRequest& request) {
  std::string key = request.palette + "|" + (request.equalise ? "e" : "-") + "|";
  if (request.range)
    key += shortest_text(request.range->low) + ":" + shortest_text(request.range->high);
  key += "|" + std::to_string(request.background.red) + "," +
         std::to_string(request.background.green) + "," + std::to_string(request.background.blue);
  return key;
}

}  // namespace

ServeContext::ServeContext(const ServeSettings& settings)
    : settings_(settings),
      jobs_(settings.directory),
      table_(std::make_unique<LogTable>()),
      cache_(settings.cache_bytes),
      scheduler_(settings.workers != 0 ? settings.workers : fast::worker_thread_count()) {
  // The table has to be filled before a handler reads it through log_table().
  build_log_table(*table_);
}

std::shared_ptr<const TileColours> ServeContext::colours(const ServedJob& job,
                                                         const ColourRequest& request) {
  const std::string key = job.version + "|" + colour_request_key(request);
  {
    const std::lock_guard lock(colours_mutex_);
    const auto found = colours_.find(key);
    if (found != colours_.end()) return found->second;
  }
  // Making a colouring may render a whole picture, so no lock is held here. Two threads may both
  // make the same one; emplace then keeps the first, and the second thread returns its own.
  std::optional<TileColours> made = TileColours::make(request, job.params);
  if (!made) return nullptr;
  auto shared = std::make_shared<const TileColours>(std::move(*made));
  const std::lock_guard lock(colours_mutex_);
  // The entry dropped is the first in key order, not the oldest. Tiles still using it hold their
  // own shared_ptr, so it lives until they are done.
  if (colours_.size() >= kColouringsKept) colours_.erase(colours_.begin());
  colours_.emplace(key, shared);
  return shared;
}

std::uint32_t ServeContext::deepest_level(const ServedJob& job) {
  {
    const std::lock_guard lock(levels_mutex_);
    const auto found = levels_.find(job.version);
    if (found != levels_.end()) return found->second;
  }
  // This may count the rates of millions of pixels, so it too runs without the lock; a second
  // thread doing the same work gets the same level.
  const std::uint32_t level = deepest_distinct_level(job.params);
  const std::lock_guard lock(levels_mutex_);
  if (levels_.size() >= kColouringsKept) levels_.erase(levels_.begin());
  levels_.emplace(job.version, level);
  return level;
}
